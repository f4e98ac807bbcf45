// The main window, created in this process over a scratch profile, driven by its commands.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <map>

#include "document/address.h"
#include "app/main_frame.h"
#include "editors/string_view.h"
#include "editors/value_editing.h"
#include "registry/key_ops.h"
#include "framework/app.h"
#include "framework/worker.h"
#include "dialogs/connect_dialog.h"
#include "pane_host.h"
#include "main_window_host.h"
#include "test_support.h"

namespace {

// Window rectangle in screen coordinates. `r` starts zeroed, so it stays all zero when
// GetWindowRect fails, for example on a destroyed window.
RECT ScreenRect(HWND h) {
    RECT r{};
    ::GetWindowRect(h, &r);
    return r;
}

// LVM_GETITEMCOUNT counts every row of the list view, including a leading "../" row when the list
// shows one.
int Rows(HWND list) { return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// Finds a row by an exact, case-sensitive match on column 0 and returns the first matching index,
// or -1 when none matches. Callers therefore test with >= 0 or < 0. The row count is asked again
// on every pass, so the loop follows the list as it is now.
int FindRow(HWND list, const std::wstring& name) {
    for (int i = 0; i < Rows(list); ++i)
        if (test::ListText(list, i, 0) == name) return i;
    return -1;
}

// Fixture joining gtest with test::MainWindowHost, which supplies Open, Close, Command and the
// frame, doc, profile and folder members that every test here uses.
class MainWindowTest : public ::testing::Test, protected test::MainWindowHost {
protected:
    // Runs before each test and so before any Open, which means the frame is always built after
    // the language library has been chosen.
    void SetUp() override { test::UseLanguageLibrary(); }
    // Reads an integer from the "settings" section of the scratch profile and returns `def` when
    // the value is absent. The value round-trips through UINT, so a stored -1 comes back as -1
    // (see "view output" below).
    int Setting(const wchar_t* name, int def) {
        return static_cast<int>(fw::Profile(profile.Subkey()).GetInt(L"settings", name, static_cast<UINT>(def)));
    }
    HWND PaneWindow(const wchar_t* cls) { return ::FindWindowExW(nullptr, nullptr, cls, nullptr); }
};

// Starting from an empty profile, the frame opens with its default placement (30,20, 750x520) and
// a 250-pixel tree. Close then writes these figures to the profile.
TEST_F(MainWindowTest, FreshProfileLayout) {
    Open();
    RECT r = ScreenRect(frame->Hwnd());
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 750);
    EXPECT_EQ(r.bottom - r.top, 520);
    RECT left = ScreenRect(frame->Left().Hwnd());
    EXPECT_EQ(left.right - left.left, 250);
    EXPECT_FALSE(::IsWindowVisible(frame->Output().Hwnd()));
    EXPECT_TRUE(::IsWindowVisible(frame->AddressBox()));
    EXPECT_EQ(frame->Left().Selected(), 1);  // the key tree
    EXPECT_EQ(test::WindowText(frame->Hwnd()), L"UVTarvex");
    // The value list shows the local machine's roots.
    HWND list = frame->Right().List();
    EXPECT_GE(FindRow(list, L"HKEY_CURRENT_USER"), 0);
    // Status panes 1 to 3 are 85 pixels wide.
    int parts[4] = {};
    // SB_GETPARTS returns the part count and fills each part's right edge, so the width of part 2
    // is parts[2] - parts[1].
    ASSERT_EQ(::SendMessageW(frame->StatusBar(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(parts)), 4);
    EXPECT_EQ(parts[2] - parts[1], 85);
    // Commands of parts not built yet are disabled; the others work.
    EXPECT_FALSE(frame->CommandAvailable(ID_EDIT_DELETE));
    EXPECT_TRUE(frame->CommandAvailable(ID_FILE_CONNECT));
    Close();
    // The defaults passed here (0 and 99) differ from the expected values, so each check proves
    // that Close really wrote the setting. A "view output" of -1 stands for the hidden output
    // pane.
    EXPECT_EQ(Setting(L"x", 0), 30);
    EXPECT_EQ(Setting(L"cx", 0), 750);
    EXPECT_EQ(Setting(L"left pane cx", 0), 250);
    EXPECT_EQ(Setting(L"view output", 99), -1);
}

TEST_F(MainWindowTest, OutputTabsFromTheSettingsAndTheirCommands) {
    // Written before Open so that the frame reads it when it is created and starts with output tab
    // 2 shown.
    fw::Profile(profile.Subkey()).WriteInt(L"settings", L"view output", 2);
    Open();
    EXPECT_TRUE(::IsWindowVisible(frame->Output().Hwnd()));
    EXPECT_EQ(frame->Output().Selected(), 2);  // the undo journal
    RECT top = ScreenRect(frame->Left().Hwnd());
    // With the output pane shown, the upper part of the window, where the tree sits, is 300 pixels
    // high.
    EXPECT_EQ(top.bottom - top.top, 300);

    // The View menu shows the check mark of the shown tab.
    HMENU view = ::GetSubMenu(::GetMenu(frame->Hwnd()), 2);
    ::SendMessageW(frame->Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 2);
    // The WM_INITMENUPOPUP sent above (menu 2, the View menu) makes the frame set its check marks
    // exactly as it does when the user opens the menu, so the states read here are current.
    EXPECT_EQ(::GetMenuState(view, ID_VIEW_UNDO_JOURNAL, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(::GetMenuState(view, ID_VIEW_BOOKMARKS, MF_BYCOMMAND) & MF_CHECKED, 0u);

    Command(ID_VIEW_BOOKMARKS);  // another tab: shown at once
    EXPECT_EQ(frame->Output().Selected(), 0);
    EXPECT_TRUE(::IsWindowVisible(frame->Output().Hwnd()));
    Command(ID_VIEW_BOOKMARKS);  // the shown tab again: the pane goes away
    EXPECT_FALSE(::IsWindowVisible(frame->Output().Hwnd()));
    Close();
    // Once the toggle has hidden the pane, Close stores -1 again rather than the last tab index.
    EXPECT_EQ(Setting(L"view output", 99), -1);
}

TEST_F(MainWindowTest, GoOpensTheTypedKey) {
    test::ScratchKey keys(L"browse");
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"child key"));
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"", L"number", 10));
    Open();
    ::SetWindowTextW(frame->AddressBox(), keys.Path().c_str());
    // Go reads the text of the address box, not the document, so the path set just above is what
    // gets opened.
    Command(ID_ADDRESS_GO);
    EXPECT_EQ(doc->CurrentAddress(), keys.Path());
    // The title puts the last component of the opened key in front of " - UVTarvex".
    EXPECT_EQ(test::WindowText(frame->Hwnd()), L"browse - UVTarvex");
    // CB_GETLBTEXT at index 0 reads the first entry of the drop-down history, where the address
    // just opened is expected to be.
    wchar_t first[512] = {};
    ::SendMessageW(frame->AddressBox(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(std::wstring(first), keys.Path());

    HWND list = frame->Right().List();
    // Inside a key, row 0 is always the "../" entry that leads up a level. It comes before the
    // subkeys and the values.
    EXPECT_EQ(test::ListText(list, 0, 0), L"../");
    EXPECT_GE(FindRow(list, L"child key"), 0);
    int row = FindRow(list, L"number");
    ASSERT_GE(row, 0);
    EXPECT_EQ(test::ListText(list, row, 1), L"REG_DWORD");
    // Column 5 shows the DWORD data both as eight hex digits and as a decimal number: 10 becomes
    // "0x0000000a (10)".
    EXPECT_EQ(test::ListText(list, row, 5), L"0x0000000a (10)");
    EXPECT_GE(FindRow(list, fw::LoadText(IDS_DEFAULT_VALUE_NAME)), 0);  // the unset default value

    // Ctrl+N shows the current address again; nothing is read or added twice.
    ASSERT_TRUE(test::SetDword(keys.Handle(), L"", L"added", 11));
    // The value "added" was written behind the window's back, so it appears only if Ctrl+N reads
    // the key again. The address must not change while doing so.
    Command(ID_FILE_NEW);
    EXPECT_GE(FindRow(list, L"added"), 0);
    EXPECT_EQ(doc->CurrentAddress(), keys.Path());

    // A tool page shows in place of the list; hint 0 and the close request bring it back.
    Command(ID_TOOLS_INSPECTOR);
    // The inspector page takes the right pane's place, and the title now uses the page's name
    // instead of the key's.
    EXPECT_EQ(frame->Right().PageKind(), document::kPageInspector);
    EXPECT_FALSE(::IsWindowVisible(list));
    EXPECT_EQ(test::WindowText(frame->Hwnd()), fw::LoadText(IDS_REGISTRY_INSPECTOR) + L" - UVTarvex");
    // An address hint sent to all views closes any open tool page and brings the list back.
    doc->UpdateAllViews(nullptr, document::kHintAddress);
    EXPECT_EQ(frame->Right().PageKind(), document::kNoPage);
    EXPECT_TRUE(::IsWindowVisible(list));
    Command(ID_HELP_BUG_REPORT);
    EXPECT_EQ(frame->Right().PageKind(), document::kPageBugReport);
    ::SendMessageW(frame->Right().Hwnd(), editors::kMessageClosePage, 0, 0);
    EXPECT_EQ(frame->Right().PageKind(), document::kNoPage);
    Close();
    // The address list is kept for the next start.
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, profile.Subkey() + L"\\addressbar", L"row0"));
}

TEST_F(MainWindowTest, PanesTakeTheFocusInTurn) {
    // "view tree" 0 makes the frame open with the tree pane collapsed.
    fw::Profile(profile.Subkey()).WriteInt(L"settings", L"view tree", 0);
    Open();
    EXPECT_FALSE(::IsWindowVisible(frame->Left().Hwnd()));  // collapsed
    ::SetFocus(frame->Right().List());
    // Setting the focus by hand is enough for FocusPane to report the list's pane, with no command
    // involved.
    EXPECT_EQ(frame->FocusPane(), panes::kFocusRight);
    // Neither the collapsed tree nor the hidden output pane takes the focus: keys must never
    // act in a pane the user cannot see.
    Command(ID_NEXT_PANE);
    EXPECT_EQ(frame->FocusPane(), panes::kFocusRight);
    Command(ID_PREV_PANE);
    EXPECT_EQ(frame->FocusPane(), panes::kFocusRight);
    Command(ID_VIEW_INSPECTOR_OUTPUT);  // show the inspector output
    Command(ID_NEXT_PANE);
    EXPECT_EQ(frame->FocusPane(), panes::kFocusOutput);
    Command(ID_NEXT_PANE);  // past the collapsed tree, back to the list
    EXPECT_EQ(frame->FocusPane(), panes::kFocusRight);
    Command(ID_PREV_PANE);
    EXPECT_EQ(frame->FocusPane(), panes::kFocusOutput);
    Command(ID_NEXT_TAB);
    // Next tab from the inspector output lands on tab 5, and the step after that wraps to 0, so 5
    // is the last tab.
    EXPECT_EQ(frame->Output().Selected(), 5);
    Command(ID_NEXT_TAB);
    EXPECT_EQ(frame->Output().Selected(), 0);  // wraps
    Close();
    // The sentinel default comes back, which proves that Close wrote no tree width while the tree
    // was collapsed.
    EXPECT_EQ(Setting(L"left pane cx", 12345), 12345);  // not written with the tree collapsed
}

TEST_F(MainWindowTest, EditKeysEditTheFocusedBoxNotTheRegistry) {
    test::ScratchKey keys{L"editkeys"};
    Open();
    // The value is created through the document's journal, so exactly one action is recorded. The
    // check on the journal size below relies on that count.
    ASSERT_EQ(reg::CreateValue(&doc->Journal(), keys.Path(), L"s", REG_SZ, editors::StringBytes(L"abc")), ERROR_SUCCESS);
    doc->OpenAddress(document::ValuePageAddress(false, keys.Path(), L"s", REG_SZ));
    // dynamic_cast yields null when the opened page is of another kind, and the ASSERT then stops
    // the test before the page is used.
    auto* page = dynamic_cast<editors::CStringView*>(frame->Right().Page());
    ASSERT_NE(page, nullptr);
    HWND data = ::GetDlgItem(page->Hwnd(), IDC_VALUE_DATA);
    ::SetFocus(data);
    ::SendMessageW(data, EM_SETSEL, 3, 3);
    ::SendMessageW(data, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"d"));
    Command(ID_EDIT_UNDO);  // Ctrl+Z: the typing goes, the registry change stays
    EXPECT_EQ(page->DataText(), L"abc");
    // The journal still holds only the creation, which shows that Ctrl+Z was taken by the edit box
    // and not by the registry undo.
    EXPECT_EQ(doc->Journal().Actions().size(), 1u);
    Command(ID_EDIT_REDO);  // Ctrl+Y
    EXPECT_EQ(page->DataText(), L"abcd");

    // A plain text box (the address box's) copies its own text.
    ::SetWindowTextW(frame->AddressBox(), L"copied words");
    // The address box is a combo box. Its first child window is the edit control that actually
    // holds the focus and the selection.
    HWND box = ::GetWindow(frame->AddressBox(), GW_CHILD);
    ::SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    Command(ID_EDIT_COPY);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE h = ::GetClipboardData(CF_UNICODETEXT);
    // When the clipboard holds no Unicode text, `clip` stays empty and the comparison below fails
    // instead of dereferencing null.
    std::wstring clip = h ? static_cast<const wchar_t*>(::GlobalLock(h)) : L"";
    if (h) ::GlobalUnlock(h);
    ::CloseClipboard();
    EXPECT_EQ(clip, L"copied words");
    Close();
}

// Minimal fw::App whose InitInstance succeeds. The test uses it only for its accelerators and its
// PreTranslate step, with no message loop of its own.
struct LoopApp : fw::App {
    bool InitInstance() override { return true; }
};

TEST_F(MainWindowTest, TabMovesBetweenThePageControls) {
    test::ScratchKey keys{L"tabkeys"};
    LoopApp loop;
    // Loads the program's own accelerator table, so PreTranslate sees the same key bindings as the
    // running program.
    loop.SetAccelerators(::LoadAcceleratorsW(fw::ProgramInstance(), MAKEINTRESOURCEW(IDR_MAIN_ACCELERATORS)));
    Open();
    loop.SetMainWindow(frame->Hwnd());
    ASSERT_EQ(reg::CreateValue(&doc->Journal(), keys.Path(), L"n", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    doc->OpenAddress(document::ValuePageAddress(false, keys.Path(), L"n", REG_DWORD));
    HWND page = frame->Right().PageWindow();
    ASSERT_NE(page, nullptr);
    HWND name = ::GetDlgItem(page, IDC_VALUE_NAME);
    ::SetFocus(name);
    // A hand-built key-down message for Tab, addressed to the value-name box. Time and point are
    // zero.
    MSG tab{name, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    // PreTranslate returns true when it has consumed the message. In that case the focus must move
    // to another control inside the page.
    EXPECT_TRUE(loop.PreTranslate(tab));
    HWND now = ::GetFocus();
    EXPECT_NE(now, name);
    EXPECT_TRUE(::IsChild(page, now)) << "Tab left the page";
    EXPECT_EQ(frame->FocusPane(), panes::kFocusRight);
    // Outside a page, Tab is still the key of the next pane.
    doc->UpdateAllViews(nullptr, document::kHintAddress);
    ::SetFocus(frame->Right().List());
    MSG listTab{frame->Right().List(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(loop.PreTranslate(listTab));
    // Outside a page, Tab moves the focus to the next pane: from the list it goes to the tree on
    // the left.
    EXPECT_EQ(frame->FocusPane(), panes::kFocusLeft);
    Close();
}

TEST_F(MainWindowTest, StatusTextsSurviveAResizeAndTheRightColumnKeepsItsWidth) {
    Open();
    ::SendMessageW(frame->StatusBar(), SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"17"));
    ::SetWindowPos(frame->Hwnd(), nullptr, 0, 0, 400, 500, SWP_NOMOVE | SWP_NOZORDER);
    wchar_t text[64] = {};
    ::SendMessageW(frame->StatusBar(), SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"17");
    // 400 pixels leave no room for a 250-pixel tree beside a 200-pixel list: the list keeps 200.
    RECT right = ScreenRect(frame->Right().Hwnd());
    // The right pane's minimum width wins over the tree's stored 250 pixels when both cannot fit.
    EXPECT_GE(right.right - right.left, 200);
    Close();
}

TEST_F(MainWindowTest, EveryUpdateShowsTheChosenOutputTab) {
    Open();
    Command(ID_VIEW_UNDO_JOURNAL);  // the undo journal
    EXPECT_EQ(frame->Output().Selected(), 2);
    // Output().Select changes the tab without going through the frame's command. The next update
    // must restore tab 2, the tab that was chosen by command.
    frame->Output().Select(4);  // changed in code, not by the user
    doc->UpdateAllViews(nullptr, document::kHintAddress);
    EXPECT_EQ(frame->Output().Selected(), 2);
    Close();
}

TEST_F(MainWindowTest, WorkersEndBeforeThePanesGo) {
    Open();
    HWND pane = frame->Output().Hwnd();
    std::atomic<bool> sawDeadPane{false};
    fw::Worker worker(1);
    // The worker keeps sending WM_NULL to the output pane until asked to stop. If it ever runs
    // while the pane is already destroyed, it sets sawDeadPane.
    worker.Start([&](const std::atomic<bool>& running) {
        while (running) {
            if (!::IsWindow(pane)) sawDeadPane = true;
            ::SendMessageW(pane, WM_NULL, 0, 0);
            ::Sleep(1);
        }
    });
    ::DestroyWindow(frame->Hwnd());
    EXPECT_FALSE(worker.Running());
    // Stop is still called, so the thread has surely ended before sawDeadPane is read and before
    // `worker` goes out of scope.
    worker.Stop();
    EXPECT_FALSE(sawDeadPane);
    MSG msg;
    // Drains whatever the destruction left queued, so no message reaches a frame object after it
    // is released.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    // Close cannot be used on a window that is already gone, so the host's teardown is done by
    // hand here: save the document, then release the frame before the document.
    doc->Save();
    frame.reset();
    doc.reset();
}

TEST_F(MainWindowTest, ConnectingShowsTheComputersRoots) {
    Open();
    doc->OpenAddress(L"HKEY_CURRENT_USER");
    doc->UpdateAllViews(nullptr, document::kHintAddress);
    HWND list = frame->Right().List();
    // At HKEY_CURRENT_USER the list holds that key's subkeys and no root named HKEY_USERS. The
    // later rows can therefore only come from the connection.
    ASSERT_LT(FindRow(list, L"HKEY_USERS"), 0);
    // The leading backslashes of the computer name are stripped, so the dialog receives the bare
    // name, as a user would type it.
    std::wstring name = doc->ComputerName();
    while (!name.empty() && name[0] == L'\\') name.erase(0, 1);
    {
        // Fills the connect dialog and leaves "remember" unchecked, so nothing about the
        // connection is stored. Returning true ends the watch after this one dialog.
        test::ModalWatcher watcher([&](HWND dlg) {
            ::SetDlgItemTextW(dlg, IDC_CONNECT_NAME, name.c_str());
            ::CheckDlgButton(dlg, IDC_CONNECT_REMEMBER, BST_UNCHECKED);
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        Command(ID_FILE_CONNECT);
        EXPECT_TRUE(watcher.Done());
    }
    // A connected address starts with two backslashes. The failure message narrows the address
    // character by character, which keeps ASCII paths readable.
    EXPECT_TRUE(reg::StartsWithNoCase(doc->CurrentAddress(), L"\\\\")) << std::string(doc->CurrentAddress().begin(), doc->CurrentAddress().end());
    EXPECT_GE(FindRow(list, L"HKEY_USERS"), 0);
    EXPECT_GE(FindRow(list, L"HKEY_LOCAL_MACHINE"), 0);
    Close();
}

}  // namespace

TEST_F(MainWindowTest, AfterAnImportTheTreeReadsTheKeyAgain) {
    test::ScratchKey keys{L"imported"};
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"old"));
    Open();
    doc->OpenAddress(keys.Path());
    doc->UpdateAllViews(nullptr, document::kHintAddress);
    panes::CRegTree& tree = frame->Left().Tree();
    // The tree must already hold the scratch key's item after the address hint. Otherwise the
    // ASSERT stops the test.
    HTREEITEM item = tree.FindItemByPath(keys.Path(), true);
    ASSERT_NE(item, nullptr);
    ::SendMessageW(tree.Hwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    ASSERT_EQ(test::TreeChildren(tree, item), std::vector<std::wstring>{L"old"});

    std::wstring file = folder.Path() + L"\\new.reg";
    const std::wstring path = keys.Path();  // plain ASCII
    // A REGEDIT4 file that adds a subkey "new" holding one DWORD. The path is narrowed character
    // by character, which only works for ASCII, hence the note above.
    std::string text = "REGEDIT4\r\n\r\n[" + std::string(path.begin(), path.end()) + "\\new]\r\n\"n\"=dword:00000001\r\n";
    ASSERT_TRUE(test::WriteTextFile(file, text));
    {
        // Closes the result box of the import with OK, so ImportIntoCurrentKey returns inside this
        // scope.
        test::ModalWatcher result([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        doc->ImportIntoCurrentKey(file, 3);
    }
    Command(ID_VIEW_REFRESH);  // what the import command sends when it is done
    item = tree.FindItemByPath(keys.Path(), false);
    ASSERT_NE(item, nullptr);
    // The tree shows "new" only if the refresh read the expanded key again instead of keeping its
    // cached children.
    EXPECT_EQ(test::TreeChildren(tree, item), (std::vector<std::wstring>{L"new", L"old"}));

    // A file path typed into the address box is imported too, and the tree follows.
    std::wstring typed = folder.Path() + L"\\more.reg";
    ASSERT_TRUE(test::WriteTextFile(typed, "REGEDIT4\r\n\r\n[" + std::string(path.begin(), path.end()) +
                                               "\\more]\r\n"));
    ::SetWindowTextW(frame->AddressBox(), typed.c_str());
    {
        test::ModalWatcher yes([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, ::GetDlgItem(dlg, IDYES) ? IDYES : IDOK, 0);
            return false;  // the question, then the result
        });
        Command(ID_ADDRESS_GO);
    }
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    item = tree.FindItemByPath(keys.Path(), false);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(test::TreeChildren(tree, item), (std::vector<std::wstring>{L"more", L"new", L"old"}));
    Close();
}

TEST_F(MainWindowTest, RenameInATextBoxLeavesTheListAlone) {
    test::ScratchKey keys{L"renamebox"};
    ASSERT_TRUE(test::SetText(keys.Handle(), L"", L"v", L"x"));
    Open();
    doc->OpenAddress(keys.Path());
    doc->UpdateAllViews(nullptr, document::kHintAddress);
    HWND list = frame->Right().List();
    int row = FindRow(list, L"v");
    ASSERT_GE(row, 0);
    // Selects and focuses row "v", so that a rename in the list has a target.
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ::SetFocus(::GetWindow(frame->AddressBox(), GW_CHILD));
    Command(ID_EDIT_RENAME);  // F2 while typing an address
    // LVM_GETEDITCONTROL returns null when no label edit is in progress. F2 pressed in the address
    // box therefore must not start one.
    EXPECT_EQ(::SendMessageW(list, LVM_GETEDITCONTROL, 0, 0), 0);
    ::SetFocus(list);
    Command(ID_EDIT_RENAME);  // in the list itself it renames
    EXPECT_NE(::SendMessageW(list, LVM_GETEDITCONTROL, 0, 0), 0);
    ::SendMessageW(list, LVM_CANCELEDITLABEL, 0, 0);
    Close();
}

namespace {

// Menu items by command, each popup first brought up to date as when the user opens it.
void MenuStates(HWND frame, HMENU menu, std::map<UINT, UINT>& states) {
    ::SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            MenuStates(frame, sub, states);
            continue;
        }
        UINT id = ::GetMenuItemID(menu, i);
        // GetMenuItemID gives 0 for a separator and -1 for a popup or on error, so only real
        // commands are stored. A command that appears in two menus keeps the state of the last one
        // visited.
        if (id != 0 && id != static_cast<UINT>(-1)) states[id] = ::GetMenuState(menu, id, MF_BYCOMMAND);
    }
}

}  // namespace

// The menus and the toolbar read one table of commands: each button shows what its menu item
// shows, at the machine's roots, in a key, and with an output tab open.
TEST_F(MainWindowTest, ToolbarButtonsShowWhatTheMenusShow) {
    test::ScratchKey keys{L"buttons"};
    Open();
    // The toolbar is not a direct child of the frame. It sits in a rebar, which is found by its
    // class and then searched by the toolbar's id.
    HWND rebar = ::FindWindowExW(frame->Hwnd(), nullptr, REBARCLASSNAMEW, nullptr);
    HWND bar = ::GetDlgItem(rebar, IDC_MAIN_TOOLBAR);
    ASSERT_NE(bar, nullptr);
    // UpdateToolbar runs first, so the buttons reflect the current state before the menus are
    // brought up to date and read. Each button that is not a separator and has a menu item must
    // match its grayed state, and check buttons must also match the check mark.
    auto compare = [&](const char* where) {
        frame->UpdateToolbar();
        std::map<UINT, UINT> menu;
        MenuStates(frame->Hwnd(), ::GetMenu(frame->Hwnd()), menu);
        int compared = 0;
        for (int i = 0, n = static_cast<int>(::SendMessageW(bar, TB_BUTTONCOUNT, 0, 0)); i < n; ++i) {
            TBBUTTON b{};
            ::SendMessageW(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
            auto item = menu.find(static_cast<UINT>(b.idCommand));
            if (b.fsStyle & BTNS_SEP || item == menu.end()) continue;
            ++compared;
            bool enabled = ::SendMessageW(bar, TB_ISBUTTONENABLED, b.idCommand, 0) != 0;
            EXPECT_EQ(enabled, (item->second & MF_GRAYED) == 0) << where << ": command " << b.idCommand;
            if (b.fsStyle & BTNS_CHECK) {
                bool checked = ::SendMessageW(bar, TB_ISBUTTONCHECKED, b.idCommand, 0) != 0;
                EXPECT_EQ(checked, (item->second & MF_CHECKED) != 0) << where << ": command " << b.idCommand;
            }
        }
        // More than 20 matched buttons are required, so a toolbar whose ids no longer match the
        // menu cannot pass by comparing almost nothing.
        EXPECT_GT(compared, 20) << where;
    };
    auto buttonEnabled = [&](UINT id) { return ::SendMessageW(bar, TB_ISBUTTONENABLED, id, 0) != 0; };

    compare("roots");
    // Among the machine's roots a new key cannot be created, so its button starts disabled and
    // becomes enabled inside a key.
    EXPECT_FALSE(buttonEnabled(ID_EDIT_NEW_KEY));  // no new key among the roots
    doc->OpenAddress(keys.Path());
    doc->UpdateAllViews(nullptr, document::kHintAddress);
    compare("key");
    EXPECT_TRUE(buttonEnabled(ID_EDIT_NEW_KEY));
    Command(ID_VIEW_UNDO_JOURNAL);
    compare("output tab");
    EXPECT_NE(::SendMessageW(bar, TB_ISBUTTONCHECKED, ID_VIEW_UNDO_JOURNAL, 0), 0);
    Close();
}

TEST(Accelerators, F2RenamesAsCtrlRDoes) {
    // The table is read straight from the program's resources, without any window.
    HACCEL table = ::LoadAcceleratorsW(fw::ProgramInstance(), MAKEINTRESOURCEW(IDR_MAIN_ACCELERATORS));
    ASSERT_NE(table, nullptr);
    ACCEL entries[128];
    // Copies up to 128 entries and returns how many were copied. Only an F2 with no Ctrl, Alt or
    // Shift flag counts.
    int n = ::CopyAcceleratorTableW(table, entries, 128);
    bool found = false;
    for (int i = 0; i < n; ++i)
        if (entries[i].key == VK_F2 && (entries[i].fVirt & (FCONTROL | FALT | FSHIFT)) == 0) {
            EXPECT_EQ(entries[i].cmd, ID_EDIT_RENAME);
            found = true;
        }
    EXPECT_TRUE(found);
}
