// Moving the data folder and forgetting by age, over real files.
#include "journal/data_folder.h"

#include <gtest/gtest.h>

#include <ctime>

#include "framework/handles.h"
#include "test_support.h"

namespace {

using journal::CLogAction;

CLogAction WithFile(const std::wstring& file, uint32_t kind = journal::kKindDelete) {
    CLogAction a;
    a.kind = kind;
    a.object = journal::kObjectValue;
    a.valueType = REG_SZ;
    a.snapshotFile = file;
    a.keyPath = a.secondKeyPath = L"HKEY_CURRENT_USER\\x";
    return a;
}

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CreateDirectoryW(from().c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW(to().c_str(), nullptr));
        // A snapshot, a group whose member has its own snapshot, a backup, and a snapshot that
        // lies elsewhere (it stays where it is).
        ASSERT_TRUE(test::WriteTextFile(from() + L"\\s1", "one"));
        ASSERT_TRUE(test::WriteTextFile(from() + L"\\m1", "member"));
        ASSERT_TRUE(test::WriteTextFile(from() + L"\\b1", "backup"));
        ASSERT_TRUE(test::WriteTextFile(root / L"outside", "elsewhere"));
        ASSERT_TRUE(test::WriteTextFile(from() + L"\\g1", journal::EncodeActions({WithFile(from() + L"\\m1")})));
        lists.actions = {WithFile(from() + L"\\s1"), WithFile(from() + L"\\g1", journal::kKindGroup),
                         WithFile(root / L"outside")};
        journal::CLogBackup backup;
        backup.backupFile = from() + L"\\b1";
        lists.backups = {backup};
        ASSERT_EQ(journal::SaveJournal(from() + L"\\uv_index", lists), 0u);
    }
    std::wstring from() const { return root / L"old"; }
    std::wstring to() const { return root / L"new"; }

    test::TempFolder root;
    journal::JournalLists lists;
};

// An open handle that refuses deletion, as another program may hold a file.
fw::File HoldOpen(const std::wstring& file) {
    return fw::File(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

const wchar_t* const kNames[] = {L"s1", L"g1", L"m1", L"b1", L"uv_index"};

TEST_F(DataFolderTest, EveryNamedFileFollowsAndTheOldOnesGoOnlyAtCommit) {
    journal::DataFolderMove move(from(), to() + L"\\");
    ASSERT_EQ(move.Copy(lists), 0u);
    const journal::JournalLists& moved = move.Moved();
    EXPECT_EQ(moved.actions[0].snapshotFile, to() + L"\\s1");
    EXPECT_EQ(moved.actions[1].snapshotFile, to() + L"\\g1");
    EXPECT_EQ(moved.actions[2].snapshotFile, root / L"outside");
    EXPECT_EQ(moved.backups[0].backupFile, to() + L"\\b1");
    // Until the caller has stored the new folder, the old one is whole.
    for (const wchar_t* name : kNames) {
        EXPECT_TRUE(test::FileExists(to() + L"\\" + name)) << name;
        EXPECT_TRUE(test::FileExists(from() + L"\\" + name)) << name;
    }
    // The group's member is named by its new place inside the new group file; the old group
    // file still names the old place.
    std::vector<CLogAction> members;
    ASSERT_TRUE(journal::DecodeActions(test::ReadTextFile(to() + L"\\g1"), members));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].snapshotFile, to() + L"\\m1");
    std::vector<CLogAction> oldMembers;
    ASSERT_TRUE(journal::DecodeActions(test::ReadTextFile(from() + L"\\g1"), oldMembers));
    ASSERT_EQ(oldMembers.size(), 1u);
    EXPECT_EQ(oldMembers[0].snapshotFile, from() + L"\\m1");
    // The journal in the new folder holds the new paths.
    journal::JournalLists stored;
    ASSERT_EQ(journal::LoadJournal(to() + L"\\uv_index", stored, nullptr), 0u);
    EXPECT_EQ(stored.actions, moved.actions);
    EXPECT_EQ(stored.backups, moved.backups);

    EXPECT_TRUE(move.Commit().empty());
    for (const wchar_t* name : kNames) {
        EXPECT_TRUE(test::FileExists(to() + L"\\" + name)) << name;
        EXPECT_FALSE(test::FileExists(from() + L"\\" + name)) << name;
    }
    EXPECT_EQ(test::ReadTextFile(to() + L"\\s1"), "one");
    EXPECT_EQ(test::ReadTextFile(to() + L"\\m1"), "member");
    EXPECT_TRUE(test::FileExists(root / L"outside"));
}

TEST_F(DataFolderTest, AFailedCopyIsAbandonedAndTheOldFolderIsUntouched) {
    // The backup's name is taken in the new folder: it is copied last, after the others.
    ASSERT_TRUE(test::WriteTextFile(to() + L"\\b1", "someone else's"));
    const journal::JournalLists before = lists;
    journal::DataFolderMove move(from(), to());
    EXPECT_EQ(move.Copy(lists), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // The name that is taken, where it is taken.
    EXPECT_EQ(move.FailedFile(), to() + L"\\b1");
    EXPECT_TRUE(move.Abandon().empty());
    EXPECT_EQ(lists.actions, before.actions);
    EXPECT_EQ(lists.backups, before.backups);
    for (const wchar_t* name : kNames) EXPECT_TRUE(test::FileExists(from() + L"\\" + name)) << name;
    for (const wchar_t* name : {L"s1", L"g1", L"m1", L"uv_index"})
        EXPECT_FALSE(test::FileExists(to() + L"\\" + name)) << name;
    EXPECT_EQ(test::ReadTextFile(to() + L"\\b1"), "someone else's");
}

TEST_F(DataFolderTest, FilesThatCannotBeRemovedAreNamedAndNothingIsLost) {
    // Abandoned with the member's copy held open: that copy is named, the old folder is whole.
    {
        journal::DataFolderMove move(from(), to());
        ASSERT_EQ(move.Copy(lists), 0u);
        fw::File held = HoldOpen(to() + L"\\m1");
        ASSERT_TRUE(held);
        const std::vector<journal::FileLeft> left = move.Abandon();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].file, to() + L"\\m1");
        EXPECT_NE(left[0].error, 0u);
        for (const wchar_t* name : kNames) EXPECT_TRUE(test::FileExists(from() + L"\\" + name)) << name;
        EXPECT_FALSE(test::FileExists(to() + L"\\uv_index"));
    }
    ASSERT_TRUE(::DeleteFileW((to() + L"\\m1").c_str()));
    // Committed with an old snapshot held open: it is named; the new folder is whole.
    journal::DataFolderMove move(from(), to());
    ASSERT_EQ(move.Copy(lists), 0u);
    fw::File held = HoldOpen(from() + L"\\s1");
    ASSERT_TRUE(held);
    const std::vector<journal::FileLeft> left = move.Commit();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].file, from() + L"\\s1");
    held.reset();
    for (const wchar_t* name : kNames) EXPECT_TRUE(test::FileExists(to() + L"\\" + name)) << name;
    EXPECT_EQ(test::ReadTextFile(to() + L"\\s1"), "one");
}

TEST_F(DataFolderTest, AnOldJournalThatStaysKeepsEveryFileItNames) {
    journal::DataFolderMove move(from(), to());
    ASSERT_EQ(move.Copy(lists), 0u);
    fw::File held = HoldOpen(from() + L"\\uv_index");
    ASSERT_TRUE(held);
    const std::vector<journal::FileLeft> left = move.Commit();
    held.reset();
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left[0].file, from() + L"\\uv_index");
    EXPECT_NE(left[0].error, 0u);
    // The old journal still reads whole: nothing it names went.
    for (const wchar_t* name : kNames) EXPECT_TRUE(test::FileExists(from() + L"\\" + name)) << name;
    EXPECT_EQ(left.size(), 5u);
    for (size_t i = 1; i < left.size(); ++i) EXPECT_EQ(left[i].error, 0u) << left[i].file;
}

// Seams for the copies: another volume (no links), a link that finds the name taken by a file
// another program put there just now, a full disk.
BOOL WINAPI NoLink(LPCWSTR, LPCWSTR, LPSECURITY_ATTRIBUTES) {
    ::SetLastError(ERROR_NOT_SAME_DEVICE);
    return FALSE;
}
BOOL WINAPI NameTakenMeanwhile(LPCWSTR target, LPCWSTR, LPSECURITY_ATTRIBUTES) {
    test::WriteTextFile(target, "someone else's");
    ::SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
}
BOOL WINAPI DiskFull(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    ::SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(DataFolderTest, AFailedCopyRemovesOnlyWhatTheMoveMade) {
    struct Case {
        const char* name;
        journal::FileApi calls;
        DWORD error;
        bool othersFile;  // the first target then holds another program's file
    };
    journal::FileApi taken, full;
    taken.CreateHardLinkW = NameTakenMeanwhile;
    full.CreateHardLinkW = NoLink;
    full.WriteFile = DiskFull;
    for (const Case& c : {Case{"taken", taken, ERROR_FILE_EXISTS, true}, Case{"disk full", full, ERROR_DISK_FULL, false}}) {
        journal::DataFolderMove move(from(), to());
        {
            journal::ScopedFileApi seam(c.calls);
            EXPECT_EQ(move.Copy(lists), c.error) << c.name;
        }
        EXPECT_EQ(move.FailedFile(), to() + L"\\s1") << c.name;
        EXPECT_TRUE(move.Abandon().empty()) << c.name;
        if (c.othersFile) {
            EXPECT_EQ(test::ReadTextFile(to() + L"\\s1"), "someone else's") << c.name;
            ASSERT_TRUE(::DeleteFileW((to() + L"\\s1").c_str()));
        }
        // No partial copy stays behind, and the old folder is whole.
        for (const wchar_t* name : kNames) {
            EXPECT_FALSE(test::FileExists(to() + L"\\" + name)) << c.name << " " << name;
            EXPECT_TRUE(test::FileExists(from() + L"\\" + name)) << c.name << " " << name;
        }
    }
}

TEST_F(DataFolderTest, AReadOnlySnapshotIsCopiedAsAnOrdinaryFile) {
    ASSERT_TRUE(::SetFileAttributesW((from() + L"\\s1").c_str(), FILE_ATTRIBUTE_READONLY));
    journal::FileApi noLinks;
    noLinks.CreateHardLinkW = NoLink;
    journal::DataFolderMove move(from(), to());
    {
        journal::ScopedFileApi seam(noLinks);
        ASSERT_EQ(move.Copy(lists), 0u) << move.FailedFile();
    }
    EXPECT_EQ(test::ReadTextFile(to() + L"\\s1"), "one");
    // The copy is the journal's own: an undo may remove it.
    const DWORD attributes = ::GetFileAttributesW((to() + L"\\s1").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(move.Commit().empty());
    EXPECT_FALSE(test::FileExists(from() + L"\\s1"));
}

TEST_F(DataFolderTest, AFolderHoldingAJournalIsRefused) {
    ASSERT_TRUE(test::WriteTextFile(to() + L"\\uv_index", "another journal"));
    journal::DataFolderMove move(from(), to());
    EXPECT_EQ(move.Copy(lists), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(move.FailedFile(), to() + L"\\uv_index");
    EXPECT_TRUE(move.Abandon().empty());
    EXPECT_EQ(test::ReadTextFile(to() + L"\\uv_index"), "another journal");
    EXPECT_TRUE(test::FileExists(from() + L"\\s1"));
    EXPECT_FALSE(test::FileExists(to() + L"\\s1"));
}

TEST_F(DataFolderTest, PrepareMakesMissingLevelsAndRefusesWhatCannotBeAFolder) {
    journal::PreparedFolder prepared;
    EXPECT_EQ(journal::PrepareDataFolder(root / L"a\\b\\c", &prepared), 0u);
    EXPECT_TRUE(test::FolderExists(root / L"a\\b\\c"));
    EXPECT_EQ(prepared.created, (std::vector<std::wstring>{root / L"a", root / L"a\\b", root / L"a\\b\\c"}));
    EXPECT_TRUE(prepared.left.empty());
    // The trial file is gone again.
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((root / L"a\\b\\c\\*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
    // Not taken after all: the levels made go; a level that holds a file stays, and so do
    // the levels above it.
    ASSERT_TRUE(test::WriteTextFile(root / L"a\\b\\kept", "x"));
    const std::vector<journal::FileLeft> left = journal::RemoveCreatedFolders(prepared.created);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].file, root / L"a\\b");
    EXPECT_FALSE(test::FolderExists(root / L"a\\b\\c"));
    ASSERT_TRUE(::DeleteFileW((root / L"a\\b\\kept").c_str()));
    EXPECT_TRUE(journal::RemoveCreatedFolders(prepared.created).empty());
    EXPECT_FALSE(test::FolderExists(root / L"a"));
    EXPECT_EQ(journal::PrepareDataFolder(L"relative\\folder"), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    EXPECT_EQ(journal::PrepareDataFolder(L"C:folder"), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    EXPECT_EQ(journal::PrepareDataFolder(root / L"a?b"), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    EXPECT_EQ(journal::PrepareDataFolder(root / std::wstring(300, L'x')), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    // A file where the folder would be.
    EXPECT_NE(journal::PrepareDataFolder(root / L"outside"), 0u);
}

TEST(DataFolderProbe, ABareDriveIsItsRoot) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* probed;
    };
    for (const Case& c : {Case{L"D:", L"D:\\"}, Case{L"d:", L"d:\\"}, Case{L"D:\\", L"D:\\"},
                          Case{L"D:\\data", L"D:\\data"}, Case{L"\\\\server\\share", L"\\\\server\\share"}})
        EXPECT_EQ(journal::FolderToProbe(c.folder), c.probed) << c.folder;

    // "C:" alone names C:'s current directory; here that lies in a folder that is gone. The
    // drive's root is what the user chose, and it takes files.
    test::TempFolder folder;
    const std::wstring drive = folder.Path().substr(0, 2);
    const std::wstring gone = folder / L"gone";
    wchar_t before[MAX_PATH] = {};
    const std::wstring variable = L"=" + drive;
    const DWORD had = ::GetEnvironmentVariableW(variable.c_str(), before, MAX_PATH);
    ASSERT_TRUE(::SetEnvironmentVariableW(variable.c_str(), gone.c_str()));
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW(drive.c_str(), MAX_PATH, full, nullptr);
    const DWORD rc = journal::PrepareDataFolder(drive);
    ::SetEnvironmentVariableW(variable.c_str(), had ? before : nullptr);
    ASSERT_EQ(std::wstring(full), gone + L"\\") << "the drive's current directory is not where the test put it";
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(journal::PrepareDataFolder(drive + L"\\"), 0u);
}

TEST(ForgetByAge, OnlyOlderRecordsGoWithTheirFiles) {
    test::TempFolder folder;
    journal::Journal j;
    j.SetFolder(folder.Path());
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (int days : {40, 2, 31, 0}) {
        const std::wstring file = folder / (L"snap" + std::to_wstring(days));
        ASSERT_TRUE(test::WriteTextFile(file, "x"));
        CLogAction a = WithFile(file);
        a.time = now - days * 86400;
        j.Actions().push_back(a);
    }
    CLogAction timeless = WithFile(L"");
    timeless.time = 0;
    j.Actions().push_back(timeless);
    EXPECT_EQ(journal::ForgetActionsBefore(j, now - 30 * 86400), 2u);
    ASSERT_EQ(j.Actions().size(), 3u);
    EXPECT_EQ(j.Actions()[0].snapshotFile, folder / L"snap2");
    EXPECT_EQ(j.Actions()[1].snapshotFile, folder / L"snap0");
    EXPECT_EQ(j.Actions()[2].time, 0);
    EXPECT_FALSE(test::FileExists(folder / L"snap40"));
    EXPECT_FALSE(test::FileExists(folder / L"snap31"));
    EXPECT_TRUE(test::FileExists(folder / L"snap2"));
}

}  // namespace
