// What the inspector reports: the problem codes (each also the number of its description in the
// language library), the scan options record, and one finding with its problem line.
#pragma once
#include <windows.h>

#include "ids.h"

#include <array>
#include <string>
#include <string_view>

namespace inspector {

// The problem codes. The language library holds a description under each number.
enum ProblemCode : int {
    FileMissing = IDS_PROBLEM_FILE_MISSING,
    FolderMissing = IDS_PROBLEM_FOLDER_MISSING,
    FolderInNameMissing = IDS_PROBLEM_FOLDER_IN_NAME_MISSING,
    FileInNameMissing = IDS_PROBLEM_FILE_IN_NAME_MISSING,
    ExtensionWithoutMeaning = IDS_PROBLEM_EXTENSION_WITHOUT_MEANING,
    BadInterfaceKey = IDS_PROBLEM_BAD_INTERFACE_KEY,
    BadBaseInterface = IDS_PROBLEM_BAD_BASE_INTERFACE,
    ClassIdMissing = IDS_PROBLEM_CLASS_ID_MISSING,
    AppIdMissing = IDS_PROBLEM_APP_ID_MISSING,
    ProgIdMissing = IDS_PROBLEM_PROG_ID_MISSING,
    ClassKeyMissing = IDS_PROBLEM_CLASS_KEY_MISSING,
    TypeLibMissing = IDS_PROBLEM_TYPE_LIB_MISSING,
    FontFileMissing = IDS_PROBLEM_FONT_FILE_MISSING,
    HelpFileMissing = IDS_PROBLEM_HELP_FILE_MISSING,
    ShortcutTargetMissing = IDS_PROBLEM_SHORTCUT_TARGET_MISSING,
    AppPathProgramMissing = IDS_PROBLEM_APP_PATH_PROGRAM_MISSING,
    AppPathFolderMissing = IDS_PROBLEM_APP_PATH_FOLDER_MISSING,
    ServerFileMissing = IDS_PROBLEM_SERVER_FILE_MISSING,
    SharedFileMissing = IDS_PROBLEM_SHARED_FILE_MISSING,
    StartupProgramMissing = IDS_PROBLEM_STARTUP_PROGRAM_MISSING,
    UninstallProgramMissing = IDS_PROBLEM_UNINSTALL_PROGRAM_MISSING,
    DeadUninstallEntry = IDS_PROBLEM_DEAD_UNINSTALL_ENTRY,
    EmptySoftwareKey = IDS_PROBLEM_EMPTY_SOFTWARE_KEY,
    DeadMenuOrderEntry = IDS_PROBLEM_DEAD_MENU_ORDER_ENTRY,
    EmptyKey = IDS_PROBLEM_EMPTY_KEY,
    KeyWithoutValue = IDS_PROBLEM_KEY_WITHOUT_VALUE,
    UninstallFileMissing = IDS_PROBLEM_UNINSTALL_FILE_MISSING,
};

// How a problem is shown and fixed: a whole key, one value, or a shortcut file.
enum class ProblemKind { Key, Value, Shortcut };
ProblemKind KindOf(int code);

// The groups of checks, by their byte in the options record.
enum Group : int {
    kFileTypes = 0,      // extension and class keys, then the per-user extension lists
    kClassIds = 1,
    kAppIds = 2,
    kTypeLibs = 3,
    kInterfaces = 4,
    kAppPaths = 5,       // application paths, then application keys
    kFonts = 6,
    kHelpFiles = 7,
    kSharedFiles = 8,
    kStartup = 9,
    kUninstall = 10,
    kDriverFiles = 11,
    kDeepScan = 12,      // every string value below the machine, user and users roots
    kEmptySoftware = 13,
    kMenuOrder = 14,
    kUnusedByte = 15,
    kPageByte = 16,      // kept by the inspector page, never read by the scan
};
constexpr int kGroupCount = 15;  // the bytes the scan reads: 0 to 14

// The scan options record: 17 one-byte flags, non-zero to run the group of that byte. The
// shortcut check has no byte: it runs at the end of every scan.
struct ScanOptions {
    std::array<BYTE, 17> bytes{};
    bool Runs(Group g) const { return bytes[static_cast<size_t>(g)] != 0; }
};
static_assert(sizeof(ScanOptions) == 17);

// What a fresh profile's inspector page runs: every group, and byte 16 set as its row is ticked.
ScanOptions DefaultScanOptions();

// The weights of problems. Only start-up programs that are gone weigh 2.
constexpr int kLevelMinor = 0, kLevelNormal = 1, kLevelSevere = 2;
// The text that names a level is the first level's text plus the level.
constexpr int kFirstLevelText = IDS_PROBLEM_LEVEL_MINOR;

// The type field of key problems, and the one four key problems carry instead.
constexpr DWORD kKeyProblemType = 0;
constexpr DWORD kMarkedKeyProblemType = 11;

// One problem found. The fields are kept apart so nothing downstream ever splits the line
// text: names and data may hold ";" themselves.
struct Finding {
    int code = 0;
    int level = 0;
    std::wstring key;        // full path from the root's name, no trailing backslash; for a
                             // shortcut, the shortcut file's full path
    std::wstring valueName;  // empty for the default value and for key problems; for a
                             // shortcut, the shortcut file's name
    std::wstring data;       // the data as text (empty for key problems); for a shortcut, the target
    DWORD type = 0;          // the value's type; 0 or 11 for key problems; unused for shortcuts

    ProblemKind Kind() const { return KindOf(code); }
    // The problem line: "level;key;value name;data;type", or for a shortcut
    // "level;file;file name;target". Fields are not escaped: the text is for display.
    std::wstring Line() const;
};

// The problem line for a script: the same fields, with "%", ";", control characters and lone
// surrogates in them written as "%XX" or "%uXXXX", so each problem is one line that splits
// back into its fields exactly.
std::wstring ScriptLine(const Finding& finding);

}  // namespace inspector
