// The start-up items on a scratch tree: two scratch keys stand for HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, temporary folders for the Startup folders and the keeping folder.
#include "startup/startup_items.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>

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
        places.userId = L"S-1-5-21-7";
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
    // Where the user's and the common folder's files are kept.
    std::wstring UserKeeping() const { return places.keepingFolder + L"\\user\\" + places.userId; }
    std::wstring MachineKeeping() const { return places.keepingFolder + L"\\machine"; }
    // A stored text as the keeping holds it: fields joined by "|", every ":" a "*".
    static std::wstring Stored(std::initializer_list<std::wstring> fields) {
        std::wstring text;
        for (const std::wstring& field : fields) text += (text.empty() ? L"" : L"|") + field;
        for (wchar_t& c : text)
            if (c == L':') c = L'*';
        return text;
    }
    // Applies one wanted state to the listed items of that name, the others as they are.
    std::vector<LONG> ApplyTo(const std::wstring& name, bool enable) {
        std::vector<Item> items = List();
        std::vector<bool> wanted;
        for (const Item& item : items) wanted.push_back(item.name == name ? enable : item.Enabled());
        return startup::Apply(&journal, places, items, wanted, L"Startup");
    }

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
    const std::wstring keptFile = UserKeeping() + L"\\Same.cmd";
    ASSERT_EQ(::SHCreateDirectoryExW(nullptr, UserKeeping().c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(test::WriteTextFile(keptFile, "kept"));
    const std::wstring stored = Stored({L"C:\\kept.exe", places.userFolder + L"\\Same.cmd", keptFile});
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(Store(L"shortcut")), L"Same.cmd", stored));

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
    EXPECT_EQ(test::ReadTextFile(keptFile), "kept");
    EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + User(Store(L"shortcut")), L"Same.cmd", REG_SZ, Text(stored));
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
    // The stored text: target, the file's place and its kept copy, every ":" as "*", under the
    // file's full name; the user's items under the user's root in the user's own keeping, the
    // common folder's under the machine's.
    EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + User(Store(L"shortcut")), L"tool.cmd", REG_SZ,
                 Text(Stored({file, file, UserKeeping() + L"\\tool.cmd"})));
    EXPECT_EQ(test::ReadTextFile(UserKeeping() + L"\\tool.cmd"), script);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, Machine(Store(L"shortcut")), L"app.lnk"));
    EXPECT_EQ(test::ReadTextFile(MachineKeeping() + L"\\app.lnk"), linkBytes);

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

// Values of older versions name no kept copy: a shortcut is made again from its target, but
// only under a ".lnk" name and for a target other than itself; anything else cannot come back.
TEST_F(StartupItems, AnItemKeptOnlyAsTextComesBackOnlyAsAShortcut) {
    const std::wstring store = Machine(Store(L"shortcut"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, store, L"Old", Stored({L"C:\\windows\\notepad.exe", places.userFolder + L"\\Old.lnk"})));
    Item old = Find(L"Old", State::DisabledByProgram);
    EXPECT_EQ(old.command, L"C:\\windows\\notepad.exe");
    EXPECT_EQ(old.location, places.userFolder + L"\\Old.lnk");
    ASSERT_EQ(Set(old, true), ERROR_SUCCESS);
    EXPECT_TRUE(test::FileExists(places.userFolder + L"\\Old.lnk"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, store, L"Old"));
    EXPECT_NE(Find(L"Old", State::Enabled).command.find(L"notepad.exe"), std::wstring::npos);

    const std::wstring selfLink = places.userFolder + L"\\Self.lnk";
    struct Case {
        const wchar_t* name;
        std::wstring stored;
        std::wstring file;
    };
    for (const Case& c : {Case{L"Script", Stored({L"C:\\windows\\notepad.exe", places.userFolder + L"\\Script.cmd"}),
                               places.userFolder + L"\\Script.cmd"},
                          Case{L"Self", Stored({selfLink, selfLink}), selfLink}}) {
        SCOPED_TRACE(test::Utf8(c.name));
        ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, store, c.name, c.stored));
        EXPECT_EQ(Set(Find(c.name, State::DisabledByProgram), true), ERROR_FILE_NOT_FOUND);
        EXPECT_FALSE(test::FileExists(c.file));
        EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, store, c.name));
    }
}

// The stored text is registry data a user can write: a place outside the Startup folders, a
// name that leaves its folder, or a kept copy outside the keeping or not a plain file is
// refused, and nothing moves.
TEST_F(StartupItems, StoredPlacesOutsideTheFoldersOrTheKeepingAreRefused) {
    const std::wstring elsewhere = folder / L"elsewhere";
    ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(test::WriteTextFile(elsewhere + L"\\victim.cmd", "victim"));
    ASSERT_EQ(::SHCreateDirectoryExW(nullptr, (UserKeeping() + L"\\dir.cmd").c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(test::WriteTextFile(UserKeeping() + L"\\good.cmd", "good"));
    const std::wstring good = UserKeeping() + L"\\good.cmd";
    struct Case {
        const wchar_t* label;
        std::wstring location, kept;
    };
    const std::vector<Case> cases = {
        {L"other folder", elsewhere + L"\\x.cmd", good},
        {L"up and out", places.userFolder + L"\\..\\x.cmd", good},
        {L"dot dot", places.userFolder + L"\\..", good},
        {L"dot", places.userFolder + L"\\.", good},
        {L"empty name", places.userFolder + L"\\", good},
        {L"stream", places.userFolder + L"\\x.cmd:hidden", good},
        {L"kept elsewhere", places.userFolder + L"\\x.cmd", elsewhere + L"\\victim.cmd"},
        {L"kept folder", places.userFolder + L"\\x.cmd", UserKeeping() + L"\\dir.cmd"},
    };
    const std::wstring store = User(Store(L"shortcut"));
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Utf8(c.label));
        ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, store, L"bad", Stored({L"C:\\x.exe", c.location, c.kept})));
        std::vector<Item> found;
        for (const Item& item : List())
            if (item.valueName == L"bad") found.push_back(item);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(Set(found[0], true), ERROR_INVALID_DATA);
        EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, store, L"bad"));
    }
    EXPECT_EQ(test::ReadTextFile(elsewhere + L"\\victim.cmd"), "victim");
    EXPECT_EQ(test::ReadTextFile(good), "good");
    EXPECT_FALSE(test::FileExists(elsewhere + L"\\x.cmd"));
    EXPECT_FALSE(test::FileExists(places.userFolder + L"\\x.cmd"));
}

// "App.lnk" and "App.exe" of one folder are both disabled and both come back; each keeps its
// display name.
TEST_F(StartupItems, FilesDifferingOnlyInTheirExtensionAreKeptApart) {
    ASSERT_TRUE(test::WriteTextFile(places.userFolder + L"\\App.cmd", "cmd"));
    ASSERT_TRUE(test::WriteTextFile(places.userFolder + L"\\App.bat", "bat"));
    EXPECT_EQ(ApplyTo(L"App", false), std::vector<LONG>(2, 0));
    EXPECT_EQ(test::ValueNames(HKEY_CURRENT_USER, User(Store(L"shortcut"))).size(), 2u);
    std::vector<std::wstring> kept;
    for (const Item& item : List()) {
        EXPECT_EQ(item.name, L"App");
        EXPECT_EQ(item.state, State::DisabledByProgram);
        kept.push_back(item.location);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::wstring>{places.userFolder + L"\\App.bat", places.userFolder + L"\\App.cmd"}));
    EXPECT_EQ(ApplyTo(L"App", true), std::vector<LONG>(2, 0));
    EXPECT_EQ(test::ReadTextFile(places.userFolder + L"\\App.cmd"), "cmd");
    EXPECT_EQ(test::ReadTextFile(places.userFolder + L"\\App.bat"), "bat");
    EXPECT_TRUE(test::ValueNames(HKEY_CURRENT_USER, User(Store(L"shortcut"))).empty());
}

// Undo takes back value moves only: never a keeping key that later items were put in, and
// never half of a folder item (its file moves are not journaled, so neither is its value).
TEST_F(StartupItems, UndoNeverPartsKeptItemsFromTheirKeeping) {
    const std::wstring run = User(startup::kRunKey), kept = User(Store(L"runkey"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, run, L"A", L"a.exe"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, run, L"B", L"b.exe"));
    ASSERT_TRUE(test::WriteTextFile(places.userFolder + L"\\tool.cmd", "tool"));
    EXPECT_EQ(ApplyTo(L"A", false), std::vector<LONG>(3, 0));
    EXPECT_EQ(ApplyTo(L"B", false), std::vector<LONG>(3, 0));
    EXPECT_EQ(ApplyTo(L"tool", false), std::vector<LONG>(3, 0));
    ASSERT_EQ(journal.Actions().size(), 2u);  // the folder item left no record

    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, run, L"A"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, kept, L"A"));
    EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + kept, L"B", REG_SZ, Text(L"b.exe"));
    EXPECT_EQ(Find(L"B", State::DisabledByProgram).name, L"B");
    EXPECT_EQ(Find(L"tool", State::DisabledByProgram).filePath, UserKeeping() + L"\\tool.cmd");

    // The same on the way back: enabling creates no Run key an undo could take.
    ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, run.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(ApplyTo(L"B", true), std::vector<LONG>(2, 0));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, run, L"C", L"c.exe"));
    ASSERT_EQ(journal.UndoAction(journal.Actions().size() - 1).error, 0u);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, run, L"C"));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, kept, L"B"));
}

// A kept file whose stored value is gone is listed disabled at its folder's place and can go
// back; nothing stays orphaned in the keeping.
TEST_F(StartupItems, AKeptFileWithoutItsValueIsListedAndCanComeBack) {
    ASSERT_TRUE(test::WriteTextFile(places.commonFolder + L"\\lost.cmd", "lost"));
    EXPECT_EQ(ApplyTo(L"lost", false), std::vector<LONG>(1, 0));
    ASSERT_EQ(::RegDeleteKeyValueW(HKEY_CURRENT_USER, Machine(Store(L"shortcut")).c_str(), L"lost.cmd"), ERROR_SUCCESS);
    Item lost = Find(L"lost", State::DisabledByProgram);
    EXPECT_EQ(lost.location, places.commonFolder + L"\\lost.cmd");
    EXPECT_EQ(lost.filePath, MachineKeeping() + L"\\lost.cmd");
    EXPECT_EQ(List().size(), 1u);
    ASSERT_EQ(Set(lost, true), ERROR_SUCCESS);
    EXPECT_EQ(test::ReadTextFile(places.commonFolder + L"\\lost.cmd"), "lost");
    EXPECT_FALSE(test::FileExists(MachineKeeping() + L"\\lost.cmd"));
}

TEST_F(StartupItems, ItemsWithoutAWantedStateAreNotReportedDone) {
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(startup::kRunKey), L"a", L"a.exe"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, User(startup::kRunKey), L"b", L"b.exe"));
    std::vector<Item> items = List();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(startup::Apply(&journal, places, items, {false}, L"Startup"),
              (std::vector<LONG>{ERROR_SUCCESS, ERROR_INVALID_PARAMETER}));
    EXPECT_EQ(Find(items[1].name, State::Enabled).name, items[1].name);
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
