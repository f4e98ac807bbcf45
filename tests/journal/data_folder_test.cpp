// Moving the data folder and forgetting by age, over real files.
#include "journal/data_folder.h"

#include <gtest/gtest.h>

#include <ctime>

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

TEST_F(DataFolderTest, EveryNamedFileFollowsAndTheJournalMoves) {
    ASSERT_EQ(journal::MoveDataFolder(from(), to() + L"\\", lists), 0u);
    EXPECT_EQ(lists.actions[0].snapshotFile, to() + L"\\s1");
    EXPECT_EQ(lists.actions[1].snapshotFile, to() + L"\\g1");
    EXPECT_EQ(lists.actions[2].snapshotFile, root / L"outside");
    EXPECT_EQ(lists.backups[0].backupFile, to() + L"\\b1");
    for (const wchar_t* name : {L"s1", L"g1", L"m1", L"b1", L"uv_index"}) {
        EXPECT_TRUE(test::FileExists(to() + L"\\" + name)) << name;
        EXPECT_FALSE(test::FileExists(from() + L"\\" + name)) << name;
    }
    // The group's member is named by its new place inside the group file.
    std::vector<CLogAction> members;
    ASSERT_TRUE(journal::DecodeActions(test::ReadTextFile(to() + L"\\g1"), members));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].snapshotFile, to() + L"\\m1");
    // The journal in the new folder holds the new paths.
    journal::JournalLists stored;
    ASSERT_EQ(journal::LoadJournal(to() + L"\\uv_index", stored, nullptr), 0u);
    EXPECT_EQ(stored.actions, lists.actions);
    EXPECT_EQ(stored.backups, lists.backups);
}

TEST_F(DataFolderTest, AFailedMovePutsEverythingBack) {
    // The backup's name is taken in the new folder: it is moved last, after the others.
    ASSERT_TRUE(test::WriteTextFile(to() + L"\\b1", "someone else's"));
    const journal::JournalLists before = lists;
    std::wstring failed;
    EXPECT_NE(journal::MoveDataFolder(from(), to(), lists, &failed), 0u);
    EXPECT_EQ(failed, from() + L"\\b1");
    EXPECT_EQ(lists.actions, before.actions);
    EXPECT_EQ(lists.backups, before.backups);
    for (const wchar_t* name : {L"s1", L"g1", L"m1", L"b1", L"uv_index"})
        EXPECT_TRUE(test::FileExists(from() + L"\\" + name)) << name;
    for (const wchar_t* name : {L"s1", L"g1", L"m1", L"uv_index"})
        EXPECT_FALSE(test::FileExists(to() + L"\\" + name)) << name;
    EXPECT_EQ(test::ReadTextFile(to() + L"\\b1"), "someone else's");
}

TEST_F(DataFolderTest, AFolderHoldingAJournalIsRefused) {
    ASSERT_TRUE(test::WriteTextFile(to() + L"\\uv_index", "another journal"));
    const journal::JournalLists before = lists;
    EXPECT_EQ(journal::MoveDataFolder(from(), to(), lists), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(test::ReadTextFile(to() + L"\\uv_index"), "another journal");
    EXPECT_EQ(lists.actions, before.actions);
    EXPECT_TRUE(test::FileExists(from() + L"\\s1"));
}

TEST_F(DataFolderTest, PrepareMakesMissingLevelsAndRefusesWhatCannotBeAFolder) {
    EXPECT_EQ(journal::PrepareDataFolder(root / L"a\\b\\c"), 0u);
    EXPECT_TRUE(test::FolderExists(root / L"a\\b\\c"));
    EXPECT_EQ(journal::PrepareDataFolder(L"relative\\folder"), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    EXPECT_EQ(journal::PrepareDataFolder(L"C:folder"), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    EXPECT_EQ(journal::PrepareDataFolder(root / L"a?b"), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    EXPECT_EQ(journal::PrepareDataFolder(root / std::wstring(300, L'x')), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    // A file where the folder would be.
    EXPECT_NE(journal::PrepareDataFolder(root / L"outside"), 0u);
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
