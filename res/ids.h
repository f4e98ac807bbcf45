// Names of every resource, command, control and text number of tarvex. The resource compiler
// reads this file as well as C++: only #define lines and comments belong here. The numbers are
// the product's own and never change; a new item takes a number no other item of its kind has.
#ifndef TARVEX_RES_IDS_H
#define TARVEX_RES_IDS_H

// ---- Dialogs (language library) --------------------------------------------------------------
#define IDD_CONNECT                     102
#define IDD_MESSAGE                     104
#define IDD_LOAD_HIVE_NAME              154
#define IDD_REPLACE                     357

// ---- Menus and accelerators --------------------------------------------------------------------
#define IDR_MAIN_MENU                   128
#define IDR_MAIN_ACCELERATORS           128
#define IDR_KEY_TREE_MENU               155
#define IDR_LIST_ROWS_MENU              165
#define IDR_LIST_HEADER_MENU            166
#define IDR_EDIT_BOX_MENU               169

// ---- Icons (program file) ----------------------------------------------------------------------
#define IDI_PROGRAM                     128
// Pane tabs.
#define IDI_TAB_TREE                    130
#define IDI_TAB_HELP                    131
#define IDI_TAB_TOOLS                   132
#define IDI_OUTPUT_BOOKMARKS            156
#define IDI_OUTPUT_SEARCH               157
#define IDI_OUTPUT_UNDO                 158
#define IDI_OUTPUT_SPARE                159
#define IDI_OUTPUT_INSPECTOR            160
#define IDI_OUTPUT_REGISTRATION         161
#define IDI_OUTPUT_BACKUP               162
// Value types: IDI_TYPE_FIRST + the type number for types 0 to 10, IDI_TYPE_CUSTOM for others.
#define IDI_TYPE_FIRST                  140
#define IDI_TYPE_NONE                   140
#define IDI_TYPE_SZ                     141
#define IDI_TYPE_EXPAND_SZ              142
#define IDI_TYPE_BINARY                 143
#define IDI_TYPE_DWORD                  144
#define IDI_TYPE_DWORD_BIG_ENDIAN       145
#define IDI_TYPE_LINK                   146
#define IDI_TYPE_MULTI_SZ               147
#define IDI_TYPE_RESOURCE_LIST          148
#define IDI_TYPE_FULL_RESOURCE          149
#define IDI_TYPE_REQUIREMENTS_LIST      150
#define IDI_TYPE_CUSTOM                 151
// Message window (windows.h has IDI_WARNING and friends: these keep a prefix of their own).
#define IDI_MESSAGE_INFORMATION         173
#define IDI_MESSAGE_WARNING             365
#define IDI_MESSAGE_QUESTION            366
// Keys, computers and the replace question.
#define IDI_ITEM_ERROR                  337
#define IDI_KEY                         341
#define IDI_KEY_OPEN                    342
#define IDI_REPLACE_ARROW               358
#define IDI_COMPUTER                    361
#define IDI_COMPUTER_FAILED             364
// A search running: the frames the status bar shows in turn, IDI_SEARCH_FRAME_0 first.
#define IDI_SEARCH_FRAME_0              183
#define IDI_SEARCH_FRAME_1              182
#define IDI_SEARCH_FRAME_2              181
#define IDI_SEARCH_FRAME_3              180
#define IDI_SEARCH_FRAME_4              179
#define IDI_SEARCH_FRAME_5              178
#define IDI_SEARCH_FRAME_6              177
#define IDI_SEARCH_FRAME_7              176
#define IDI_SEARCH_FRAME_8              175
#define IDI_SEARCH_FRAME_9              174
// Inspector: the weights of problems (IDI_LEVEL_MINOR + the level).
#define IDI_LEVEL_MINOR                 199
#define IDI_LEVEL_NORMAL                200
#define IDI_LEVEL_SEVERE                201

// ---- Bitmaps (program file) --------------------------------------------------------------------
#define IDB_MAIN_TOOLBAR                128
#define IDB_ADDRESS_BAR                 359
// ---- Bitmaps (language library) ----------------------------------------------------------------
#define IDB_INSPECTOR_WELCOME           187

// ---- Controls ----------------------------------------------------------------------------------
// Labels nobody addresses.
#define IDC_STATIC                      (-1)
// Main window.
#define IDC_PANE_TABS                   101
#define IDC_MAIN_TOOLBAR                128
#define IDC_ADDRESS_BOX                 192
#define IDC_ADDRESS_TOOLBAR             359
#define IDC_SPLITTER_ROWS               0xE900
#define IDC_SPLITTER_COLUMNS            0xE901
// Value editor pages.
#define IDC_VALUE_NAME                  102
#define IDC_VALUE_DATA                  103
#define IDC_VALUE_DECIMAL               104
#define IDC_VALUE_HEX                   105
#define IDC_VALUE_TYPE                  106
// Tool pages: the help button beside start (IDOK) and close (IDCANCEL).
#define IDC_PAGE_HELP                   207
// Find page.
#define IDC_FIND_START_PATH             118
#define IDC_FIND_TEXT                   119
#define IDC_FIND_REPLACE                122
#define IDC_FIND_REPLACEMENT            111
#define IDC_FIND_KEY_NAMES              108
#define IDC_FIND_VALUE_NAMES            120
#define IDC_FIND_VALUE_DATA             103
#define IDC_FIND_BINARY                 110
#define IDC_FIND_EXPAND                 124
#define IDC_FIND_MATCH_CASE             121
#define IDC_FIND_WHOLE_TEXT             123
#define IDC_FIND_LOWER_DATE             367
#define IDC_FIND_LOWER_TIME             65077
#define IDC_FIND_UPPER_DATE             368
#define IDC_FIND_UPPER_TIME             65078
// Inspector page: the options list and its check all and clear all buttons (below the list,
// apart from the page's own start and close).
#define IDC_INSPECTOR_OPTIONS           209
#define IDC_INSPECTOR_CHECK_ALL         1
#define IDC_INSPECTOR_CLEAR_ALL         2
// Problem page: its list and its four buttons.
#define IDC_PROBLEM_LIST                182
#define IDC_PROBLEM_REMOVE              179
#define IDC_PROBLEM_REPAIR              180
#define IDC_PROBLEM_REMOVE_ALL          181
#define IDC_PROBLEM_OPEN_KEY            178
// Message window.
#define IDC_MESSAGE_RULE                44
#define IDC_MESSAGE_BAND                45
#define IDC_MESSAGE_TITLE               46
#define IDC_MESSAGE_INTRO               47
#define IDC_MESSAGE_REPORT              1007
#define IDC_MESSAGE_QUESTION_HINT       1009
#define IDC_MESSAGE_TEXT                1023
#define IDC_MESSAGE_REPORT_HINT         1025
#define IDC_MESSAGE_FRAME               1026
#define IDC_MESSAGE_ICON                1029
// Load hive name.
#define IDC_LOAD_HIVE_NAME              1000
// Connect.
#define IDC_CONNECT_ADDRESS             1005
#define IDC_CONNECT_NAME                1006
#define IDC_CONNECT_REMEMBER            1021
// Replace question: the buttons' numbers are the answers (yes 6, yes to all 1, no 7, no to
// all 2).
#define IDC_REPLACE_YES_TO_ALL          1
#define IDC_REPLACE_NO_TO_ALL           2
#define IDC_REPLACE_YES                 6
#define IDC_REPLACE_NO                  7
#define IDC_REPLACE_QUESTION            1000
#define IDC_REPLACE_ASK                 1001
#define IDC_REPLACE_OLD_SIZE            1002
#define IDC_REPLACE_OLD_TYPE            1003
#define IDC_REPLACE_OLD_MODIFIED        1004
#define IDC_REPLACE_WITH                1005
#define IDC_REPLACE_NEW_SIZE            1006
#define IDC_REPLACE_NEW_TYPE            1007
#define IDC_REPLACE_NEW_MODIFIED        1008
#define IDC_REPLACE_OLD_ICON            1010
#define IDC_REPLACE_NEW_ICON            1011
#define IDC_REPLACE_ARROW               1012

// ---- Commands ----------------------------------------------------------------------------------
// File
#define ID_FILE_NEW                     57600
#define ID_FILE_IMPORT                  57601
#define ID_FILE_FLUSH_KEY               57603
#define ID_FILE_EXPORT                  57604
#define ID_FILE_CONNECT                 40002
#define ID_FILE_FORGET_COMPUTER         32862
#define ID_FILE_LOAD_HIVE               32795
#define ID_FILE_UNLOAD_HIVE             32796
#define ID_FILE_CHECK_UPDATES           32828
#define ID_APP_EXIT                     57665
// Edit
#define ID_EDIT_UNDO                    57643
#define ID_EDIT_REDO                    57644
#define ID_EDIT_CUT                     57635
#define ID_EDIT_COPY                    57634
#define ID_EDIT_PASTE                   57637
#define ID_EDIT_NEW_KEY                 32785
#define ID_EDIT_OPEN                    32779
#define ID_EDIT_RENAME                  32780
#define ID_EDIT_DELETE                  32781
#define ID_EDIT_ADD_BOOKMARK            32807
#define ID_EDIT_PERMISSIONS             32793
#define ID_EDIT_TAKE_OWNERSHIP          32802
#define ID_EDIT_FIND                    32772
// Puts the key's full path on the clipboard as text (key tree menu).
#define ID_EDIT_COPY_KEY_NAME           32870
// Edit, New Value
#define ID_NEW_STRING_VALUE             32809
#define ID_NEW_EXPAND_STRING_VALUE      32850
#define ID_NEW_DWORD_VALUE              32786
#define ID_NEW_BINARY_VALUE             32788
#define ID_NEW_MULTI_STRING_VALUE       32804
#define ID_NEW_RESOURCE_LIST_VALUE      32806
#define ID_NEW_CUSTOM_VALUE             32792
// View
#define ID_VIEW_TOOLBAR                 59392
#define ID_VIEW_STATUS_BAR              59393
#define ID_VIEW_ADDRESS_BAR             32856
// The six output tabs in their order: ID_VIEW_BOOKMARKS + the tab's index.
#define ID_VIEW_BOOKMARKS               32773
#define ID_VIEW_SEARCH_RESULTS          32774
#define ID_VIEW_UNDO_JOURNAL            32775
#define ID_VIEW_REGISTRATION_OUTPUT     32776
#define ID_VIEW_INSPECTOR_OUTPUT        32777
#define ID_VIEW_BACKUP_OUTPUT           32778
#define ID_VIEW_LARGE_ICONS             32808
#define ID_VIEW_DETAILS                 32810
#define ID_VIEW_LIST                    32811
#define ID_VIEW_SMALL_IMAGES            32797
#define ID_VIEW_LARGE_IMAGES            32798
#define ID_VIEW_REFRESH                 32771
// Bookmarks
#define ID_BOOKMARK_GO_TO               32813
#define ID_BOOKMARK_EXPAND              32812
#define ID_BOOKMARK_COLLAPSE            32814
#define ID_BOOKMARK_RENAME              32815
#define ID_BOOKMARK_DELETE              32816
// Journal
#define ID_JOURNAL_UNDO_SELECTED        32817
#define ID_JOURNAL_UNDO_ALL             33828
#define ID_JOURNAL_FORGET_SELECTED      32801
#define ID_JOURNAL_FORGET_ALL           32819
// Results
#define ID_RESULTS_GO_TO                32820
// Tools
#define ID_TOOLS_INSPECTOR              32822
#define ID_TOOLS_SEARCH                 40023
#define ID_TOOLS_REGISTRATION           32823
#define ID_TOOLS_STARTUP                40033
#define ID_TOOLS_BACKUP                 32825
#define ID_TOOLS_OPTIMIZER              32821
#define ID_TOOLS_INI_EDITOR             32824
#define ID_TOOLS_SETTINGS               32826
// Help
#define ID_HELP_TOPICS                  57664
#define ID_HELP_GETTING_STARTED         32829
#define ID_HELP_BUG_REPORT              32831
// Key tree menu
#define ID_KEY_EXPAND                   32799
#define ID_KEY_COLLAPSE                 32800
// Value list column menu
#define ID_COLUMNS_SHOW_KEYS            32832
#define ID_COLUMNS_TYPE                 32833
#define ID_COLUMNS_LENGTH               32834
#define ID_COLUMNS_CHANGED              32836
#define ID_COLUMNS_OWNER                32837
#define ID_COLUMNS_ACCESS               32838
// Address bar and keyboard
#define ID_ADDRESS_GO                   32852
#define ID_NEXT_PANE                    57680
#define ID_PREV_PANE                    57681
#define ID_NEXT_TAB                     32858

// ---- Texts of the program file -----------------------------------------------------------------
#define IDS_APP_TITLE                   57344

// ---- Texts of the language library -------------------------------------------------------------
// Message window
#define IDS_QUESTION_INTRO              65083
#define IDS_QUESTION_YES                65085
// Connect
#define IDS_MACHINE_NAME_TOO_LONG       61901
// Journal and undo
#define IDS_JOURNAL_DAMAGED             61902
#define IDS_UNDO_QUESTION               61903
#define IDS_JOURNAL_UNREAD              61923
#define IDS_JOURNAL_NOT_SAVED           61924
#define IDS_ACTION_CHANGE               61296
#define IDS_ACTION_RENAME               61297
#define IDS_ACTION_DELETE               61298
#define IDS_ACTION_CREATE               61299
#define IDS_ACTION_GROUP                61401
// Import
#define IDS_IMPORT_REFUSED              61905
#define IDS_IMPORT_FAILED_WRITES        61906
#define IDS_IMPORT_FIRST_FAILURE        61920
#define IDS_IMPORT_SKIPPED_VALUES       61921
#define IDS_IMPORT_GROUP_LOST           61922
#define IDS_RESTORE_HIVE_QUESTION       61285
// Value editors
#define IDS_NUMBER_TOO_LARGE            61904
#define IDS_NOT_A_NUMBER                61907
#define IDS_EDITOR_OK                   61312
#define IDS_EDITOR_CANCEL               61313
#define IDS_EDITOR_VALUE_NAME           61314
#define IDS_EDITOR_VALUE_DATA           61315
#define IDS_EDITOR_DECIMAL              61317
#define IDS_EDITOR_HEXADECIMAL          61318
// Key tree and value list
#define IDS_BOOKMARK                    61338
#define IDS_COPY_KEY_NAME               61930
#define IDS_ROOT_NOT_MOVABLE            61300
#define IDS_NAME_TAKEN                  61301
#define IDS_PASTE_ONTO_ITSELF           61302
// Value list columns and fixed texts
#define IDS_COLUMN_NAME                 61271
#define IDS_COLUMN_TYPE                 61272
#define IDS_COLUMN_CHANGED              61273
#define IDS_COLUMN_LENGTH               61274
#define IDS_COLUMN_OWNER                61275
#define IDS_COLUMN_VALUE                61276
#define IDS_COLUMN_ACCESS               61284
#define IDS_COLUMN_KEY                  61295
#define IDS_DEFAULT_VALUE_NAME          61277
#define IDS_VALUE_NOT_SET               61278
#define IDS_ZERO_LENGTH_VALUE           61279
#define IDS_TIME_NOT_KEPT               61280
#define IDS_KEY_CANNOT_OPEN             61281
#define IDS_KEY_WORD                    61319
#define IDS_NO_WRITE_TIME               65066
#define IDS_PARENT_KEY                  65067
// Information tip labels
#define IDS_TIP_GROUP                   61303
#define IDS_TIP_CLASS                   61304
#define IDS_TIP_VALUE_COUNT             61305
#define IDS_TIP_VALUE_NAMES             61306
#define IDS_TIP_SUBKEY_COUNT            61307
#define IDS_TIP_SUBKEY_NAMES            61308
#define IDS_TIP_DATA                    61309
#define IDS_TIP_PARENT                  61310
#define IDS_VALUE_CANNOT_READ           61311
// Default fonts and colours
#define IDS_DEFAULT_FORM_BACKGROUND     61207
#define IDS_DEFAULT_LIST_FONT           61208
#define IDS_DEFAULT_LIST_BACKGROUND     61210
#define IDS_DEFAULT_TREE_FONT           61211
#define IDS_DEFAULT_FONT_SIZE           61212
#define IDS_DEFAULT_TAB_FONT            61282
#define IDS_DEFAULT_FORM_FONT           61283
#define IDS_DEFAULT_FORM_FONT_SIZE      61316
// Main window: address bar, status bar indicators (IDS_INDICATOR_FIRST + the part number)
#define IDS_ADDRESS_GO                  132
#define IDS_ADDRESS_CONNECT             65079
#define IDS_INDICATOR_FIRST             59136
#define IDS_INDICATOR_CAPS              59137
#define IDS_INDICATOR_NUM               59138
#define IDS_INDICATOR_SCRL              59139
#define IDS_UPDATE_MISSING              61693
// Pane tabs
#define IDS_TAB_TOOLS                   61204
#define IDS_TAB_REGISTRY                61205
#define IDS_TAB_HELP                    61206
#define IDS_OUTPUT_BOOKMARKS            61286
#define IDS_OUTPUT_SEARCH_RESULTS       61287
#define IDS_OUTPUT_UNDO_JOURNAL         61288
#define IDS_OUTPUT_REGISTRATION         61289
#define IDS_REGISTRY_INSPECTOR          61290
#define IDS_OUTPUT_BACKUP               61291
// Tools and page captions
#define IDS_TOOL_SEARCH                 61345
#define IDS_TOOL_REGISTRATION           61347
#define IDS_TOOL_OPTIMIZER              61348
#define IDS_TOOL_BACKUP                 61349
#define IDS_TOOL_STARTUP                61350
#define IDS_TOOL_INI_EDITOR             61351
#define IDS_PAGE_RESTORE                65053
#define IDS_PAGE_SETTINGS               65070
#define IDS_PAGE_BUG_REPORT             65071
#define IDS_PAGE_NEW_VALUE              65072
// Find page and search results
#define IDS_FIND_START_PATH             61320
#define IDS_FIND_GROUP                  61321
#define IDS_FIND_BINARY                 61323
#define IDS_FIND_KEY_NAMES              61324
#define IDS_FIND_VALUE_DATA             61325
#define IDS_FIND_MATCH_CASE             61326
#define IDS_FIND_TEXT                   61329
#define IDS_FIND_REPLACE                61330
#define IDS_FIND_VALUE_NAMES            61331
#define IDS_FIND_WHOLE_TEXT             61332
#define IDS_FIND_EXPAND                 61333
#define IDS_FIND_CHANGED_FROM           65077
#define IDS_FIND_CHANGED_TO             65078
// The summary row: its first column, and the texts before and after the search text.
#define IDS_SEARCH_SUMMARY              61335
#define IDS_SEARCH_SUMMARY_BEFORE       61334
#define IDS_SEARCH_SUMMARY_AFTER        61336
// Help pages the Help menu opens
#define IDS_HELP_TOPICS_PAGE            61230
#define IDS_HELP_GETTING_STARTED_PAGE   61218
// Help pages of the find page and the search results
#define IDS_HELP_FIND_PAGE              61220
#define IDS_HELP_SEARCH_RESULTS_PAGE    61224

// Inspector: problem descriptions (the problem codes are these numbers) and the weights
#define IDS_PROBLEM_FILE_MISSING               65001
#define IDS_PROBLEM_FOLDER_MISSING             65002
#define IDS_PROBLEM_FOLDER_IN_NAME_MISSING     65003
#define IDS_PROBLEM_FILE_IN_NAME_MISSING       65004
#define IDS_PROBLEM_EXTENSION_WITHOUT_MEANING  65007
#define IDS_PROBLEM_BAD_INTERFACE_KEY          65008
#define IDS_PROBLEM_BAD_BASE_INTERFACE         65010
#define IDS_PROBLEM_CLASS_ID_MISSING           65017
#define IDS_PROBLEM_APP_ID_MISSING             65020
#define IDS_PROBLEM_PROG_ID_MISSING            65022
#define IDS_PROBLEM_CLASS_KEY_MISSING          65023
#define IDS_PROBLEM_TYPE_LIB_MISSING           65026
#define IDS_PROBLEM_FONT_FILE_MISSING          65027
#define IDS_PROBLEM_HELP_FILE_MISSING          65028
#define IDS_PROBLEM_SHORTCUT_TARGET_MISSING    65031
#define IDS_PROBLEM_APP_PATH_PROGRAM_MISSING   65032
#define IDS_PROBLEM_APP_PATH_FOLDER_MISSING    65033
#define IDS_PROBLEM_SERVER_FILE_MISSING        65034
#define IDS_PROBLEM_SHARED_FILE_MISSING        65035
#define IDS_PROBLEM_STARTUP_PROGRAM_MISSING    65036
#define IDS_PROBLEM_UNINSTALL_PROGRAM_MISSING  65037
#define IDS_PROBLEM_DEAD_UNINSTALL_ENTRY       65038
#define IDS_PROBLEM_EMPTY_SOFTWARE_KEY         65039
#define IDS_PROBLEM_DEAD_MENU_ORDER_ENTRY      65040
#define IDS_PROBLEM_EMPTY_KEY                  65041
#define IDS_PROBLEM_KEY_WITHOUT_VALUE          65042
#define IDS_PROBLEM_UNINSTALL_FILE_MISSING     65043
#define IDS_PROBLEM_LEVEL_MINOR                61404
#define IDS_PROBLEM_LEVEL_NORMAL               61405
#define IDS_PROBLEM_LEVEL_SEVERE               61406
// Inspector output pane: columns (level; problem is IDS_PROBLEM_COLUMN), status texts, the
// whole-key text, the summary row ("...:" the number, then the rest), the shortage message.
#define IDS_INSPECTOR_LEVEL             61402
#define IDS_INSPECTOR_SCANNING          61403
#define IDS_INSPECTOR_WHOLE_KEY         61407
#define IDS_INSPECTOR_SUMMARY           61408
#define IDS_INSPECTOR_FINISHED          61409
#define IDS_PROBLEM_COLUMN              65000
#define IDS_HELP_INSPECTOR_OUTPUT       65049
#define IDS_INSPECTOR_KEPT_FEW          65093
// Inspector page: the options column, the banners, check all and clear all, the welcome text,
// start, its help page, and the option rows (IDS_INSPECTOR_OPTION_FIRST + the row).
#define IDS_INSPECTOR_OPTIONS           61410
#define IDS_INSPECTOR_WELCOME_TITLE     61411
#define IDS_PROBLEM_PAGE_TITLE          61412
#define IDS_INSPECTOR_CHECK_ALL         61413
#define IDS_INSPECTOR_CLEAR_ALL         61414
#define IDS_INSPECTOR_WELCOME           61415
#define IDS_PAGE_START             61356
#define IDS_HELP_INSPECTOR_PAGE         61222
#define IDS_INSPECTOR_OPTION_FIRST      61671
#define IDS_INSPECTOR_OPTION_LAST       61686
// Problem page: buttons, their tips, the shortcut labels, the group removal's journal text,
// suggestions and the candidate label.
#define IDS_PROBLEM_REMOVE              61694
#define IDS_PROBLEM_REPAIR              61695
#define IDS_PROBLEM_REMOVE_ALL          61696
#define IDS_PROBLEM_OPEN_KEY            61697
#define IDS_PROBLEM_REMOVE_TIP          61698
#define IDS_PROBLEM_REPAIR_TIP          61699
#define IDS_PROBLEM_REMOVE_ALL_TIP      61700
#define IDS_PROBLEM_OPEN_KEY_TIP        61701
#define IDS_PROBLEM_SHORTCUT            61702
#define IDS_PROBLEM_SHORTCUT_FILE       61703
#define IDS_PROBLEM_GROUP_REMOVAL       61704
#define IDS_PROBLEM_REMOVE_ALL_QUESTION 61931
#define IDS_PROBLEM_GROUP_NOT_KEPT      61932
#define IDS_SUGGEST_FIND_SHORTCUT       61705
#define IDS_SUGGEST_EXPAND_FOLDER       61706
#define IDS_SUGGEST_REMOVE_OR_FIX       61707
#define IDS_SUGGEST_REMOVE              61708
#define IDS_SUGGEST_CANDIDATE           61709
#define IDS_SUGGEST_CANDIDATE_NAME      61710
#define IDS_CANDIDATE                   61711

// Bug report page: its four boxes (e-mail, message, report, status) and its buttons beside
// send (IDOK) and cancel (IDCANCEL); the captions above the e-mail and message boxes, the
// warnings of send, the button texts and the page's own messages.
#define IDC_BUG_EMAIL                   187
#define IDC_BUG_MESSAGE                 189
#define IDC_BUG_REPORT                  103
#define IDC_BUG_STATUS                  188
#define IDC_BUG_REBUILD                 185
#define IDC_BUG_CLEAN                   186
#define IDS_BUG_MESSAGE_CAPTION         129
#define IDS_BUG_EMAIL_CAPTION           130
#define IDS_BUG_BAD_EMAIL               40003
#define IDS_BUG_MESSAGE_SHORT           65080
#define IDS_BUG_MESSAGE_LONG            65081
#define IDS_BUG_SEND                    61800
#define IDS_BUG_REBUILD                 61801
#define IDS_BUG_CLEAN                   61802
#define IDS_BUG_TOOL_MISSING            61803
#define IDS_BUG_TOOL_NOT_STARTED        61804
#define IDS_BUG_TOOL_FAILED             61805
#define IDS_BUG_TOOL_UNREAD             61806
#define IDS_BUG_UPLOAD_RUNNING          61807
#define IDS_BUG_NO_SERVER               61808

// Permissions editor: the key rights and inheritance choices offered to the system's security
// editor, its page title, and what went wrong while it was open.
#define IDS_ACCESS_FULL_CONTROL         61960
#define IDS_ACCESS_QUERY_VALUE          61961
#define IDS_ACCESS_SET_VALUE            61962
#define IDS_ACCESS_CREATE_SUBKEYS       61963
#define IDS_ACCESS_ENUMERATE_SUBKEYS    61964
#define IDS_ACCESS_NOTIFY               61965
#define IDS_ACCESS_CREATE_LINK          61966
#define IDS_ACCESS_DELETE               61967
#define IDS_ACCESS_READ_CONTROL         61968
#define IDS_ACCESS_WRITE_DAC            61969
#define IDS_ACCESS_WRITE_OWNER          61970
#define IDS_ACCESS_GENERIC_READ         61971
#define IDS_ACCESS_GENERIC_WRITE        61972
#define IDS_INHERIT_THIS_KEY            61973
#define IDS_INHERIT_KEY_AND_SUBKEYS     61974
#define IDS_INHERIT_SUBKEYS_ONLY        61975
#define IDS_SECURITY_PAGE_TITLE         61976
#define IDS_SECURITY_SUBKEYS_FAILED     61977
#define IDS_SECURITY_NOTHING_INHERITED  61978
#define IDS_SECURITY_DEFAULT_FAILED     61979

// Startup page: its list, the columns, apply, the states an item shows, the title lines, the
// name of its undo step, the failure message and its help page.
#define IDC_STARTUP_LIST                209
#define IDS_HELP_STARTUP_PAGE           61216
#define IDS_STARTUP_COLUMN_NAME         61357
#define IDS_STARTUP_COLUMN_COMMAND      61358
#define IDS_STARTUP_COLUMN_STATE        61591
#define IDS_STARTUP_ENABLED             61593
#define IDS_STARTUP_DISABLED_PROGRAM    61594
#define IDS_STARTUP_DISABLED_WINDOWS    61595
#define IDS_STARTUP_TITLE               61596
#define IDS_STARTUP_SUBTITLE            61597
#define IDS_STARTUP_UNDO_GROUP          61598
#define IDS_STARTUP_FAILED              61599
// Maintenance windows: the backup and optimizer pages with their job panel, the restore page,
// the backup list of the output pane, the summary window after a restart, and their texts.
#define IDD_SUMMARY                     320
#define IDB_BACKUP_PICTURE              144
#define IDB_OPTIMIZER_PICTURE           153
#define IDC_RESTORE_DELETE              139
#define IDC_JOB_PANEL                   204
#define IDC_SUMMARY_RESULTS             321
#define IDS_BACKUP_TIME                 61292
#define IDS_BACKUP_USER                 61293
#define IDS_OTHER_JOB_WAITING           62440
#define IDS_BACKUP_FILE_MISSING         62441
#define IDS_PENDING_NOT_UPDATED         62442
#define IDS_BACKUP_GONE                 62443
#define IDS_RESTORE_TIP_HELP            62444
#define IDS_RESTORE_TIP_DELETE          62445
#define IDS_RESTORE_TIP_RESTORE         62446
#define IDS_RESTORE_TIP_CLOSE           62447
#define IDS_SUMMARY_OPTIMIZER_NONE      62448
#define IDS_SUMMARY_RESTORE_NONE        62449
#define IDS_SUMMARY_JOB_OVER            62450
#define IDS_SUMMARY_NO_JOB              62451
#define IDS_SUMMARY_JOURNAL_UNSAFE      62452
#define IDS_SUMMARY_NOT_SHOWN           62453
#define IDS_HELP_BACKUP_OUTPUT          61235
#define IDS_HELP_BACKUP_PAGE            61244
#define IDS_HELP_OPTIMIZER_PAGE         65052
#define IDS_JOB_RUNNING                 61360
#define IDS_BACKUP_WELCOME              61361
#define IDS_OPTIMIZER_WELCOME           61362
#define IDS_RESTORE_MADE                61363
#define IDS_RESTORE_BY                  61364
#define IDS_RESTORE_TEXT_1              61365
#define IDS_RESTORE_TEXT_2              61366
#define IDS_RESTORE_TEXT_3              61367
#define IDS_RESTORE_DELETE              61368
#define IDS_RESTART_NOTICE              61687
#define IDS_SUMMARY_OPTIMIZER           61690
#define IDS_SUMMARY_RESTORE             61691
#define IDS_SUMMARY_CLOSING             61692
#define IDS_BACKUP_FAILED               62402
#define IDS_BACKUP_INCOMPLETE           62403
#define IDS_MARKS_NOT_SET               62404
#define IDS_MARKS_NOT_CLEARED           62405
#define IDS_BACKUP_DAMAGED              62406
#define IDS_RESTORE_NOT_UNPACKED        62407
#define IDS_NOTHING_HANDED_OVER         62408
#define IDS_SOME_NOT_HANDED_OVER        62409
#define IDS_PENDING_NOT_SAVED           62410
#define IDS_RESTART_FAILED              62411
#define IDS_BACKUP_NOT_DELETED          62412
#define IDS_OPTIMIZER_FAILED            62413
#define IDS_SUMMARY_SWAPPED             62414
#define IDS_SUMMARY_NOT_SWAPPED         62415
#define IDS_SUMMARY_NO_HIVES            62416
#define IDS_SUMMARY_NEW_BACKUP          62417
#define IDS_SUMMARY_NO_BACKUP           62418
#define IDS_SUMMARY_OLD_KEPT            62419
#define IDS_PROGRESS_LABEL              62420
#define IDS_SUMMARY_NOT_PACKED          62422
// INI/INF editor page: its tree and menu, the tools tree's file list menu, their commands, the
// page's help page and messages.
#define IDR_INI_TREE_MENU               191
#define IDR_INI_LIST_MENU               192
#define IDC_INI_TREE                    142
#define ID_INI_NEW_ROW                  32844
#define ID_INI_NEW_SECTION              32845
#define ID_INI_DELETE                   32846
#define IDS_HELP_INI_PAGE               65056
#define IDS_INI_NOT_SAVED               61369
#define IDS_INI_SECTION_NOT_MOVABLE     61370
#define IDS_INI_NOT_IN_CODE_PAGE        61990
#define IDS_INI_NOT_READ                61991
#define IDS_INI_OPEN_TITLE              61992
#define IDS_INI_FILTER                  61993
#define IDS_INI_ENCODING_UNKNOWN        61994
#define IDS_INI_ATTRIBUTES_NOT_KEPT     61995
#define IDS_INI_LIST_NOT_STORED         61996

// Bookmarks pane: the root's picture, the description box, its caption, the text shown for a
// folder, the message of a key that is not found, and the pane's help page.
#define IDI_BOOKMARK_ROOT               163
#define IDC_BOOKMARK_DESCRIPTION        103
#define IDC_BOOKMARK_TREE               196
#define IDS_BOOKMARK_DESCRIPTION        61337
#define IDS_BOOKMARK_FOLDER             61339
#define IDS_BOOKMARK_NOT_FOUND          61340
#define IDS_HELP_BOOKMARKS              61223
#define IDS_BOOKMARK_NO_BACKSLASH       61997

// Component registration: the page's panels (the welcome panel is the tool page's panel, child
// IDC_JOB_PANEL; its picture is IDB_INSPECTOR_WELCOME), the folder chooser's controls and the
// command its buttons send, the pictures of the chooser's trees and of the output's libraries,
// and the texts of the page, the chooser and the output tab.
#define IDC_DIRECTORY_CHOOSER           205
#define IDC_DIRECTORY_PATH              129
#define IDC_DIRECTORY_DRIVES            202
#define IDC_DIRECTORY_FOLDERS           203
#define ID_DIRECTORY_DONE               146
#define IDI_COMPONENT_LIBRARY           184
#define IDI_DRIVE_FIXED                 188
#define IDI_DRIVE_DISC                  189
#define IDI_DRIVE_FLOPPY                190
#define IDS_REGIST_RUNNING              61341
#define IDS_REGIST_ALL_FILES            61342
#define IDS_REGIST_COMPONENTS           61343
#define IDS_REGIST_ROWS                 61344
#define IDS_REGIST_WELCOME_TITLE        61352
#define IDS_REGIST_WELCOME              61353
#define IDS_DIRECTORY_DRIVES            61354
#define IDS_DIRECTORY_FOLDERS           61355
#define IDS_HELP_REGIST                 65054
#define IDS_DIRECTORY_PATH              62460
#define IDS_REGIST_PATH_COLUMN          62461
#define IDS_REGIST_RESULT_COLUMN        62462
#define IDS_REGIST_REGISTERED           62463
#define IDS_REGIST_NO_ENTRY_POINT       62464
#define IDS_REGIST_FAILED               62465
#define IDS_REGIST_FINISHED             62466
#define IDS_REGIST_FOLDER_REFUSED       62467
#define IDS_REGIST_LISTING_STOPPED      62479
#define IDS_REGIST_SKIPPED              62474
#define IDS_REGIST_NO_OUTPUT            62475
// Drive labels by drive type: unknown, removable, fixed, remote, CD-ROM, RAM disk.
#define IDS_DRIVE_UNKNOWN               62468
#define IDS_DRIVE_REMOVABLE             62469
#define IDS_DRIVE_FIXED                 62470
#define IDS_DRIVE_REMOTE                62471
#define IDS_DRIVE_CDROM                 62472
#define IDS_DRIVE_RAMDISK               62473
// Undo pane: the kind column, the pane's help page, and what an undo or a change of the data
// folder could not do.
#define IDS_UNDO_KIND_COLUMN            61294
#define IDS_HELP_UNDO_OUTPUT            61225
#define IDS_UNDO_FAILED                 61940
#define IDS_UNDO_FAILED_ROW             61941
#define IDS_DATA_FOLDER_REFUSED         61942
#define IDS_DATA_FOLDER_HAS_JOURNAL     61943
#define IDS_DATA_FOLDER_MISSING         61944
#define IDS_DAYS_RANGE                  61945
#define IDS_DATA_FOLDER_UNREAD_JOURNAL  61946
// Settings page: its tab control, the three tab windows' captions, the look tab's sixteen
// boxes (controls IDC_LOOK_FIRST + the row; the last is "show path"), the journal tab's fields
// and browse button, the fonts tab's description boxes and buttons (one per row), and texts.
#define IDC_SETTINGS_TABS               101
#define IDC_LOOK_FIRST                  300
#define IDC_LOOK_SHOW_PATH              65087
#define IDC_UNDO_BROWSE                 146
#define IDC_UNDO_FOLDER                 147
#define IDC_UNDO_DAYS                   148
#define IDC_FONT_BUTTON_FIRST           149
#define IDC_FONT_DESCRIPTION_FIRST      153
#define IDS_SETTINGS_LOOK_TAB           61372
#define IDS_SETTINGS_JOURNAL_TAB        61373
#define IDS_SETTINGS_FONTS_TAB          61374
#define IDS_UNDO_BROWSE                 61377
#define IDS_FONT_CHANGE                 61378
#define IDS_FONT_TREE                   61379
#define IDS_FONT_LIST                   61380
#define IDS_FONT_FORM                   61381
#define IDS_FONT_TAB                    61382
#define IDS_UNDO_FOLDER_CAPTION         61383
#define IDS_UNDO_DAYS_CAPTION           61384
#define IDS_LOOK_TRACK_SELECTION        61385
#define IDS_LOOK_GRID_LISTS             61386
#define IDS_LOOK_ROW_COLORS             61387
#define IDS_LOOK_SINGLE_EXPAND          61389
#define IDS_LOOK_DOWN_LEFT_TABS         61390
#define IDS_LOOK_DOWN_OUTPUT_TABS       61391
#define IDS_LOOK_SHOW_TIPS              61392
#define IDS_LOOK_COLOR_TITLE            61393
#define IDS_LOOK_SHOW_KEYS              61394
#define IDS_LOOK_REMEMBER_LAST_KEY      61395
#define IDS_LOOK_SHOW_CHANGED           61396
#define IDS_LOOK_SHOW_TYPE              61397
#define IDS_LOOK_SHOW_LENGTH            61398
#define IDS_LOOK_SHOW_OWNER             61399
#define IDS_LOOK_SHOW_ACCESS            61400
#define IDS_LOOK_SHOW_PATH              65087
#define IDS_HELP_SETTINGS_PAGE          61948
// The settings page's tab pictures beside the pane icons (IDI_OUTPUT_UNDO, IDI_TAB_TOOLS); what
// a change of the data folder left behind; an undo whose snapshot file cannot be read.
#define IDI_SETTINGS_FONTS              193
#define IDI_SETTINGS_PAGE               194
#define IDS_DATA_FOLDER_COPIES_LEFT     61949
#define IDS_DATA_FOLDER_KEPT_BOTH       61950
#define IDS_DATA_FOLDER_OLD_LEFT        61951
#define IDS_UNDO_FAILED_SNAPSHOT        61952
// A data folder change that could neither store nor put back its setting; a file kept with the
// old journal; snapshot files an undo could not remove.
#define IDS_DATA_FOLDER_NEW_KEPT_OLD    61953
#define IDS_FILE_KEPT_WITH_JOURNAL      61954
#define IDS_UNDO_FILES_LEFT             61955
// The journal tab's browse button with the themed look: up, held down, disabled.
#define IDB_BROWSE_UP                   196
#define IDB_BROWSE_DOWN                 197
#define IDB_BROWSE_DISABLED             198

// Running as administrator: the offer that follows an access-denied error.
#define IDS_ELEVATE_OFFER               62041

// Half-written files of ended runs
#define IDS_TEMPORARY_NOT_REMOVED       61870

#endif  // TARVEX_RES_IDS_H
