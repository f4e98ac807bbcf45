/*
 * Tests the connect-to-machine path from the dialog to the network call. CPersistComboBox keeps a
 * most-recent-first history in a scratch registry key; it is attached to a combo and loaded before
 * use, and saved as row values. ConnectMachineName turns an address or typed name into
 * "\\\\machine" text, and ConnectToMachine uses that text against a fake network API installed by
 * ScopedApi, whose log records each drop and connect. CConnectRegistryDialog reads its controls
 * into a ConnectChoice, refuses over-long names and saves the typed name to its history when it
 * closes.
 */
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "dialogs/connect_dialog.h"
#include "dialogs/persist_combo.h"
#include "fake_network.h"
#include "test_support.h"

namespace {

// A combo box in a hidden window of its own, as a dialog would hold it.
class ComboHost {
public:
    // A hidden popup parent that is never shown; the CBS_DROPDOWN combo gets an edit box inside
    // it, as the dialog's name combo has.
    ComboHost() {
        parent_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                    nullptr, nullptr);
        combo_ = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWN, 0, 0, 150, 100,
                                   parent_, nullptr, nullptr, nullptr);
    }
    // Destroying the parent also destroys its child combo, so only the parent is destroyed here.
    ~ComboHost() { ::DestroyWindow(parent_); }
    HWND Combo() const { return combo_; }

private:
    HWND parent_ = nullptr;
    HWND combo_ = nullptr;
};

using Entries = std::vector<std::wstring>;

// Capacity 3. The empty text is never added, so after "a", "b", "c" only three entries exist,
// newest first.
TEST(CPersistComboBox, AddRules) {
    test::ScratchKey history(L"history");
    ComboHost host;
    dialogs::CPersistComboBox box(history.Path(), 3);
    box.Attach(host.Combo());
    box.Load();
    EXPECT_TRUE(box.Entries().empty());

    box.Add(L"");
    box.Add(L"a");
    box.Add(L"b");
    box.Add(L"c");
    EXPECT_EQ(box.Entries(), (Entries{L"c", L"b", L"a"}));
    box.Add(L"B");  // equal without case, not first: moves to the top with the new text
    EXPECT_EQ(box.Entries(), (Entries{L"B", L"c", L"a"}));
    box.Add(L"b");  // equal to the first entry: stays at the top
    EXPECT_EQ(box.Entries(), (Entries{L"b", L"c", L"a"}));
    box.Add(L"a");  // the oldest, used again: to the top
    EXPECT_EQ(box.Entries(), (Entries{L"a", L"b", L"c"}));
    box.Add(L"d");  // full: the last entry goes, never the one just used
    EXPECT_EQ(box.Entries(), (Entries{L"d", L"a", L"b"}));
}

// Capacity 50, so all twelve entries stay; the inner block ends the first box and its window
// before a fresh box reads the rows back.
TEST(CPersistComboBox, HistoryKeepsItsOrderAcrossSaveAndLoad) {
    test::ScratchKey history(L"history");
    Entries expected;
    {
        ComboHost host;
        dialogs::CPersistComboBox box(history.Path(), 50);
        box.Attach(host.Combo());
        box.Load();
        // Twelve rows: "row10" sorts before "row2" by name.
        for (int i = 0; i < 12; ++i) box.Add(L"machine" + std::to_wstring(i));
        expected = box.Entries();
        box.Save();
    }
    // Save writes one registry value per entry.
    EXPECT_EQ(test::ValueNames(HKEY_CURRENT_USER, history.Subkey()).size(), 12u);
    ComboHost host;
    dialogs::CPersistComboBox box(history.Path(), 50);
    box.Attach(host.Combo());
    box.Load();
    EXPECT_EQ(box.Entries(), expected);
    // Load fills the list without selecting any entry.
    EXPECT_EQ(::SendMessageW(host.Combo(), CB_GETCURSEL, 0, 0), CB_ERR);

    // A long entry is kept whole in the box and cut to 520 characters in its row value.
    box.Add(std::wstring(600, L'x'));
    box.Save();
    // 1024 characters leaves room for the cut 520-character row and its null.
    std::wstring row0(1024, L'\0');
    DWORD bytes = static_cast<DWORD>(row0.size() * sizeof(wchar_t));
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, history.Subkey().c_str(), L"row0", RRF_RT_REG_SZ,
                             nullptr, row0.data(), &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, 521u * sizeof(wchar_t));
}

TEST(ConnectMachineName, BuildsTheMachineText) {
    struct Case {
        DWORD address;
        const wchar_t* name;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {0, L"SERVER", L"\\\\SERVER"},
        {0, L"\\\\SERVER", L"\\\\SERVER"},
        {0, L"localhost", L"\\\\127.0.0.1"},
        {0, L"\\\\LOCALHOST", L"\\\\127.0.0.1"},
        {MAKEIPADDRESS(10, 0, 0, 5), L"ignored", L"\\\\10.0.0.5"},
        {0, L"", L"\\\\"},
    };
    for (const Case& c : cases) {
        reg::ConnectChoice choice{c.address, c.name, true};
        EXPECT_EQ(reg::ConnectMachineName(choice), c.expected) << c.name;
    }
    // A 258-character name gives empty text, which callers treat as refused.
    reg::ConnectChoice tooLong{0, std::wstring(258, L'n'), true};
    EXPECT_EQ(reg::ConnectMachineName(tooLong), L"");
}


// Connecting the same remembered machine twice connects and opens twice but stores the name once.
TEST(ConnectToMachine, ConnectsRemembersOnceAndOpens) {
    test::ScratchKey profile(L"profile");
    reg::RemoteMachineList machines(profile.Path());
    reg::ScopedApi seam(test::FakeNetwork::Api(0, 0, ERROR_NOT_CONNECTED));
    std::vector<LONG> reported;
    std::vector<std::wstring> opened;
    auto report = [&](LONG code) { reported.push_back(code); };
    auto open = [&](const std::wstring& a) { opened.push_back(a); };

    reg::ConnectChoice choice{0, L"SERVER", true};
    EXPECT_EQ(reg::ConnectToMachine(choice, machines, report, open), ERROR_SUCCESS);
    EXPECT_EQ(reg::ConnectToMachine(choice, machines, report, open), ERROR_SUCCESS);
    // A stale connection is dropped before each connect.
    EXPECT_EQ(test::FakeNetwork::log, (Entries{L"-\\\\SERVER/0", L"+\\\\SERVER", L"-\\\\SERVER/0",
                                     L"+\\\\SERVER"}));
    EXPECT_EQ(machines.Names(), (Entries{L"SERVER"}));
    EXPECT_EQ(opened, (Entries{L"\\\\SERVER", L"\\\\SERVER"}));
    EXPECT_TRUE(reported.empty());

    // With remember off the list is left as it was, and the nonzero address, not the name, is what
    // gets opened.
    reg::ConnectChoice notRemembered{MAKEIPADDRESS(10, 0, 0, 5), L"SERVER", false};
    EXPECT_EQ(reg::ConnectToMachine(notRemembered, machines, report, open), ERROR_SUCCESS);
    EXPECT_EQ(opened.back(), L"\\\\10.0.0.5");
    EXPECT_EQ(machines.Names().size(), 1u);

    // Forget: off the list, connection and profile entry dropped.
    EXPECT_EQ(reg::ForgetRemoteMachine(machines, L"SERVER"), ERROR_NOT_CONNECTED);
    EXPECT_TRUE(machines.Names().empty());
    EXPECT_EQ(test::FakeNetwork::log.back(),
              L"-\\\\SERVER/" + std::to_wstring(CONNECT_UPDATE_PROFILE));
}

// With ERROR_BAD_NETPATH set up in the fake, the code both reported and returned is
// ERROR_SERVICE_DISABLED; nothing is opened or remembered.
TEST(ConnectToMachine, FailureIsReportedAndChangesNothing) {
    test::ScratchKey profile(L"profile");
    reg::RemoteMachineList machines(profile.Path());
    reg::ScopedApi seam(test::FakeNetwork::Api(0, ERROR_BAD_NETPATH, ERROR_NOT_CONNECTED));
    std::vector<LONG> reported;
    std::vector<std::wstring> opened;
    reg::ConnectChoice choice{0, L"SERVER", true};
    EXPECT_EQ(reg::ConnectToMachine(choice, machines, [&](LONG c) { reported.push_back(c); },
                                    [&](const std::wstring& a) { opened.push_back(a); }),
              ERROR_SERVICE_DISABLED);
    EXPECT_EQ(reported, (std::vector<LONG>{ERROR_SERVICE_DISABLED}));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(machines.Names().empty());

    // A 300-character name is refused with ERROR_INVALID_PARAMETER before the fake API is called.
    reg::ConnectChoice tooLong{0, std::wstring(300, L'n'), true};
    size_t calls = test::FakeNetwork::log.size();
    EXPECT_EQ(reg::ConnectToMachine(tooLong, machines, [&](LONG c) { reported.push_back(c); },
                                    [&](const std::wstring& a) { opened.push_back(a); }),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(test::FakeNetwork::log.size(), calls);  // nothing reached the network
}

// UseLanguageLibrary makes the dialog's resources loadable; "remember" starts checked.
TEST(CConnectRegistryDialog, ReadsTheControlsAndKeepsTheHistory) {
    test::UseLanguageLibrary();
    test::ScratchKey history(L"names");
    dialogs::CConnectRegistryDialog dialog(history.Path());
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    HWND dlg = dialog.Hwnd();
    EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_CONNECT_REMEMBER), static_cast<UINT>(BST_CHECKED));

    // Typing stops at what the machine text can hold.
    HWND edit = ::FindWindowExW(::GetDlgItem(dlg, IDC_CONNECT_NAME), nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(::SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 257);

    ::SetDlgItemTextW(dlg, IDC_CONNECT_NAME, L"fileserver");
    ::CheckDlgButton(dlg, IDC_CONNECT_REMEMBER, BST_UNCHECKED);
    ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(dialog.Ended());
    EXPECT_EQ(dialog.Result(), IDOK);
    EXPECT_EQ(dialog.Choice().name, L"fileserver");
    EXPECT_EQ(dialog.Choice().address, 0u);
    EXPECT_FALSE(dialog.Choice().remember);
    // The typed name went into the history, saved when the dialog closed.
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, history.Subkey(), L"row0"));

    // A second dialog on the same key loads the one saved name; setting the IP control makes its
    // address take over from the name.
    dialogs::CConnectRegistryDialog second(history.Path());
    ASSERT_TRUE(second.CreateModeless(nullptr));
    HWND combo = ::GetDlgItem(second.Hwnd(), IDC_CONNECT_NAME);
    ASSERT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    ::SendMessageW(::GetDlgItem(second.Hwnd(), IDC_CONNECT_ADDRESS), IPM_SETADDRESS, 0,
                   MAKEIPADDRESS(192, 168, 0, 7));
    ::SendMessageW(second.Hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(reg::ConnectMachineName(second.Choice()), L"\\\\192.168.0.7");
}

// Text set by WM_SETTEXT is not held to the edit limit, so the 300-character name reaches the OK
// handler.
TEST(CConnectRegistryDialog, RefusesAPastedNameTooLongForAMachine) {
    test::UseLanguageLibrary();
    test::ScratchKey history(L"names");
    dialogs::CConnectRegistryDialog dialog(history.Path());
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    // WM_SETTEXT passes the edit limit, as a paste through other programs can.
    ::SetDlgItemTextW(dialog.Hwnd(), IDC_CONNECT_NAME, std::wstring(300, L'n').c_str());
    std::wstring shown;
    // The watcher skips the connect dialog itself, reads the text of the message box that pops up,
    // and closes that box with OK.
    test::ModalWatcher watcher([&](HWND box) {
        if (box == dialog.Hwnd()) return false;
        shown = test::WindowText(::GetDlgItem(box, 0xFFFF));
        ::SendMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    ::SendMessageW(dialog.Hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(watcher.Done());
    EXPECT_NE(shown.find(L"too long"), std::wstring::npos) << std::string(shown.begin(), shown.end());
    EXPECT_FALSE(dialog.Ended());  // the dialog stays open with the text
    // No row was written, since the history is saved only when the dialog closes.
    EXPECT_TRUE(test::ValueNames(HKEY_CURRENT_USER, history.Subkey()).empty());
}

}  // namespace
