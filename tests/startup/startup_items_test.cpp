// The start-up items on a scratch tree: two scratch keys stand for HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, temporary folders for the Startup folders and the keeping folder.
#include "startup/startup_items.h"

#include <gtest/gtest.h>

#include "journal/journal.h"
#include "test_support.h"

namespace {

using startup::Item;
using startup::State;

test::Bytes Text(const std::wstring& text) { return test::WideBytes(text + L'\0'); }

class StartupItems : public ::testing::Test {
protected:
    void SetUp() override {
        places.machine = {scratch.Path() + L"\\machine", L"HKLM"};
        places.user = {scratch.Path() + L"\\user", L"HKCU"};
        places.wow32 = true;
        places.userFolder = folder / L"user";
        places.commonFolder = folder / L"common";
        places.keepingFolder = folder / L"keep";
        ASSERT_TRUE(::CreateDirectoryW(places.userFolder.c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW(places.commonFolder.c_str(), nullptr));
        ASSERT_TRUE(test::CreateKey(HKEY_CURRENT_USER, Machine(L"")));
        ASSERT_TRUE(test::CreateKey(HKEY_CURRENT_USER, User(L"")));
        journal.SetFolder(snapshots.Path());
        journal.SetUser(L"tester");
    }
    // Subkeys below HKEY_CURRENT_USER of the two scratch roots.
    std::wstring Machine(const std::wstring& sub) const { return scratch.Subkey() + L"\\machine" + (sub.empty() ? L"" : L"\\" + sub); }
    std::wstring User(const std::wstring& sub) const { return scratch.Subkey() + L"\\user" + (sub.empty() ? L"" : L"\\" + sub); }
    static std::wstring Store(const wchar_t* name) { return std::wstring(startup::kProgramKey) + L"\\" + name; }

    std::vector<Item> List() const { return startup::ListItems(places); }
    // The one listed item of that name and state; fails the test when there is not exactly one.
    Item Find(const std::wstring& name, State state) const {
        std::vector<Item> found;
        for (const Item& item : List())
            if (item.name == name && item.state == state) found.push_back(item);
        EXPECT_EQ(found.size(), 1u) << test::Utf8(name);
        return found.empty() ? Item{} : found[0];
    }
    LONG Set(const Item& item, bool enable) { return startup::SetEnabled(&journal, places, item, enable); }

    test::ScratchKey scratch{L"StartupItems"};
    test::TempFolder folder, snapshots;
    journal::Journal journal;
    startup::Places places;
};

TEST_F(StartupItems, ListsInReadingOrderWithTheirLocations) {
    ASSERT_TRUE(test::WriteTextFile(places.commonFolder + L"\\common.bat", "@echo off\r\n"));
    ASSERT_TRUE(test::WriteTextFile(places.userFolder + L"\\user.cmd", "x"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(startup::kRunOnceKey), L"userOnce", L"once.exe"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Machine(startup::kRunKey), L"machineRun", L"run.exe"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Machine(startup::kRun32Key), L"run32", L"r32.exe"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(Store(L"runkey")), L"userKept", L"kept.exe"));
    // The default value starts nothing.
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(startup::kRunKey), L"", L"default.exe"));

    std::vector<std::wstring> names, locations;
    for (const Item& item : List()) {
        names.push_back(item.name);
        locations.push_back(item.location);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"user", L"common", L"machineRun", L"userOnce", L"run32", L"userKept"}));
    EXPECT_EQ(locations, (std::vector<std::wstring>{
                             places.userFolder + L"\\user.cmd", places.commonFolder + L"\\common.bat",
                             L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                             L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                             L"HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                             L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"}));
    EXPECT_EQ(Find(L"userKept", State::DisabledByProgram).command, L"kept.exe");

    // Without the 32-bit view (a 32-bit program sees those keys as its own) they are not listed.
    places.wow32 = false;
    for (const Item& item : List()) EXPECT_NE(item.name, L"run32");
}

TEST_F(StartupItems, DotFilesDesktopIniAndFoldersAreNeverListed) {
    for (const wchar_t* name : {L"desktop.ini", L"DESKTOP.INI", L".hidden", L".app.lnk"})
        ASSERT_TRUE(test::WriteTextFile(places.userFolder + L"\\" + name, "x"));
    ASSERT_TRUE(test::WriteTextFile(places.commonFolder + L"\\Desktop.ini", "x"));
    ASSERT_TRUE(::CreateDirectoryW((places.userFolder + L"\\sub.exe").c_str(), nullptr));
    ASSERT_TRUE(test::WriteTextFile(places.userFolder + L"\\tool.v2.exe", "x"));
    std::vector<Item> items = List();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, L"tool.v2");
    EXPECT_EQ(items[0].command, items[0].location);  // no shortcut: the file itself
}

// What a Run value holds goes to the keeping and back as it was: its type, a "|" and a "*" in
// its data included; rows whose state stays are not touched at all.
TEST_F(StartupItems, RunValuesMoveWithTheirTypeAndBytesAndComeBackUnchanged) {
    const std::wstring run = User(startup::kRunKey), kept = User(Store(L"runkey"));
    struct Case {
        const wchar_t* name;
        DWORD type;
        test::Bytes data;
    };
    const std::vector<Case> cases = {
        {L"bar", REG_SZ, Text(L"C:\\a.exe /x|y")},
        {L"star", REG_SZ, Text(L"C:\\b.exe *.txt")},
        {L"expand", REG_EXPAND_SZ, Text(L"%SystemRoot%\\c.exe")},
        {L"noNul", REG_SZ, test::WideBytes(L"d.exe")},
    };
    for (const Case& c : cases) ASSERT_TRUE(test::SetValue(HKEY_CURRENT_USER, run, c.name, c.type, c.data));

    std::vector<Item> items = List();
    ASSERT_EQ(items.size(), cases.size());
    EXPECT_EQ(Find(L"bar", State::Enabled).command, L"C:\\a.exe /x|y");
    EXPECT_EQ(Find(L"star", State::Enabled).command, L"C:\\b.exe *.txt");

    // Nothing changed: nothing written.
    std::vector<LONG> results = startup::Apply(&journal, places, items, std::vector<bool>(items.size(), true), L"Startup");
    EXPECT_EQ(results, std::vector<LONG>(items.size(), 0));
    EXPECT_TRUE(journal.Actions().empty());

    results = startup::Apply(&journal, places, items, std::vector<bool>(items.size(), false), L"Startup");
    EXPECT_EQ(results, std::vector<LONG>(items.size(), 0));
    for (const Case& c : cases) {
        EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, run, c.name));
        EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + kept, c.name, c.type, c.data);
    }
    EXPECT_EQ(Find(L"bar", State::DisabledByProgram).command, L"C:\\a.exe /x|y");
    EXPECT_EQ(Find(L"star", State::DisabledByProgram).location,
              L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

    items = List();
    results = startup::Apply(&journal, places, items, std::vector<bool>(items.size(), true), L"Startup");
    EXPECT_EQ(results, std::vector<LONG>(items.size(), 0));
    for (const Case& c : cases) {
        EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + run, c.name, c.type, c.data);
        EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, kept, c.name));
    }

    // Each apply is one undo step; undoing the newest puts the items back in the keeping.
    ASSERT_EQ(journal.Actions().size(), 2u);
    ASSERT_EQ(journal.UndoAction(1).error, 0u);
    for (const Case& c : cases) {
        EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, run, c.name));
        EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + kept, c.name, c.type, c.data);
    }
}

TEST_F(StartupItems, AnEnabledAndADisabledItemOfTheSameNameBothSurvive) {
    const std::wstring run = User(startup::kRunKey), kept = User(Store(L"runkey"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, run, L"Same", L"live.exe"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, kept, L"Same", L"kept.exe"));
    ASSERT_TRUE(test::WriteTextFile(places.userFolder + L"\\Same.cmd", "live"));
    // A kept file of that very name, whose place is taken again.
    std::wstring stored = L"C:\\kept.exe|" + places.userFolder + L"\\Same.cmd";
    for (wchar_t& c : stored)
        if (c == L':') c = L'*';
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(Store(L"shortcut")), L"Same", stored));

    std::vector<Item> items = List();
    ASSERT_EQ(items.size(), 4u);
    std::vector<bool> states;
    for (const Item& item : items) states.push_back(item.Enabled());
    EXPECT_EQ(startup::Apply(&journal, places, items, states, L"Startup"), std::vector<LONG>(4, 0));

    // Either way round, the move would overwrite the namesake: refused, and both stay.
    for (bool enable : {false, true}) {
        for (const Item& item : List()) {
            if (item.Enabled() == enable) continue;
            EXPECT_EQ(Set(item, enable), ERROR_ALREADY_EXISTS) << test::Utf8(item.location);
        }
    }
    EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + run, L"Same", REG_SZ, Text(L"live.exe"));
    EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + kept, L"Same", REG_SZ, Text(L"kept.exe"));
    EXPECT_EQ(test::ReadTextFile(places.userFolder + L"\\Same.cmd"), "live");
    EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + User(Store(L"shortcut")), L"Same", REG_SZ, Text(stored));
    EXPECT_EQ(List().size(), 4u);
}

// A file in a Startup folder goes into the keeping whole and comes back byte for byte: a
// shortcut with its arguments and working folder, and a file that is no shortcut at all.
TEST_F(StartupItems, FolderFilesAreKeptAndComeBackByteIdentical) {
    const std::string script = std::string("@echo off\r\nstart \"\" tool.exe\r\n") + '\0' + "\xff\x01";
    const std::wstring file = places.userFolder + L"\\tool.cmd";
    ASSERT_TRUE(test::WriteTextFile(file, script));
    const std::wstring link = places.commonFolder + L"\\app.lnk";
    ASSERT_TRUE(test::MakeShortcut(link, L"C:\\windows\\notepad.exe"));
    const std::string linkBytes = test::ReadTextFile(link);

    Item tool = Find(L"tool", State::Enabled);
    EXPECT_EQ(tool.command, file);
    Item app = Find(L"app", State::Enabled);
    EXPECT_NE(app.command.find(L"notepad.exe"), std::wstring::npos) << test::Utf8(app.command);

    ASSERT_EQ(Set(tool, false), ERROR_SUCCESS);
    ASSERT_EQ(Set(app, false), ERROR_SUCCESS);
    EXPECT_FALSE(test::FileExists(file));
    EXPECT_FALSE(test::FileExists(link));
    // The stored text: target, "|", the file's place, every ":" as "*"; the user's items under
    // the user's root, the common folder's under the machine's.
    std::wstring stored = file + L"|" + file;
    for (wchar_t& c : stored)
        if (c == L':') c = L'*';
    EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + User(Store(L"shortcut")), L"tool", REG_SZ, Text(stored));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, Machine(Store(L"shortcut")), L"app"));

    Item keptTool = Find(L"tool", State::DisabledByProgram);
    EXPECT_EQ(keptTool.location, file);
    EXPECT_EQ(keptTool.command, file);
    ASSERT_EQ(Set(keptTool, true), ERROR_SUCCESS);
    ASSERT_EQ(Set(Find(L"app", State::DisabledByProgram), true), ERROR_SUCCESS);
    EXPECT_EQ(test::ReadTextFile(file), script);
    EXPECT_EQ(test::ReadTextFile(link), linkBytes);
    EXPECT_TRUE(test::ValueNames(HKEY_CURRENT_USER, User(Store(L"shortcut"))).empty());
    EXPECT_TRUE(test::ValueNames(HKEY_CURRENT_USER, Machine(Store(L"shortcut"))).empty());
}

TEST_F(StartupItems, AShortcutKeptOnlyAsTextIsMadeAgain) {
    std::wstring stored = L"C:\\windows\\notepad.exe|" + places.userFolder + L"\\Old.lnk";
    for (wchar_t& c : stored)
        if (c == L':') c = L'*';
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Machine(Store(L"shortcut")), L"Old", stored));
    Item old = Find(L"Old", State::DisabledByProgram);
    EXPECT_EQ(old.command, L"C:\\windows\\notepad.exe");
    EXPECT_EQ(old.location, places.userFolder + L"\\Old.lnk");
    ASSERT_EQ(Set(old, true), ERROR_SUCCESS);
    EXPECT_TRUE(test::FileExists(places.userFolder + L"\\Old.lnk"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, Machine(Store(L"shortcut")), L"Old"));
    EXPECT_NE(Find(L"Old", State::Enabled).command.find(L"notepad.exe"), std::wstring::npos);
}

// Windows' own startup settings: an odd first byte is off. Enabling sets it to 2 and keeps the
// rest; the item itself stays where it is.
TEST_F(StartupItems, ItemsSwitchedOffInWindowsSettingsShowAsSuchAndAreSwitchedOnAgain) {
    const std::wstring approved = std::wstring(startup::kApprovedKey);
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(startup::kRunKey), L"off", L"off.exe"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(startup::kRunKey), L"even", L"even.exe"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Machine(startup::kRun32Key), L"off32", L"off32.exe"));
    ASSERT_TRUE(test::WriteTextFile(places.commonFolder + L"\\off.cmd", "x"));
    const test::Bytes off = {3, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    ASSERT_TRUE(test::SetValue(HKEY_CURRENT_USER, User(approved + L"\\Run"), L"off", REG_BINARY, off));
    ASSERT_TRUE(test::SetValue(HKEY_CURRENT_USER, User(approved + L"\\Run"), L"even", REG_BINARY, {6, 0, 0, 0}));
    ASSERT_TRUE(test::SetValue(HKEY_CURRENT_USER, Machine(approved + L"\\Run32"), L"off32", REG_BINARY, off));
    ASSERT_TRUE(test::SetValue(HKEY_CURRENT_USER, Machine(approved + L"\\StartupFolder"), L"off.cmd", REG_BINARY, off));

    EXPECT_EQ(Find(L"even", State::Enabled).name, L"even");
    test::Bytes on = off;
    on[0] = 2;
    struct Case {
        const wchar_t* name;
        std::wstring approvalKey, approvalValue;
    };
    for (const Case& c : {Case{L"off", User(approved + L"\\Run"), L"off"},
                          Case{L"off32", Machine(approved + L"\\Run32"), L"off32"},
                          Case{L"off", Machine(approved + L"\\StartupFolder"), L"off.cmd"}}) {
        SCOPED_TRACE(test::Utf8(c.approvalKey));
        std::vector<Item> items = List();
        std::vector<bool> wanted;
        for (const Item& item : items) {
            const bool match = item.name == c.name && item.state == State::DisabledByWindows &&
                               item.approvalKey == L"HKEY_CURRENT_USER\\" + c.approvalKey;
            wanted.push_back(match || item.Enabled());
        }
        EXPECT_EQ(startup::Apply(&journal, places, items, wanted, L"Startup"), std::vector<LONG>(items.size(), 0));
        EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + c.approvalKey, c.approvalValue, REG_BINARY, on);
    }
    for (const Item& item : List()) EXPECT_TRUE(item.Enabled()) << test::Utf8(item.location);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, User(startup::kRunKey), L"off"));
    EXPECT_TRUE(test::FileExists(places.commonFolder + L"\\off.cmd"));
}

TEST_F(StartupItems, AFailedMoveLeavesTheItemWhereItWas) {
    ASSERT_TRUE(test::WriteTextFile(places.userFolder + L"\\a.cmd", "a"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(startup::kRunKey), L"b", L"b.exe"));
    // The keeping folder cannot be made: a file holds its name.
    ASSERT_TRUE(test::WriteTextFile(places.keepingFolder, "in the way"));
    std::vector<Item> items = List();
    ASSERT_EQ(items.size(), 2u);
    std::vector<LONG> results = startup::Apply(&journal, places, items, {false, false}, L"Startup");
    EXPECT_NE(results[0], ERROR_SUCCESS);
    EXPECT_EQ(results[1], ERROR_SUCCESS);
    EXPECT_EQ(test::ReadTextFile(places.userFolder + L"\\a.cmd"), "a");
    EXPECT_TRUE(test::ValueNames(HKEY_CURRENT_USER, User(Store(L"shortcut"))).empty());
    EXPECT_EQ(Find(L"a", State::Enabled).name, L"a");
    EXPECT_EQ(Find(L"b", State::DisabledByProgram).name, L"b");
}

TEST(StartupItemLine, FieldsSplitBackAtTabs) {
    Item item;
    item.state = State::DisabledByWindows;
    item.location = L"HKCU\\Run";
    item.name = L"a\tb 100%";
    item.command = L"c.exe\r\n/x";
    EXPECT_EQ(startup::ItemLine(item), L"disabled-windows\tHKCU\\Run\ta%09b 100%25\tc.exe%0D%0A/x");
}

}  // namespace
