// The journal over real files and the real registry: snapshots, recording, undo, forget.
#include "journal/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "codec/bytes.h"
#include "codec/snapshot_lines.h"
#include "registry/export_import.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/script_import.h"
#include "registry/snapshot_file.h"
#include "registry/value_text.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

// Converts the text to the bytes a registry value holds, through test::WideBytes. Callers that
// want the end mark in the data build the std::wstring with an explicit length, so
// std::wstring(L"1\0", 2) carries the NUL as data, while Wide(L"unended") gives text without one.
Bytes Wide(const std::wstring& text) { return test::WideBytes(text); }

// Fixture shared by the journal tests. Each test gets a scratch registry key, a temporary folder
// for snapshot and group files, and a journal that writes its files into that folder.
class JournalTest : public ::testing::Test {
protected:
    // Runs before each test: the journal's files go into the fixture's folder, and every record it
    // makes carries the user "tester" (DeletedValueComesBackByteForByte checks a.user against it).
    void SetUp() override {
        journal.SetFolder(folder.Path());
        journal.SetUser(L"tester");
    }
    // Subkey() names the key relative to HKEY_CURRENT_USER for the test:: helpers; Path() is the
    // full path, starting with HKEY_CURRENT_USER, that the reg:: calls and the journal's records
    // use.
    test::ScratchKey scratch{L"journal"};
    test::TempFolder folder;
    journal::Journal journal;
};

// The data is 22 wide characters: 12 for %SystemRoot%, 5 for \bin;, 4 for C:\x and the end mark.
// That makes 44 bytes, and the undo must give back every one of them with the type unchanged.
TEST_F(JournalTest, DeletedValueComesBackByteForByte) {
    const Bytes path = Wide(std::wstring(L"%SystemRoot%\\bin;C:\\x\0", 22));
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey(), L"Path", REG_EXPAND_SZ, path);
    // Deleting through reg::DeleteValue with the journal passed in both removes the value and
    // leaves one record with a snapshot of it.
    ASSERT_EQ(reg::DeleteValue(&journal, scratch.Path(), L"Path", REG_EXPAND_SZ, true), ERROR_SUCCESS);
    DWORD type = 0;
    Bytes data;
    EXPECT_FALSE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey(), L"Path", type, data));

    ASSERT_EQ(journal.Actions().size(), 1u);
    const journal::CLogAction a = journal.Actions()[0];
    // valueType holds the registry type, and REG_EXPAND_SZ is 2; kind and object are compared as
    // the numbers this delete records.
    EXPECT_EQ(a.kind, 2u);
    EXPECT_EQ(a.object, 2u);
    EXPECT_EQ(a.valueType, 2u);
    EXPECT_EQ(a.user, L"tester");
    EXPECT_EQ(a.keyPath, scratch.Path());
    // The snapshot's only line: name, type 2 and the data as hex, UTF-16 with CRLF.
    std::string file = test::ReadTextFile(a.snapshotFile);
    // The snapshot file is compared byte for byte with the single line that codec::ValueLine
    // builds for this name, type and data, encoded by codec::Utf16Bytes.
    EXPECT_EQ(file, codec::Utf16Bytes(codec::ValueLine(L"Path", 2, path.data(), path.size())));

    // UndoAction takes an index into Actions(). On success it removes both the record and its
    // snapshot file, which the checks below confirm.
    const journal::UndoResult undone = journal.UndoAction(0);
    ASSERT_EQ(undone.error, 0u);
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey(), L"Path", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(data, path);
    EXPECT_FALSE(test::FileExists(a.snapshotFile));
    EXPECT_TRUE(journal.Actions().empty());
    // The UndoResult tells the caller what was put back. key is false because a value, not a key,
    // came back, and valueName names it.
    EXPECT_EQ(undone.kind, journal::Undone::Delete);
    EXPECT_FALSE(undone.key);
    EXPECT_EQ(undone.keyPath, scratch.Path());
    EXPECT_EQ(undone.valueName, L"Path");
}

// The subtree carries the cases a text snapshot must survive: a default value with an empty name,
// a name holding '=' and ':', a type number outside the named ones, and an empty REG_MULTI_SZ.
// Each sits at a different depth.
TEST_F(JournalTest, DeletedSubtreeComesBackWhole) {
    const std::wstring top = scratch.Subkey() + L"\\top";
    test::SetValue(HKEY_CURRENT_USER, top, L"", REG_SZ, Wide(std::wstring(L"default\0", 8)));
    test::SetValue(HKEY_CURRENT_USER, top + L"\\one", L"n", REG_DWORD, {1, 0, 0, 0});
    test::SetValue(HKEY_CURRENT_USER, top + L"\\one\\two", L"odd=name:x", REG_BINARY, {0, 1, 2});
    test::SetValue(HKEY_CURRENT_USER, top + L"\\one\\two", L"custom", 0x20000, {9});
    test::SetValue(HKEY_CURRENT_USER, top + L"\\other", L"empty", REG_MULTI_SZ, {});
    // One DeleteKey call removes the whole subtree and records it as a single action backed by one
    // snapshot.
    ASSERT_EQ(reg::DeleteKey(&journal, scratch.Path() + L"\\top", true), ERROR_SUCCESS);
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, top));
    // Something else deletes a key of the subtree in between: the undo makes it again.
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    DWORD type = 0;
    Bytes data;
    // Each value is read back from its own depth. This shows the restore makes the nested keys
    // again, not only the top one.
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, top + L"\\one\\two", L"odd=name:x", type, data));
    EXPECT_EQ(data, (Bytes{0, 1, 2}));
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, top + L"\\one\\two", L"custom", type, data));
    EXPECT_EQ(type, 0x20000u);
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, top + L"\\other", L"empty", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_TRUE(data.empty());
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, top, L"", type, data));
    EXPECT_EQ(data, Wide(std::wstring(L"default\0", 8)));

    // Second round: the subtree goes again, and one of its keys is then made again with other
    // data. The undo that follows must restore over keys that already exist instead of failing on
    // them.
    ASSERT_EQ(reg::DeleteKey(&journal, scratch.Path() + L"\\top", true), ERROR_SUCCESS);
    test::SetValue(HKEY_CURRENT_USER, top + L"\\one", L"n", REG_DWORD, {7, 0, 0, 0});  // someone made part of it again
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, top + L"\\one\\two", L"custom", type, data));
}

// Five successful operations make five records, in order. The CreateValue onto an existing name
// fails with ERROR_ALREADY_EXISTS and adds nothing, so the count stays at 5.
TEST_F(JournalTest, EveryOperationIsRecordedAndUndone) {
    const std::wstring base = scratch.Path();
    ASSERT_EQ(reg::CreateKey(&journal, base + L"\\made"), ERROR_SUCCESS);
    ASSERT_EQ(reg::CreateValue(&journal, base + L"\\made", L"v", REG_SZ, Wide(std::wstring(L"1\0", 2))), ERROR_SUCCESS);
    EXPECT_EQ(reg::CreateValue(&journal, base + L"\\made", L"v", REG_SZ, {}), ERROR_ALREADY_EXISTS);
    ASSERT_EQ(reg::SetValue(&journal, base + L"\\made", L"v", REG_SZ, Wide(std::wstring(L"2\0", 2))), ERROR_SUCCESS);
    ASSERT_EQ(reg::RenameValue(&journal, base + L"\\made", L"v", L"w", true), ERROR_SUCCESS);
    // RenameKey takes the new path first and the old one second. The record turns that around:
    // keyPath holds the old name and secondKeyPath the new, as the two checks after the table
    // show.
    ASSERT_EQ(reg::RenameKey(&journal, base + L"\\renamed", base + L"\\made", true), ERROR_SUCCESS);
    ASSERT_EQ(journal.Actions().size(), 5u);
    // Each row is the kind and object of the record at that index. The rows follow the order of
    // the five operations: key create, value create, value set, value rename, key rename.
    const uint32_t kinds[5][2] = {{4, 1}, {4, 2}, {3, 2}, {1, 2}, {1, 1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(journal.Actions()[i].kind, kinds[i][0]) << i;
        EXPECT_EQ(journal.Actions()[i].object, kinds[i][1]) << i;
    }
    EXPECT_EQ(journal.Actions()[4].keyPath, base + L"\\made");
    EXPECT_EQ(journal.Actions()[4].secondKeyPath, base + L"\\renamed");
    // The SetValue record has a snapshot of the data it replaced. Undoing it reads the "1" back
    // from that file.
    EXPECT_FALSE(journal.Actions()[2].snapshotFile.empty());

    // Undo from the newest: each step puts back what was before, and says what it touched.
    const std::wstring made = base + L"\\made";
    // Undoes the record at index and checks every field of the result against what that undo
    // should report. It returns whether the undo succeeded, so each ASSERT_TRUE can stop the test
    // before a later index is undone on a broken state.
    auto undo = [&](size_t index, journal::Undone kind, bool key, const std::wstring& keyPath,
                    const std::wstring& valueName, const std::wstring& renamedFrom) {
        const journal::UndoResult r = journal.UndoAction(index);
        EXPECT_EQ(r.error, 0u) << index;
        EXPECT_EQ(r.kind, kind) << index;
        EXPECT_EQ(r.key, key) << index;
        EXPECT_EQ(r.keyPath, keyPath) << index;
        EXPECT_EQ(r.valueName, valueName) << index;
        EXPECT_EQ(r.renamedFrom, renamedFrom) << index;
        return r.error == ERROR_SUCCESS;
    };
    // Undone from index 4 down. Each undo removes its record, so the next-newest record is always
    // at the end of the list when its turn comes.
    ASSERT_TRUE(undo(4, journal::Undone::Rename, true, made, L"", base + L"\\renamed"));
    EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\made"));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\renamed"));
    // For a value rename, valueName is the name put back and renamedFrom is the name it had, so
    // undoing v to w reports v with renamedFrom w.
    ASSERT_TRUE(undo(3, journal::Undone::Rename, false, made, L"v", L"w"));
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\made", L"v", type, data));
    EXPECT_EQ(data, Wide(std::wstring(L"2\0", 2)));
    ASSERT_TRUE(undo(2, journal::Undone::Change, false, made, L"v", L""));
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\made", L"v", type, data));
    EXPECT_EQ(data, Wide(std::wstring(L"1\0", 2)));
    ASSERT_TRUE(undo(1, journal::Undone::Create, false, made, L"v", L""));
    EXPECT_FALSE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\made", L"v", type, data));
    ASSERT_TRUE(undo(0, journal::Undone::Create, true, made, L"", L""));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\made"));
    EXPECT_TRUE(journal.Actions().empty());
    // Once the list is empty, any index is out of range, and UndoAction answers
    // ERROR_INVALID_PARAMETER instead of touching the registry.
    EXPECT_EQ(journal.UndoAction(0).error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A key with no values and no subkeys still has its deletion recorded with enough to make it
// again. Index 1 is the delete, since the create took index 0.
TEST_F(JournalTest, EmptyKeyDeletedAndUndone) {
    ASSERT_EQ(reg::CreateKey(&journal, scratch.Path() + L"\\empty"), ERROR_SUCCESS);
    ASSERT_EQ(reg::DeleteKey(&journal, scratch.Path() + L"\\empty", true), ERROR_SUCCESS);
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\empty"));
    ASSERT_EQ(journal.UndoAction(1).error, 0u);
    EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\empty"));
}

TEST_F(JournalTest, FailedRestoreKeepsTheRecordAndItsSnapshot) {
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey(), L"a", REG_DWORD, {1, 0, 0, 0});
    ASSERT_EQ(reg::DeleteValue(&journal, scratch.Path(), L"a", REG_DWORD, true), ERROR_SUCCESS);
    const std::wstring snapshot = journal.Actions()[0].snapshotFile;
    // A damaged line before a good one: the good one is still restored, the failure reported.
    std::wstring text = L"broken line\r\n" + codec::ValueLine(L"a", 4, std::vector<uint8_t>{1, 0, 0, 0}.data(), 4);
    test::WriteTextFile(snapshot, codec::Utf16Bytes(text));
    const journal::UndoResult failed = journal.UndoAction(0);
    // Any failed line makes the undo fail as a whole. The result reports ERROR_INVALID_DATA and
    // kind Nothing, and both the record and its snapshot stay so the undo can be tried again, even
    // though the value itself has already been written back.
    EXPECT_EQ(failed.error, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(failed.kind, journal::Undone::Nothing);
    EXPECT_EQ(journal.Actions().size(), 1u);
    EXPECT_TRUE(test::FileExists(snapshot));
    DWORD type = 0;
    Bytes data;
    EXPECT_TRUE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey(), L"a", type, data));

    reg::Key key;
    reg::OpenKeyByPath(scratch.Path(), KEY_ALL_ACCESS, key);
    test::WriteTextFile(folder / L"empty", "");
    // An empty snapshot file is not treated as success. RestoreSnapshot returns 1 for it.
    EXPECT_EQ(journal::RestoreSnapshot(key.get(), folder / L"empty"), 1u);

    // ForgetAction drops a record without undoing it, and deletes the snapshot file it named.
    EXPECT_TRUE(journal.ForgetAction(0));
    EXPECT_FALSE(test::FileExists(snapshot));
    EXPECT_TRUE(journal.Actions().empty());
}

// The key create is undone while a seam makes every key deletion answer ERROR_KEY_DELETED. The
// undo must pass that registry code through unchanged and keep the record.
TEST_F(JournalTest, FailedUndoGivesTheRegistryCodeAndKeepsTheRecord) {
    ASSERT_EQ(reg::CreateKey(&journal, scratch.Path() + L"\\made"), ERROR_SUCCESS);
    struct Refused {
        static LONG WINAPI Delete(HKEY, LPCWSTR) { return ERROR_KEY_DELETED; }
    };
    reg::Api api;
    api.DeleteKey = &Refused::Delete;
    {
        // The seam lasts only for this block. The retry further down runs against the real
        // registry calls.
        reg::ScopedApi seam(api);
        const journal::UndoResult failed = journal.UndoAction(0);
        EXPECT_EQ(failed.error, static_cast<DWORD>(ERROR_KEY_DELETED));
        EXPECT_EQ(failed.kind, journal::Undone::Nothing);
    }
    EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\made"));
    ASSERT_EQ(journal.Actions().size(), 1u);
    // The fault gone, the same record is undone.
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\made"));
}

// NewSnapshotName creates each file when it picks the name, so a name it has handed out is taken
// on disk. Fifty calls in a row give fifty distinct names.
TEST_F(JournalTest, SnapshotNamesAreNeverReused) {
    std::set<std::wstring> names;
    for (int i = 0; i < 50; ++i) {
        std::wstring name = journal::NewSnapshotName(folder.Path());
        EXPECT_TRUE(test::FileExists(name));
        EXPECT_TRUE(names.insert(name).second);
        // The length is counted after the folder and its separator, so only the generated file
        // name is measured.
        EXPECT_EQ(name.size() - folder.Path().size() - 1, 20u);  // 17 time digits and 3 of a counter
    }
    // This combination of arguments is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(reg::WriteSnapshot(scratch.Path(), folder / L"x", new std::wstring(L"v"), true, false),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// LoadJournal creates a missing journal file, hidden and empty. The out string gets the path of a
// copy only when the file had to be saved aside as damaged.
TEST_F(JournalTest, JournalFileIsReplacedWholeAndDamageIsKept) {
    const std::wstring file = folder / L"uv_index";
    journal::JournalLists empty;
    std::wstring copy;
    ASSERT_EQ(journal::LoadJournal(file, empty, &copy), 0u);  // created when missing
    EXPECT_TRUE(test::FileExists(file));
    EXPECT_TRUE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(copy.empty());

    journal::JournalLists lists;
    for (const wchar_t* path : {L"HKEY_CURRENT_USER\\a", L"HKEY_CURRENT_USER\\b"})
        journal.RecordAction({.kind = reg::ChangeKind::Create, .keyPath = path, .secondKeyPath = path});
    lists.actions = journal.Actions();
    ASSERT_EQ(journal::SaveJournal(file, lists), 0u);
    // The save writes a sibling file ending in .new and then takes it in as the journal. No .new
    // file is left afterwards, and the hidden attribute is kept.
    EXPECT_FALSE(test::FileExists(file + L".new"));
    EXPECT_TRUE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    journal::JournalLists back;
    ASSERT_EQ(journal::LoadJournal(file, back, &copy), 0u);
    EXPECT_EQ(back.actions, lists.actions);
    EXPECT_TRUE(copy.empty());

    // Damaged: cut in the middle of the second record.
    std::string bytes = test::ReadTextFile(file);
    // Cutting the last 30 bytes leaves the first record whole and breaks the second one.
    std::string damaged = bytes.substr(0, bytes.size() - 30);
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    test::WriteTextFile(file, damaged);
    journal::JournalLists partial;
    // A damaged journal still loads whatever whole records come before the damage, here 1. The
    // damaged bytes go to a copy whose path comes back, so nothing that was read is lost.
    ASSERT_EQ(journal::LoadJournal(file, partial, &copy), 0u);
    EXPECT_EQ(partial.actions.size(), 1u);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(test::ReadTextFile(copy), damaged);
    // The next save writes what was read, whole.
    ASSERT_EQ(journal::SaveJournal(file, partial), 0u);
    journal::JournalLists again;
    std::wstring secondCopy;
    ASSERT_EQ(journal::LoadJournal(file, again, &secondCopy), 0u);
    EXPECT_EQ(again.actions.size(), 1u);
    EXPECT_TRUE(secondCopy.empty());

    // Damaged, and no copy can be made: the journal counts as unread, so nobody writes over
    // what could not be read.
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    test::WriteTextFile(file, damaged);
    // Folders take the names file.damaged and file.damaged2 through file.damaged999, 999 names in
    // all, so LoadJournal can find no free name for its copy.
    for (int n = 1; n < 1000; ++n)
        ::CreateDirectoryW((file + L".damaged" + (n > 1 ? std::to_wstring(n) : std::wstring())).c_str(), nullptr);
    journal::JournalLists uncopied;
    std::wstring noCopy;
    // With no copy possible, the load reports an error and leaves the damaged file exactly as it
    // was. The caller then holds a journal it must not save over the file.
    EXPECT_NE(journal::LoadJournal(file, uncopied, &noCopy), 0u);
    EXPECT_TRUE(noCopy.empty());
    EXPECT_EQ(test::ReadTextFile(file), damaged);
}

// Key renames that are refused leave the tree unchanged. Allowed renames carry the whole subtree
// along with the key.
TEST_F(JournalTest, RenamesAndTheirLimits) {
    const std::wstring base = scratch.Path();
    ASSERT_EQ(reg::CreateKey(&journal, base + L"\\abc"), ERROR_SUCCESS);
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\abc\\kid", L"k", REG_SZ, Wide(std::wstring(L"kept\0", 5)));
    ASSERT_EQ(reg::CreateKey(&journal, base + L"\\sibling"), ERROR_SUCCESS);
    // Onto an existing sibling: refused, nothing changes.
    EXPECT_EQ(reg::RenameKey(&journal, base + L"\\sibling", base + L"\\abc", true), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\abc\\kid"));
    // Into its own subtree: refused.
    EXPECT_EQ(reg::RenameKey(&journal, base + L"\\abc\\kid\\abc", base + L"\\abc", true), ERROR_INVALID_PARAMETER);
    // Only the case changes: through a temporary key, ending spelled ABC, with the subtree.
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey(), L"unrelated", REG_DWORD, {1, 0, 0, 0});
    ASSERT_EQ(reg::CreateKey(&journal, base + L"\\tempkey"), ERROR_SUCCESS);  // the name is taken
    ASSERT_EQ(reg::RenameKey(&journal, base + L"\\ABC", base + L"\\abc", true), ERROR_SUCCESS);
    reg::Key key;
    ASSERT_EQ(reg::OpenKeyByPath(base, KEY_READ, key), ERROR_SUCCESS);
    std::vector<std::wstring> names;
    // Subkey names are read straight from the registry, because a case-insensitive KeyExists
    // cannot tell ABC from abc.
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (::RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr)) break;
        names.emplace_back(name, length);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), L"ABC"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), L"abc"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"tempkey"), names.end());  // untouched
    // Exactly three subkeys are left: ABC, sibling and tempkey. No temporary key is left behind.
    EXPECT_EQ(names.size(), 3u);
    DWORD type = 0;
    Bytes data;
    EXPECT_TRUE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\ABC\\kid", L"k", type, data));
    // A move to another parent.
    ASSERT_EQ(reg::RenameKey(&journal, base + L"\\sibling\\moved", base + L"\\ABC", true), ERROR_SUCCESS);
    EXPECT_TRUE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\sibling\\moved\\kid", L"k", type, data));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\ABC"));
    // A value rename onto another value is refused rather than losing it.
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey(), L"two", REG_DWORD, {2, 0, 0, 0});
    // Renaming a value onto an existing name would overwrite that value, so it answers
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(reg::RenameValue(&journal, base, L"unrelated", L"two", true), ERROR_ALREADY_EXISTS);
    // Roots are never deleted.
    EXPECT_EQ(reg::DeleteKey(&journal, L"HKEY_CURRENT_USER", true), ERROR_INVALID_PARAMETER);
    // A path ending in a backslash names no key to make, and is refused.
    EXPECT_EQ(reg::CreateKey(&journal, base + L"\\"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg::FlushKey(base), ERROR_SUCCESS);
}

// NewKeyName returns the smallest free number, comparing names without regard to letter case.
// {"New Key N#2"} leaves 1 free and gives N#1, while any spelling of #1 and #2 gives N#3.
TEST(NewKeyName, SmallestFreeNumber) {
    EXPECT_EQ(reg::NewKeyName({}), L"New Key N#1");
    EXPECT_EQ(reg::NewKeyName({L"New Key N#1", L"New Key N#2"}), L"New Key N#3");
    EXPECT_EQ(reg::NewKeyName({L"new key n#1", L"NEW KEY N#2"}), L"New Key N#3");  // any letter case
    EXPECT_EQ(reg::NewKeyName({L"New Key N#2"}), L"New Key N#1");
}

}  // namespace

namespace {

// Every type number, plus an unknown one, is deleted and undone. Each must come back with its own
// type and exactly its own bytes, including empty data and a 70000-byte binary.
TEST_F(JournalTest, EveryTypeDeletedAndUndoneByteForByte) {
    struct Case {
        DWORD type;
        Bytes data;
    };
    const Case cases[] = {
        {REG_NONE, {1, 2}}, {REG_SZ, Wide(std::wstring(L"text\0", 5))},
        {REG_EXPAND_SZ, Wide(std::wstring(L"%TEMP%\0", 7))}, {REG_BINARY, {0, 255, 16}},
        {REG_DWORD, {0xff, 0xff, 0xff, 0xff}}, {REG_DWORD_BIG_ENDIAN, {0, 0, 0, 10}},
        {REG_LINK, Wide(L"\\Registry\\x")}, {REG_MULTI_SZ, Wide(std::wstring(L"x\0y\0\0", 5))},
        {REG_RESOURCE_LIST, {1}}, {REG_FULL_RESOURCE_DESCRIPTOR, {2}},
        {REG_RESOURCE_REQUIREMENTS_LIST, {3}}, {REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0x20000, {7, 7}}, {REG_SZ, {}}, {REG_BINARY, Bytes(70000, 0x5a)},
        // Texts without their end mark come back without it.
        {REG_SZ, Wide(L"unended")}, {REG_MULTI_SZ, Wide(std::wstring(L"x\0y", 3))}, {REG_EXPAND_SZ, {'a', 0, 'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The name holds the type and the byte count, so the three REG_SZ cases get distinct
        // names: "value 1 10", "value 1 0" and "value 1 14".
        const std::wstring name = L"value " + std::to_wstring(c.type) + L" " + std::to_wstring(c.data.size());
        test::SetValue(HKEY_CURRENT_USER, scratch.Subkey(), name, c.type, c.data);
        DWORD type = 0;
        Bytes data;
        ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey(), name, type, data));
        ASSERT_EQ(data, c.data);
        ASSERT_EQ(reg::DeleteValue(&journal, scratch.Path(), name, c.type, true), ERROR_SUCCESS);
        // Each loop undoes the record it has just made, always the last one, so the list is empty
        // again at the end.
        ASSERT_EQ(journal.UndoAction(journal.Actions().size() - 1).error, 0u);
        ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey(), name, type, data));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(data, c.data);
    }
    EXPECT_TRUE(journal.Actions().empty());
}

// The seam refuses to open the key named locked with KEY_SET_VALUE, while reads still pass.
// Whatever must stop at that key has to stop before changing anything.
TEST_F(JournalTest, AccessDeniedBelowAKeyChangesNothing) {
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey() + L"\\guarded\\locked", L"v", REG_DWORD, {1, 0, 0, 0});
    struct Denied {
        static LONG WINAPI Open(HKEY parent, LPCWSTR sub, DWORD options, REGSAM access, PHKEY out) {
            if (sub && std::wstring(sub) == L"locked" && (access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
            return ::RegOpenKeyExW(parent, sub, options, access, out);
        }
    };
    reg::Api api;
    api.OpenKeyEx = &Denied::Open;
    reg::ScopedApi seam(api);
    // Both the delete and the rename of the parent stop with ERROR_ACCESS_DENIED. No key is
    // removed, no moved key is made, and nothing is recorded.
    EXPECT_EQ(reg::DeleteKey(&journal, scratch.Path() + L"\\guarded", true), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg::RenameKey(&journal, scratch.Path() + L"\\moved", scratch.Path() + L"\\guarded", true),
              ERROR_ACCESS_DENIED);
    EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\guarded\\locked"));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\moved"));
    EXPECT_TRUE(journal.Actions().empty());
    // No snapshot was left behind either.
    WIN32_FIND_DATAW fd;
    // "2*" is the pattern these tests use to count the snapshot and group files the journal makes
    // in its folder. A refused operation must leave none behind.
    HANDLE find = ::FindFirstFileW((folder / L"2*").c_str(), &fd);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
}

// The journal is saved once, and then the name of the save's .new file is blocked with a folder.
TEST_F(JournalTest, FailedSaveLeavesTheOldJournalWhole) {
    const std::wstring file = folder / L"uv_index";
    journal::JournalLists lists;
    journal.RecordAction({.kind = reg::ChangeKind::Create, .keyPath = L"HKEY_CURRENT_USER\\kept",
                          .secondKeyPath = L"HKEY_CURRENT_USER\\kept"});
    lists.actions = journal.Actions();
    ASSERT_EQ(journal::SaveJournal(file, lists), 0u);
    const std::string before = test::ReadTextFile(file);
    // The new file cannot be made (its name is taken by a folder): the save fails cleanly.
    ASSERT_TRUE(::CreateDirectoryW((file + L".new").c_str(), nullptr));
    lists.actions.clear();
    // The second save fails, and the old journal still holds exactly the bytes of the first save.
    EXPECT_NE(journal::SaveJournal(file, lists), 0u);
    EXPECT_EQ(test::ReadTextFile(file), before);
    ::RemoveDirectoryW((file + L".new").c_str());
}

// A group record is built by hand. A second journal writes two creates, their encoded records
// become the group file, secondValueName is its description, and snapshotFile points at the file.
TEST_F(JournalTest, GroupRecordsUndoTheirMembers) {
    const std::wstring base = scratch.Path();
    journal::Journal members;
    members.SetFolder(folder.Path());
    ASSERT_EQ(reg::CreateKey(&members, base + L"\\g1"), ERROR_SUCCESS);
    ASSERT_EQ(reg::CreateKey(&members, base + L"\\g2"), ERROR_SUCCESS);
    const std::wstring groupFile = folder / L"group";
    test::WriteTextFile(groupFile, journal::EncodeActions(members.Actions()));
    journal::CLogAction group;
    group.kind = journal::kKindGroup;
    group.secondValueName = L"2 changes";
    group.snapshotFile = groupFile;
    journal.Actions().push_back(group);
    // Undoing the group undoes every member and then deletes the group file. The description comes
    // back in the result.
    const journal::UndoResult undone = journal.UndoAction(0);
    ASSERT_EQ(undone.error, 0u);
    EXPECT_EQ(undone.kind, journal::Undone::Group);
    EXPECT_EQ(undone.description, L"2 changes");
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\g1"));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\g2"));
    EXPECT_FALSE(test::FileExists(groupFile));
}

}  // namespace

namespace {

// Every member a journal holds, in order: those of group records read from their files.
std::vector<journal::CLogAction> AllMembers(journal::Journal& j, size_t* groups) {
    std::vector<journal::CLogAction> all;
    *groups = 0;
    for (const journal::CLogAction& a : j.Actions()) {
        if (a.kind != journal::kKindGroup) {
            all.push_back(a);
            continue;
        }
        ++*groups;
        std::vector<journal::CLogAction> members;
        EXPECT_TRUE(journal::DecodeActions(test::ReadTextFile(a.snapshotFile), members));
        all.insert(all.end(), members.begin(), members.end());
    }
    return all;
}

// WriteFile that fails with a full disk at call number `failAt` (from 1), and after it.
int g_writeCalls = 0, g_failAt = 0;
// Counts every write. With g_failAt 0 nothing fails; otherwise the call numbered g_failAt and
// every later one fail with ERROR_DISK_FULL. With g_failAt 4, calls 1 to 3 write and call 4 onward
// fail.
BOOL WINAPI FullDiskWrite(HANDLE h, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED o) {
    if (++g_writeCalls >= g_failAt && g_failAt > 0) {
        ::SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return ::WriteFile(h, data, size, written, o);
}

TEST_F(JournalTest, GroupFileThatFailsLosesNoMember) {
    // Each member goes to the group file as it is recorded, followed by the count that takes it
    // in. Writes: 1 the count at the start, 2-3 the first member and its count, 4-5 the second,
    // 6-7 the third.
    const std::wstring padding(1000, L'p');
    // 0 is the run without failure. The others stop the group file at the first count, inside the
    // first member, or at one of the later writes.
    const int failures[] = {0, 1, 2, 3, 5, 6, 7};
    for (int failAt : failures) {
        SCOPED_TRACE(failAt);
        journal::Journal j;
        j.SetFolder(folder.Path());
        g_writeCalls = 0;
        g_failAt = failAt;
        journal::FileApi api;
        api.WriteFile = &FullDiskWrite;
        // The seam covers the whole iteration, so every journal write in it goes through
        // FullDiskWrite.
        journal::ScopedFileApi seam(api);
        j.RecordAction({.kind = reg::ChangeKind::Create, .keyPath = L"HKEY_CURRENT_USER\\before"});
        j.BeginGroup(L"Import x.reg");
        std::vector<std::wstring> recorded;
        for (int i = 0; i < 600; ++i) {
            recorded.push_back(L"HKEY_CURRENT_USER\\" + std::to_wstring(i) + padding);
            EXPECT_EQ(j.RecordAction({.kind = reg::ChangeKind::Create, .keyPath = recorded.back(),
                                      .secondKeyPath = padding}),
                      0u);
        }
        // EndGroup reports the disk-full error whenever the group file stopped taking writes. It
        // reports 0 only for the run where nothing failed.
        EXPECT_EQ(j.EndGroup(), failAt == 0 ? 0u : static_cast<DWORD>(ERROR_DISK_FULL));

        size_t groups = 0;
        std::vector<journal::CLogAction> all = AllMembers(j, &groups);
        // Whatever the failure, the record made before the group and all 600 members are still in
        // the journal, in order: either inside the group file or as plain records after it.
        ASSERT_EQ(all.size(), recorded.size() + 1);
        EXPECT_EQ(all[0].keyPath, L"HKEY_CURRENT_USER\\before");
        for (size_t i = 0; i < recorded.size(); ++i) ASSERT_EQ(all[i + 1].keyPath, recorded[i]) << i;
        // One group record while the file took anything, and nothing more than one.
        EXPECT_EQ(groups, failAt == 1 || failAt == 2 || failAt == 3 ? 0u : 1u);
        if (failAt == 0) {
            // With no failure the journal holds the earlier record and the single group record.
            EXPECT_EQ(j.Actions().size(), 2u);
        }
    }
    // No group file is left behind without its record.
    size_t files = 0;
    WIN32_FIND_DATAW fd;
    HANDLE find = ::FindFirstFileW((folder / L"2*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do ++files;
        while (::FindNextFileW(find, &fd));
        ::FindClose(find);
    }
    EXPECT_EQ(files, 4u);  // the groups of the cases 0, 5, 6 and 7
}

// The folder does not exist, so no group file can be made there. An empty group still closes with
// 0, since no member was lost.
TEST_F(JournalTest, ImportWithoutAGroupFileKeepsItsRecordsAndSaysSo) {
    const std::wstring reg = folder / L"in.reg";
    std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n[" + scratch.Path() +
                        L"\\imported]\r\n\"v\"=dword:00000001\r\n";
    test::WriteTextFile(reg, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    journal.SetFolder(folder / L"missing");  // the group file cannot be made there
    journal.BeginGroup(L"nothing");
    EXPECT_EQ(journal.EndGroup(), 0u);  // with no member, nothing was lost
    // The import still changes the registry. It reports a nonzero code because the group file
    // failed, but its create is kept as a plain record that one undo takes back.
    reg::ImportResult result = reg::ImportRegFile(&journal, reg);
    EXPECT_NE(result.code, 0u);
    EXPECT_EQ(result.keys, 1u);
    ASSERT_EQ(journal.Actions().size(), 1u);
    EXPECT_EQ(journal.Actions()[0].kind, journal::kKindCreate);
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\imported"));

    // The same for a registry script.
    const std::wstring rxp = folder / L"in.rxp";
    const uint8_t one[4] = {1, 0, 0, 0};
    test::WriteTextFile(rxp, codec::Utf16Bytes(codec::KeyLine(scratch.Path() + L"\\scripted") +
                                                 codec::ValueLine(L"v", REG_DWORD, one, 4)));
    result = reg::ImportScript(&journal, rxp, L"");
    EXPECT_NE(result.code, 0u);
    EXPECT_EQ(result.values, 1u);
    ASSERT_EQ(journal.Actions().size(), 1u);  // the key made: its undo takes the value with it
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\scripted"));
}

// Bytes of a .reg file (UTF-16 with its mark) of these lines.
std::string RegFileBytes(const std::wstring& lines) {
    // A .reg file's bytes: the byte-order mark and header, then the lines. The wide characters'
    // memory is taken as is, which is UTF-16LE on Windows, where wchar_t is 2 bytes.
    const std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n" + lines;
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Counts the files matching the pattern. It returns 0 when FindFirstFileW finds none.
size_t FilesNamed(const std::wstring& pattern) {
    size_t files = 0;
    WIN32_FIND_DATAW fd;
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do ++files;
    while (::FindNextFileW(find, &fd));
    ::FindClose(find);
    return files;
}

// The keeper is the callback the journal calls to save itself. Here it always fails, so both
// imports stop before writing anything and report ERROR_DISK_FULL.
TEST_F(JournalTest, NothingIsImportedUnlessItsRecordIsOnTheDisk) {
    // The journal cannot be saved as the import's group begins: nothing is written.
    journal.SetKeeper([] { return DWORD(ERROR_DISK_FULL); });
    const std::wstring reg = folder / L"in.reg", rxp = folder / L"in.rxp";
    test::WriteTextFile(reg, RegFileBytes(L"[" + scratch.Path() + L"\\imported]\r\n\"v\"=dword:00000001\r\n"));
    const uint8_t one[4] = {1, 0, 0, 0};
    test::WriteTextFile(rxp, codec::Utf16Bytes(codec::KeyLine(scratch.Path() + L"\\scripted") +
                                                 codec::ValueLine(L"v", REG_DWORD, one, 4)));
    EXPECT_EQ(reg::ImportRegFile(&journal, reg).code, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(reg::ImportScript(&journal, rxp, L"").code, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\imported"));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\scripted"));
    EXPECT_TRUE(journal.Actions().empty());
    // No group is left open and no group file is left, so the failed start leaves no trace.
    EXPECT_FALSE(journal.InGroup());
    EXPECT_EQ(FilesNamed(folder / L"2*"), 0u);  // no group file either

    // Without a group file every member is saved before its change; one that cannot be saved
    // is not made, and the line fails.
    journal.SetFolder(folder / L"missing");
    int saves = 0;
    // Trace: key k already exists, so only the three value lines need a save. a is saved (1) and
    // written, b's save (2) fails so b is not written, and c's save (3) succeeds, which makes 3
    // saves.
    journal.SetKeeper([&] { return ++saves == 2 ? DWORD(ERROR_DISK_FULL) : DWORD(ERROR_SUCCESS); });
    ASSERT_TRUE(test::SetDword(scratch.Handle(), L"k", L"there", 0));
    test::WriteTextFile(reg, RegFileBytes(L"[" + scratch.Path() + L"\\k]\r\n\"a\"=dword:00000001\r\n"
                                          L"\"b\"=dword:00000002\r\n\"c\"=dword:00000003\r\n"));
    const reg::ImportResult result = reg::ImportRegFile(&journal, reg);
    EXPECT_EQ(result.code, static_cast<DWORD>(ERROR_DISK_FULL));
    // The failed line is counted in failedWrites, and the import goes on with the next line
    // instead of stopping.
    EXPECT_EQ(result.failedWrites, 1u);
    EXPECT_EQ(saves, 3);
    DWORD value = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\k", L"a", value));
    EXPECT_FALSE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\k", L"b", value));
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\k", L"c", value));
    ASSERT_EQ(journal.Actions().size(), 2u);
    EXPECT_EQ(journal.Actions()[0].valueName, L"a");
    EXPECT_EQ(journal.Actions()[1].valueName, L"c");

    // A record that failed leaves nothing to take back: the one before it stays.
    saves = 0;
    ASSERT_EQ(journal.BeginGroup(L"by hand"), 0u);
    ASSERT_EQ(journal.RecordAction({.kind = reg::ChangeKind::Create, .keyPath = L"HKEY_CURRENT_USER\\x"}), 0u);
    EXPECT_EQ(journal.RecordAction({.kind = reg::ChangeKind::Create, .keyPath = L"HKEY_CURRENT_USER\\y"}),
              static_cast<DWORD>(ERROR_DISK_FULL));
    // The y record failed and was never added, so Retract has nothing of its to take back. It
    // answers false, and x stays the last record.
    EXPECT_FALSE(journal.Retract());
    EXPECT_EQ(journal.Actions().back().keyPath, L"HKEY_CURRENT_USER\\x");
    journal.EndGroup();
}

// BeginGroup adds the group record at once and saves it (save 1). With no member, EndGroup tries
// to save the journal without that record (save 2).
TEST_F(JournalTest, AnEmptyGroupFileGoesOnlyOnceNoSavedRecordNamesIt) {
    DWORD saveResult = ERROR_DISK_FULL;
    int saves = 0;
    journal.SetKeeper([&] { return ++saves == 1 ? DWORD(ERROR_SUCCESS) : saveResult; });
    ASSERT_EQ(journal.BeginGroup(L"nothing"), 0u);
    ASSERT_EQ(journal.Actions().size(), 1u);
    const std::wstring kept = journal.Actions()[0].snapshotFile;
    // The journal without the record cannot be saved: the record and its file stay, an empty
    // group that undoes nothing.
    EXPECT_EQ(journal.EndGroup(), 0u);
    EXPECT_EQ(saves, 2);
    ASSERT_EQ(journal.Actions().size(), 1u);
    EXPECT_TRUE(test::FileExists(kept));
    // An empty group that stayed can be undone; it undoes nothing and succeeds.
    EXPECT_EQ(journal.UndoAction(0).error, 0u);

    saves = 0;
    saveResult = ERROR_SUCCESS;
    ASSERT_EQ(journal.BeginGroup(L"nothing"), 0u);
    const std::wstring gone = journal.Actions()[0].snapshotFile;
    // This time save 2 succeeds, so the record is dropped and its group file deleted.
    EXPECT_EQ(journal.EndGroup(), 0u);
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(journal.Actions().empty());
    EXPECT_FALSE(test::FileExists(gone));
}

// Key deletions that are refused before anything went.
LONG WINAPI RefusedDelete(HKEY, LPCWSTR) { return ERROR_ACCESS_DENIED; }
// The import's look for a key before it makes it misreads two names: "raced" reads as not there
// (another program makes it in between), "hidden" as denied.
LONG WINAPI MisreadProbe(HKEY parent, LPCWSTR sub, DWORD options, REGSAM access, PHKEY out) {
    // A null subkey is read as an empty name.
    const std::wstring name = sub ? sub : L"";
    // Only opens asking for exactly KEY_READ are misread, so the import's look at a key before
    // making it sees the misread while its writes reach the real key.
    if (access == KEY_READ && name == L"raced") return ERROR_FILE_NOT_FOUND;
    if (access == KEY_READ && name == L"hidden") return ERROR_ACCESS_DENIED;
    return ::RegOpenKeyExW(parent, sub, options, access, out);
}

// The group file takes the member and then fails on the smaller count. The refused delete's record
// cannot be taken out of the group, so it stays with its snapshot.
TEST_F(JournalTest, ARecordThatCannotBeTakenBackKeepsWhatItNames) {
    // The group file takes the member, then refuses the smaller count that would take it back
    // (writes: 1 the count, 2-3 the member and its count, 4 the smaller count).
    ASSERT_TRUE(test::SetDword(scratch.Handle(), L"kept", L"v", 1));
    journal::FileApi files;
    files.WriteFile = &FullDiskWrite;
    // The counter restarts and failAt 4 is kept, so the same write fails again in the import
    // below.
    g_writeCalls = 0;
    g_failAt = 4;
    {
        journal::ScopedFileApi fileSeam(files);
        reg::Api api;
        api.DeleteKey = &RefusedDelete;
        reg::ScopedApi seam(api);
        ASSERT_EQ(journal.BeginGroup(L"Delete"), 0u);
        EXPECT_EQ(reg::DeleteKey(&journal, scratch.Path() + L"\\kept", true), ERROR_ACCESS_DENIED);
        // EndGroup reports 0 because no member was lost. The member that could not be taken back
        // is still in the file.
        EXPECT_EQ(journal.EndGroup(), 0u);
    }
    ASSERT_EQ(journal.Actions().size(), 1u);
    std::vector<journal::CLogAction> members;
    ASSERT_TRUE(journal::DecodeActions(test::ReadTextFile(journal.Actions()[0].snapshotFile), members));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_TRUE(test::FileExists(members[0].snapshotFile));
    // Undoing that member restores the snapshot over the key that was never deleted, so the value
    // stays 1.
    ASSERT_EQ(journal.UndoAction(0).error, 0u);  // puts back what is there
    DWORD value = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\kept", L"v", value));
    EXPECT_EQ(value, 1u);

    // A key the import recorded as its own but found there already, whose record cannot be
    // taken back: undoing the import would remove it, so the import writes nothing into it.
    ASSERT_TRUE(test::SetDword(scratch.Handle(), L"raced", L"own", 1));
    const uint8_t two[4] = {2, 0, 0, 0};
    const std::wstring script = folder / L"raced.rxp";
    test::WriteTextFile(script, codec::Utf16Bytes(codec::KeyLine(scratch.Path() + L"\\raced") +
                                                    codec::ValueLine(L"v", REG_DWORD, two, 4)));
    g_writeCalls = 0;
    {
        journal::ScopedFileApi fileSeam(files);
        reg::Api api;
        api.OpenKeyEx = &MisreadProbe;
        reg::ScopedApi seam(api);
        // The key raced already exists, but the probe reads it as missing. The import records a
        // create that it cannot take back, and then writes nothing into the key, counting one
        // failed write.
        const reg::ImportResult result = reg::ImportScript(&journal, script, L"");
        EXPECT_EQ(result.failedWrites, 1u);
        EXPECT_EQ(result.failedLine, 1u);
    }
    // The value v was never written, so undoing the import's create cannot remove a key that held
    // data of its own.
    EXPECT_FALSE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\raced", L"v", value));
}

// The key hidden is made without a create record because its probe was denied. The value written
// into it gets a record of its own, the only one in the journal, and undoing that record removes
// the value.
TEST_F(JournalTest, ValuesInAKeyTheImportDidNotRecordAreRecordedOneByOne) {
    // "hidden" is made by the import without a record of its own (its look was denied): its
    // value needs one, or undoing the import leaves it.
    const uint8_t two[4] = {2, 0, 0, 0};
    const std::wstring script = folder / L"hidden.rxp";
    test::WriteTextFile(script, codec::Utf16Bytes(codec::KeyLine(scratch.Path() + L"\\hidden") +
                                                    codec::ValueLine(L"v", REG_DWORD, two, 4)));
    {
        reg::Api api;
        api.OpenKeyEx = &MisreadProbe;
        reg::ScopedApi seam(api);
        ASSERT_EQ(reg::ImportScript(&journal, script, L"").code, 0u);
    }
    DWORD value = 0;
    ASSERT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\hidden", L"v", value));
    ASSERT_EQ(journal.Actions().size(), 1u);
    ASSERT_EQ(journal.UndoAction(0).error, 0u);
    EXPECT_FALSE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey() + L"\\hidden", L"v", value));
}

// The group file's writes and flushes, in order.
std::string g_fileCalls;
// Logs each write as 'W' and then writes for real.
BOOL WINAPI LoggedWrite(HANDLE h, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED o) {
    g_fileCalls += 'W';
    return ::WriteFile(h, data, size, written, o);
}
// Logs each flush as 'F' and then flushes for real.
BOOL WINAPI LoggedFlush(HANDLE h) {
    g_fileCalls += 'F';
    return ::FlushFileBuffers(h);
}

TEST_F(JournalTest, AGroupMemberIsOnTheDiskBeforeTheCountThatTakesItIn) {
    journal::FileApi files;
    files.WriteFile = &LoggedWrite;
    files.FlushFileBuffers = &LoggedFlush;
    journal::ScopedFileApi seam(files);
    g_fileCalls.clear();
    ASSERT_EQ(journal.BeginGroup(L"two"), 0u);
    for (const wchar_t* path : {L"HKEY_CURRENT_USER\\a", L"HKEY_CURRENT_USER\\b"})
        ASSERT_EQ(journal.RecordAction({.kind = reg::ChangeKind::Create, .keyPath = path}), 0u);
    // Expected order: the opening count, then for each member its write, a flush and the count
    // that takes it in, then a final flush. A member is on the disk before any count includes it.
    ASSERT_EQ(journal.EndGroup(), 0u);
    // The count, then each member, its flush and the count that takes it in; a flush at the end.
    EXPECT_EQ(g_fileCalls, "W" "WFW" "WFW" "F");
}

// The group holds four members: a key create, a value change, a value delete and another key
// create. Each member keeps its own snapshot where it has one.
TEST_F(JournalTest, GroupUndoneInPartKeepsWhatIsLeft) {
    const std::wstring base = scratch.Path();
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey(), L"changed", REG_DWORD, {1, 0, 0, 0});
    test::SetValue(HKEY_CURRENT_USER, scratch.Subkey(), L"deleted", REG_DWORD, {2, 0, 0, 0});
    journal.BeginGroup(L"Import x.rxp");
    ASSERT_EQ(reg::CreateKey(&journal, base + L"\\g1"), ERROR_SUCCESS);
    ASSERT_EQ(reg::SetValue(&journal, base, L"changed", REG_DWORD, {9, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(reg::DeleteValue(&journal, base, L"deleted", REG_DWORD, true), ERROR_SUCCESS);
    ASSERT_EQ(reg::CreateKey(&journal, base + L"\\g2"), ERROR_SUCCESS);
    ASSERT_EQ(journal.EndGroup(), 0u);
    ASSERT_EQ(journal.Actions().size(), 1u);
    const std::wstring groupFile = journal.Actions()[0].snapshotFile;
    std::vector<journal::CLogAction> members;
    ASSERT_TRUE(journal::DecodeActions(test::ReadTextFile(groupFile), members));
    ASSERT_EQ(members.size(), 4u);

    // The change's snapshot is out of reach: that member cannot be undone.
    const std::wstring snapshot = members[1].snapshotFile, away = folder / L"away";
    ASSERT_TRUE(::MoveFileW(snapshot.c_str(), away.c_str()));
    // The other three members are undone. The result gives the snapshot's ERROR_FILE_NOT_FOUND but
    // kind Group, because part of the group went back.
    journal::UndoResult undone = journal.UndoAction(0);
    EXPECT_EQ(undone.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));  // the snapshot's
    EXPECT_EQ(undone.kind, journal::Undone::Group);  // part of it was undone
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\g1"));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, scratch.Subkey() + L"\\g2"));
    DWORD value = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey(), L"deleted", value));
    EXPECT_FALSE(test::FileExists(members[2].snapshotFile));
    std::vector<journal::CLogAction> left;
    // The group file is rewritten to hold only the member that failed. The record stays, so a
    // later undo can finish it.
    ASSERT_TRUE(journal::DecodeActions(test::ReadTextFile(groupFile), left));
    EXPECT_EQ(left, std::vector<journal::CLogAction>{members[1]});
    ASSERT_EQ(journal.Actions().size(), 1u);

    // Put back in reach, the second undo finishes the group.
    ASSERT_TRUE(::MoveFileW(away.c_str(), snapshot.c_str()));
    // The second undo restores the change from the returned snapshot. It then deletes the group
    // file and that snapshot, and removes the record.
    undone = journal.UndoAction(0);
    ASSERT_EQ(undone.error, 0u);
    EXPECT_EQ(undone.kind, journal::Undone::Group);
    EXPECT_EQ(undone.description, L"Import x.rxp");
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey(), L"changed", value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, scratch.Subkey(), L"deleted", value));
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(journal.Actions().empty());
    EXPECT_FALSE(test::FileExists(groupFile));
    EXPECT_FALSE(test::FileExists(snapshot));
}

TEST_F(JournalTest, UndoOfADeletionThatStoppedHalfWay) {
    // A subtree deletion stopped at a key that denies writing: the snapshot holds the whole
    // subtree, the registry still the guarded key (unchanged) and its parent.
    const std::wstring top = scratch.Subkey() + L"\\top";
    // A subtree with its own value, a subkey that will go, and a guarded subkey that will stay.
    test::SetValue(HKEY_CURRENT_USER, top, L"own", REG_SZ, Wide(std::wstring(L"o\0", 2)));
    test::SetValue(HKEY_CURRENT_USER, top + L"\\gone", L"g", REG_DWORD, {3, 0, 0, 0});
    test::SetValue(HKEY_CURRENT_USER, top + L"\\guarded", L"k", REG_DWORD, {4, 0, 0, 0});
    const std::wstring snapshot = journal::NewSnapshotName(folder.Path());
    // The snapshot is taken of the whole subtree first. Then part of it is deleted by hand, as a
    // deletion that stopped half way would leave it.
    ASSERT_EQ(reg::WriteSnapshot(scratch.Path() + L"\\top", snapshot, nullptr, true, false), 0u);
    ASSERT_EQ(::RegDeleteKeyW(HKEY_CURRENT_USER, (top + L"\\gone").c_str()), ERROR_SUCCESS);
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, top.c_str(), L"own");
    // The record names the snapshot, so undoing it restores the whole subtree over what is left.
    ASSERT_EQ(journal.RecordAction({.kind = reg::ChangeKind::Delete, .keyPath = scratch.Path() + L"\\top",
                                    .secondKeyPath = scratch.Path() + L"\\top", .snapshotFile = snapshot}),
              0u);
    struct Denied {
        // A key is guarded when its path ends in the seven letters "guarded", so a nested path
        // matches too.
        static bool Guarded(LPCWSTR sub) {
            std::wstring s = sub ? sub : L"";
            return s.size() >= 7 && s.compare(s.size() - 7, 7, L"guarded") == 0;
        }
        static LONG WINAPI Create(HKEY parent, LPCWSTR sub, DWORD r, LPWSTR c, DWORD o, REGSAM access,
                                  LPSECURITY_ATTRIBUTES sa, PHKEY out, LPDWORD d) {
            if (Guarded(sub) && (access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
            return ::RegCreateKeyExW(parent, sub, r, c, o, access, sa, out, d);
        }
        static LONG WINAPI Open(HKEY parent, LPCWSTR sub, DWORD options, REGSAM access, PHKEY out) {
            if (Guarded(sub) && (access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
            return ::RegOpenKeyExW(parent, sub, options, access, out);
        }
    };
    reg::Api api;
    api.CreateKeyEx = &Denied::Create;
    api.OpenKeyEx = &Denied::Open;
    {
        reg::ScopedApi seam(api);
        // The undo succeeds although the guarded key cannot be written: its contents already match
        // the snapshot. The removed subkey and value come back, and the guarded value stays 4.
        ASSERT_EQ(journal.UndoAction(0).error, 0u);
    }
    DWORD value = 0;
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, top + L"\\gone", L"g", value));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, top, L"own"));
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, top + L"\\guarded", L"k", value));
    EXPECT_EQ(value, 4u);

    // A guarded key whose value differs from the snapshot cannot be put back: that is a failure.
    ASSERT_EQ(reg::WriteSnapshot(scratch.Path() + L"\\top", snapshot, nullptr, true, false), 0u);
    // The live value is then changed to 5, so restoring would have to write into the guarded key.
    test::SetValue(HKEY_CURRENT_USER, top + L"\\guarded", L"k", REG_DWORD, {5, 0, 0, 0});
    reg::Key key;
    ASSERT_EQ(reg::OpenKeyByPath(scratch.Path() + L"\\top", KEY_ALL_ACCESS, key), ERROR_SUCCESS);
    reg::ScopedApi seam(api);
    // With write access to that key denied, RestoreSnapshot cannot make it match and returns
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(journal::RestoreSnapshot(key.get(), snapshot), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
