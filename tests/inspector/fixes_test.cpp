// Fixing problem entries: removals and repairs go into the journal and are undone from there;
// a shortcut goes into the recycle bin.
#include "inspector/fixes.h"

#include <gtest/gtest.h>

#include "journal/journal.h"
#include "test_support.h"

namespace {

using inspector::CErrorLog;

// Entry builds a Finding at normal level and converts it with MakeErrorLog. The type defaults to
// REG_SZ; key-level problems pass kKeyProblemType instead.
CErrorLog Entry(int code, const std::wstring& key, const std::wstring& valueName, const std::wstring& data,
                DWORD type = REG_SZ) {
    inspector::Finding f;
    f.code = code;
    f.level = inspector::kLevelNormal;
    f.key = key;
    f.valueName = valueName;
    f.data = data;
    f.type = type;
    return inspector::MakeErrorLog(f);
}

// A text value's bytes as the registry keeps them, with the end mark.
test::Bytes Text(const std::wstring& text) { return test::WideBytes(text + L'\0'); }

// Each test gets a scratch key under HKEY_CURRENT_USER, a temporary folder and a journal. SetUp
// points the journal at the folder and sets its user before any fix records an action.
class InspectorFixes : public ::testing::Test {
protected:
    void SetUp() override {
        journal.SetFolder(folder.Path());
        journal.SetUser(L"tester");
    }
    // Path gives the key's full name, as entries carry it. Sub gives the same place relative to
    // HKEY_CURRENT_USER, for the test helpers.
    std::wstring Path(const std::wstring& sub) const { return scratch.Path() + L"\\" + sub; }
    std::wstring Sub(const std::wstring& sub) const { return scratch.Subkey() + L"\\" + sub; }

    test::ScratchKey scratch{L"InspectorFixes"};
    test::TempFolder folder;
    journal::Journal journal;
};

TEST_F(InspectorFixes, AKeyWhoseNameHoldsASemicolonIsRemovedAndUndone) {
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L"a;b\\c"), L"v", L"inside"));
    // The sibling "a" shows that the semicolon does not cut the name short: only "a;b" may
    // disappear.
    ASSERT_TRUE(test::CreateKey(HKEY_CURRENT_USER, Sub(L"a")));
    const CErrorLog entry = Entry(inspector::EmptyKey, Path(L"a;b"), L"", L"", inspector::kKeyProblemType);

    ASSERT_EQ(inspector::RemoveProblem(&journal, entry), ERROR_SUCCESS);
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, Sub(L"a;b")));
    EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, Sub(L"a")));
    // A second removal finds nothing, and the check at 227 shows it added no journal record.
    EXPECT_EQ(inspector::RemoveProblem(&journal, entry), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(journal.Actions().size(), 1u);
    // Undoing the single record brings back the whole tree, including the value in the nested
    // subkey c.
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_VALUE(Path(L"a;b\\c"), L"v", REG_SZ, Text(L"inside"));
}

// An extension key that gives no meaning names no value that could go alone (it may have no
// default at all): the key goes, and comes back with what it held.
TEST_F(InspectorFixes, AnExtensionWithoutMeaningIsRemovedAsItsKey) {
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L".tarvexzz"), L"Other", L"kept"));
    const CErrorLog entry = Entry(inspector::ExtensionWithoutMeaning, Path(L".tarvexzz"), L"", L"", 0);
    // RemovesKey is true for this code, so the whole key goes even though the entry names no
    // value.
    EXPECT_TRUE(inspector::RemovesKey(entry));
    ASSERT_EQ(inspector::RemoveProblem(&journal, entry), ERROR_SUCCESS);
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, Sub(L".tarvexzz")));
    ASSERT_EQ(journal.Actions().size(), 1u);
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_VALUE(Path(L".tarvexzz"), L"Other", REG_SZ, Text(L"kept"));
}

TEST_F(InspectorFixes, AValueIsRemovedAndUndone) {
    // The loop runs once for a name holding a semicolon and once for the default value. Each pass
    // needs the journal to hold exactly one record, which works because undoing a record takes it
    // out of the journal, as 283 shows.
    for (const wchar_t* name : {L"x;y", L""}) {
        SCOPED_TRACE(name);
        const std::wstring data = L"%SystemRoot%\\gone;1.exe";
        ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L"k"), name, data, REG_EXPAND_SZ));
        ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L"k"), L"x", L"stays"));
        const CErrorLog entry = Entry(inspector::FileMissing, Path(L"k"), name, data, REG_EXPAND_SZ);

        ASSERT_EQ(inspector::RemoveProblem(&journal, entry), ERROR_SUCCESS);
        EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, Sub(L"k"), name));
        EXPECT_VALUE(Path(L"k"), L"x", REG_SZ, Text(L"stays"));
        EXPECT_EQ(inspector::RemoveProblem(&journal, entry), ERROR_FILE_NOT_FOUND);

        ASSERT_EQ(journal.Actions().size(), 1u);
        ASSERT_EQ(journal.UndoAction(0).error, 0u);
        // Undo brings back the REG_EXPAND_SZ type as well as the data with its semicolon.
        EXPECT_VALUE(Path(L"k"), name, REG_EXPAND_SZ, Text(data));
    }
}

TEST_F(InspectorFixes, RemovingManyIsOneRecordUndoneInOneStep) {
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L"empty;key\\below"), L"", L"x"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L"run"), L"one", L"C:\\gone\\one.exe"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L"run"), L"two", L"C:\\gone\\two.exe"));
    const CErrorLog key = Entry(inspector::EmptyKey, Path(L"empty;key"), L"", L"", inspector::kKeyProblemType);
    const CErrorLog one = Entry(inspector::StartupProgramMissing, Path(L"run"), L"one", L"C:\\gone\\one.exe");
    const CErrorLog two = Entry(inspector::StartupProgramMissing, Path(L"run"), L"two", L"C:\\gone\\two.exe");
    const CErrorLog gone = Entry(inspector::StartupProgramMissing, Path(L"run"), L"never", L"C:\\gone\\x.exe");

    // Results come back in the order the entries were given. The missing "never" value yields
    // ERROR_FILE_NOT_FOUND without stopping the two removals after it.
    const std::vector<LONG> results = inspector::RemoveProblems(&journal, {&key, &one, &gone, &two}, L"Inspector fixes");
    EXPECT_EQ(results, (std::vector<LONG>{ERROR_SUCCESS, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS}));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, Sub(L"empty;key")));
    EXPECT_TRUE(test::ValueNames(HKEY_CURRENT_USER, Sub(L"run")).empty());

    // All successful removals share one journal record under the given description. Undoing it
    // reports kind Group and empties the journal.
    ASSERT_EQ(journal.Actions().size(), 1u);
    const journal::UndoResult undone = journal.UndoAction(0);
    ASSERT_EQ(undone.error, 0u);
    EXPECT_EQ(undone.kind, journal::Undone::Group);
    EXPECT_EQ(undone.description, L"Inspector fixes");
    EXPECT_TRUE(journal.Actions().empty());
    EXPECT_VALUE(Path(L"empty;key\\below"), L"", REG_SZ, Text(L"x"));
    EXPECT_VALUE(Path(L"run"), L"one", REG_SZ, Text(L"C:\\gone\\one.exe"));
    EXPECT_VALUE(Path(L"run"), L"two", REG_SZ, Text(L"C:\\gone\\two.exe"));
}

TEST(InspectorRepairedData, TheTextAroundTheReferenceIsKept) {
    struct Case {
        int code;
        const wchar_t* data;
        const wchar_t* candidate;
        const wchar_t* expected;
    };
    // The candidate replaces only the path inside the data; quotes, switches, a leading
    // rundll32.exe and a ",Run" entry are kept. A candidate that already ends in ",4" or "/s" is
    // not doubled. Data naming a different file is replaced whole.
    const Case cases[] = {
        {inspector::StartupProgramMissing, L"C:\\Old\\tool.exe -minimized", L"D:\\Tools\\tool.exe",
         L"D:\\Tools\\tool.exe -minimized"},
        {inspector::UninstallProgramMissing, L"\"C:\\Old\\app.exe\" /s", L"D:\\New\\app.exe", L"\"D:\\New\\app.exe\" /s"},
        // The candidate as the search made it, with the switch it carried over.
        {inspector::UninstallProgramMissing, L"\"C:\\Old\\app.exe\" /s", L"D:\\New\\app.exe/s", L"\"D:\\New\\app.exe\" /s"},
        {inspector::FileMissing, L"C:\\Old\\shell32.dll,4", L"C:\\Windows\\system32\\shell32.dll,4",
         L"C:\\Windows\\system32\\shell32.dll,4"},
        {inspector::FileMissing, L"%ProgramFiles%\\Old App\\App.exe,0", L"D:\\New\\app.exe,0", L"D:\\New\\app.exe,0"},
        {inspector::FileMissing, L"rundll32.exe C:\\Old\\lib.dll,Run", L"D:\\New\\lib.dll,Run",
         L"rundll32.exe D:\\New\\lib.dll,Run"},
        {inspector::FileMissing, L"C?\\Old\\tool.exe", L"D?\\Tools\\tool.exe", L"D?\\Tools\\tool.exe"},
        // Data that does not name the candidate's file is replaced whole.
        {inspector::FileMissing, L"C:\\Old\\tool.exe", L"D:\\Tools\\other.exe", L"D:\\Tools\\other.exe"},
        {inspector::FolderMissing, L"C:\\Program Files\\Gone\\Data", L"C:\\Program Files\\", L"C:\\Program Files"},
        {inspector::AppPathFolderMissing, L"C:\\Gone\\", L"D:\\Data", L"D:\\Data\\"},
        {inspector::FolderMissing, L"C:\\Gone", L"D:\\", L"D:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.data) + L" / " + c.candidate);
        const CErrorLog entry = Entry(c.code, L"HKEY_CURRENT_USER\\x", L"v", c.data);
        EXPECT_EQ(inspector::RepairedData(entry, c.candidate), c.expected);
    }
}

// Only REG_SZ and REG_EXPAND_SZ data named by the entry can be repaired. Multi-strings, paths held
// in value names, DWORD shared-file entries, key problems and shortcuts are all refused.
TEST(InspectorRepairedData, OnlyTextValuesNamedByTheEntryAreRepairable) {
    const std::wstring key = L"HKEY_CURRENT_USER\\x";
    EXPECT_TRUE(inspector::Repairable(Entry(inspector::FileMissing, key, L"v", L"C:\\a.exe", REG_SZ)));
    EXPECT_TRUE(inspector::Repairable(Entry(inspector::FolderMissing, key, L"v", L"C:\\a", REG_EXPAND_SZ)));
    EXPECT_FALSE(inspector::Repairable(Entry(inspector::FileMissing, key, L"v", L"C:\\a.exe", REG_MULTI_SZ)));
    EXPECT_FALSE(inspector::Repairable(Entry(inspector::FileInNameMissing, key, L"C:\\a.exe", L"", REG_SZ)));
    EXPECT_FALSE(inspector::Repairable(Entry(inspector::FolderInNameMissing, key, L"C:\\a", L"", REG_SZ)));
    EXPECT_FALSE(inspector::Repairable(Entry(inspector::SharedFileMissing, key, L"C:\\a.dll", L"1", REG_DWORD)));
    EXPECT_FALSE(inspector::Repairable(Entry(inspector::EmptyKey, key, L"", L"", inspector::kKeyProblemType)));
    EXPECT_FALSE(inspector::Repairable(Entry(inspector::ShortcutTargetMissing, L"C:\\l.lnk", L"l.lnk", L"C:\\a.exe")));
}

TEST_F(InspectorFixes, ARepairIsWrittenAndUndone) {
    const std::wstring old = L"C:\\Old\\tool.exe -minimized";
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L"run"), L"tool;1", old, REG_EXPAND_SZ));
    const CErrorLog entry = Entry(inspector::StartupProgramMissing, Path(L"run"), L"tool;1", old, REG_EXPAND_SZ);

    // The repair keeps the value's REG_EXPAND_SZ type and its " -minimized" tail, and records one
    // journal action that undo reverses.
    ASSERT_EQ(inspector::RepairProblem(&journal, entry, L"D:\\Tools\\tool.exe"), ERROR_SUCCESS);
    EXPECT_VALUE(Path(L"run"), L"tool;1", REG_EXPAND_SZ, Text(L"D:\\Tools\\tool.exe -minimized"));
    ASSERT_EQ(journal.Actions().size(), 1u);
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_VALUE(Path(L"run"), L"tool;1", REG_EXPAND_SZ, Text(old));
}

// RepairProblem checks the current value against the entry's data before writing. Data that
// changed gives ERROR_INVALID_DATA, a missing value gives ERROR_FILE_NOT_FOUND, and an entry that
// cannot be repaired gives ERROR_INVALID_PARAMETER.
TEST_F(InspectorFixes, ARepairLeavesAChangedOrMissingValueAlone) {
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L"run"), L"tool", L"C:\\Fixed\\tool.exe"));
    const CErrorLog changed = Entry(inspector::StartupProgramMissing, Path(L"run"), L"tool", L"C:\\Old\\tool.exe");
    EXPECT_EQ(inspector::RepairProblem(&journal, changed, L"D:\\Tools\\tool.exe"), ERROR_INVALID_DATA);
    EXPECT_VALUE(Path(L"run"), L"tool", REG_SZ, Text(L"C:\\Fixed\\tool.exe"));

    const CErrorLog gone = Entry(inspector::StartupProgramMissing, Path(L"run"), L"gone", L"C:\\Old\\tool.exe");
    EXPECT_EQ(inspector::RepairProblem(&journal, gone, L"D:\\Tools\\tool.exe"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, Sub(L"run"), L"gone"));

    const CErrorLog named = Entry(inspector::FileInNameMissing, Path(L"run"), L"tool", L"");
    EXPECT_EQ(inspector::RepairProblem(&journal, named, L"D:\\Tools\\tool.exe"), ERROR_INVALID_PARAMETER);
    // None of the three refusals adds a journal action.
    EXPECT_TRUE(journal.Actions().empty());
}

// The part a check reported is replaced inside the value that holds it.
TEST_F(InspectorFixes, ARepairOfAPartReplacesOnlyThatPart) {
    // The Path value is a ";" list, and the entry's data is one item of it. Only that item
    // changes, and the candidate's closing backslash is dropped to match the item it replaces.
    const std::wstring folders = L"C:\\Keep;C:\\Gone\\Lib;D:\\Also";
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Sub(L"app"), L"Path", folders));
    const CErrorLog entry = Entry(inspector::AppPathFolderMissing, Path(L"app"), L"Path", L"C:\\Gone\\Lib");
    ASSERT_EQ(inspector::RepairProblem(&journal, entry, L"E:\\Moved\\Lib\\"), ERROR_SUCCESS);
    EXPECT_VALUE(Path(L"app"), L"Path", REG_SZ, Text(L"C:\\Keep;E:\\Moved\\Lib;D:\\Also"));
}

// What the fixes handed to the shell, and what a stand-in for it did.
struct ShellCall {
    int calls = 0;
    UINT function = 0;
    FILEOP_FLAGS flags = 0;
    HWND window = reinterpret_cast<HWND>(1);
    std::wstring from;
    // The shell's pFrom is a list that ends with two nulls; this records whether the second one is
    // present.
    bool fromEndsTwice = false;
};
// This global is shared by every hook and is reset in InspectorShortcutRemoval::SetUp.
ShellCall shell;

void Keep(LPSHFILEOPSTRUCTW op) {
    ++shell.calls;
    shell.function = op->wFunc;
    shell.flags = op->fFlags;
    shell.window = op->hwnd;
    shell.from = op->pFrom;
    // Reads the character just after the first string's null, which is the list's final terminator
    // when only one file is passed.
    shell.fromEndsTwice = op->pFrom[shell.from.size() + 1] == L'\0';
}
int WINAPI DoesNothing(LPSHFILEOPSTRUCTW op) {
    Keep(op);
    return 0;
}
int WINAPI Fails(LPSHFILEOPSTRUCTW op) {
    Keep(op);
    return 0x78;  // the shell's own code for a refused file
}
// Reports success but marks the operation as aborted, so the removal must check that flag as well
// as the return code.
int WINAPI Aborts(LPSHFILEOPSTRUCTW op) {
    Keep(op);
    op->fAnyOperationsAborted = TRUE;
    return 0;
}
// Forwards to the real SHFileOperationW, so the file is actually sent to the recycle bin.
int WINAPI PassesOn(LPSHFILEOPSTRUCTW op) {
    Keep(op);
    return ::SHFileOperationW(op);
}

// Writes a plain file with a semicolon in its .lnk name into the journal folder. The entry carries
// that file path as its key.
class InspectorShortcutRemoval : public InspectorFixes {
protected:
    void SetUp() override {
        InspectorFixes::SetUp();
        shell = {};
        link = folder / L"Tool;1.lnk";
        ASSERT_TRUE(test::WriteTextFile(link, "not really a link"));
        entry = Entry(inspector::ShortcutTargetMissing, link, L"Tool;1.lnk", L"C:\\Old\\tool.exe");
    }
    // Passing nullptr removes the hook, so later tests do not call the stub.
    void TearDown() override { inspector::SetRecycleCall(nullptr); }
    std::wstring link;
    CErrorLog entry;
};

TEST_F(InspectorShortcutRemoval, TheFileGoesToTheRecycleBin) {
    inspector::SetRecycleCall(PassesOn);
    {
        // Where the recycle bin cannot take the file, the shell asks before deleting it for
        // good; yes here.
        test::ModalWatcher yes([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, ::GetDlgItem(dlg, IDYES) ? IDYES : IDOK, 0);
            return true;
        });
        ASSERT_EQ(inspector::RemoveProblem(&journal, entry), ERROR_SUCCESS);
    }
    EXPECT_FALSE(test::FileExists(link));
    EXPECT_EQ(shell.calls, 1);
    EXPECT_EQ(shell.function, static_cast<UINT>(FO_DELETE));
    // The file goes to the recycle bin with no confirmation, no error dialogs and no owner window;
    // FOF_WANTNUKEWARNING still lets a permanent delete raise the warning answered above.
    EXPECT_EQ(shell.flags, FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_SILENT | FOF_NOERRORUI);
    EXPECT_EQ(shell.window, nullptr);
    EXPECT_EQ(shell.from, link);
    EXPECT_TRUE(shell.fromEndsTwice);
    // Files are not in the journal; a second removal finds nothing.
    EXPECT_TRUE(journal.Actions().empty());
    // The file is already gone, so the result is ERROR_FILE_NOT_FOUND and the shell is not called
    // again.
    EXPECT_EQ(inspector::RemoveProblem(&journal, entry), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(shell.calls, 1);
}

TEST_F(InspectorShortcutRemoval, AFileTheShellLeftIsNeitherDeletedNorCalledGone) {
    // The file stays in each case: the shell doing nothing, returning an error code, or setting
    // the aborted flag. None of them may count as success.
    for (auto call : {DoesNothing, Fails, Aborts}) {
        inspector::SetRecycleCall(call);
        const LONG result = inspector::RemoveProblem(&journal, entry);
        EXPECT_NE(result, ERROR_SUCCESS);
        EXPECT_TRUE(test::FileExists(link));
    }
    EXPECT_EQ(shell.calls, 3);
}

TEST_F(InspectorShortcutRemoval, OnlyAWholePathOfOneFileIsHandedOver) {
    inspector::SetRecycleCall(DoesNothing);
    // A relative name, the wildcards "*" and "?", and a device-style path are all refused before
    // the shell is reached, so calls stays 0.
    for (const std::wstring& path : {std::wstring(L"Tool;1.lnk"), folder / L"*.lnk", folder / L"Tool?1.lnk",
                                    std::wstring(L"\\\\.\\Help:x")}) {
        SCOPED_TRACE(path);
        CErrorLog odd = entry;
        // The file path of a shortcut entry lives in keyPath.
        odd.keyPath = path;
        EXPECT_NE(inspector::RemoveProblem(&journal, odd), ERROR_SUCCESS);
    }
    EXPECT_EQ(shell.calls, 0);
    EXPECT_TRUE(test::FileExists(link));
}

}  // namespace
