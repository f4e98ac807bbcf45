// Key operations that stop part-way: what was lost is recorded or put back, never dropped.
#include "registry/key_ops.h"

#include <gtest/gtest.h>

#include "journal/journal.h"
#include "registry/clipboard.h"
#include "registry/reg_api.h"
#include "test_support.h"

namespace {

int FilesIn(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (::FindNextFileW(find, &fd));
    ::FindClose(find);
    return n;
}

// A key the registry refuses to delete once, as it refuses a loaded hive's root or a key
// whose access changed after the check; every other deletion goes through.
struct RefuseDelete {
    static inline std::wstring name;
    static inline int left = 0;
    static LONG WINAPI Delete(HKEY parent, LPCWSTR sub) {
        if (left > 0 && sub && name == sub) {
            --left;
            return ERROR_ACCESS_DENIED;
        }
        return ::RegDeleteKeyW(parent, sub);
    }
};

class KeyOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.SetFolder(folder.Path());
        api.DeleteKey = &RefuseDelete::Delete;
        // Subkeys are deleted in name order: "a1" goes before "z9" is refused.
        test::SetDword(HKEY_CURRENT_USER, Sub(L"abc\\a1"), L"v", 1);
        test::SetDword(HKEY_CURRENT_USER, Sub(L"abc\\z9\\deep"), L"w", 2);
        test::SetDword(HKEY_CURRENT_USER, Sub(L"abc"), L"own", 3);
    }
    std::wstring Sub(const std::wstring& rest) const { return scratch.Subkey() + L"\\" + rest; }
    std::wstring Path(const std::wstring& rest) const { return scratch.Path() + L"\\" + rest; }
    void Refuse(const std::wstring& name) {
        RefuseDelete::name = name;
        RefuseDelete::left = 1;
    }
    void ExpectWhole() {
        DWORD v = 0;
        EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, Sub(L"abc\\a1"), L"v", v));
        EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, Sub(L"abc\\z9\\deep"), L"w", v));
        EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, Sub(L"abc"), L"own", v));
    }

    test::ScratchKey scratch{L"keyops"};
    test::TempFolder folder;
    journal::Journal journal;
    reg::Api api;
};

TEST_F(KeyOpsTest, DeleteStoppedPartWayIsRecordedAndUndone) {
    // The key itself refused (a loaded hive's root), or a key below it.
    for (const wchar_t* refused : {L"abc", L"z9"}) {
        SCOPED_TRACE(refused);
        {
            reg::ScopedApi seam(api);
            Refuse(refused);
            EXPECT_EQ(reg::DeleteKey(&journal, Path(L"abc"), true), ERROR_ACCESS_DENIED);
        }
        EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, Sub(L"abc\\a1")));  // went before the refusal
        ASSERT_EQ(journal.Actions().size(), 1u);
        const journal::CLogAction action = journal.Actions()[0];
        EXPECT_EQ(action.kind, journal::kKindDelete);
        EXPECT_TRUE(test::FileExists(action.snapshotFile));
        ASSERT_EQ(journal.UndoAction(0).error, 0u);
        ExpectWhole();
        EXPECT_FALSE(test::FileExists(action.snapshotFile));
    }
    // Refused before anything went: nothing to record, no snapshot left.
    {
        reg::ScopedApi seam(api);
        Refuse(L"a1");
        EXPECT_EQ(reg::DeleteKey(&journal, Path(L"abc"), true), ERROR_ACCESS_DENIED);
    }
    EXPECT_TRUE(journal.Actions().empty());
    EXPECT_EQ(FilesIn(folder.Path()), 0);
    ExpectWhole();
}

TEST_F(KeyOpsTest, RenameStoppedPartWayPutsTheOldKeyBack) {
    // Only the letter case changes (through a temporary copy), and a move to a new name.
    for (const wchar_t* to : {L"ABC", L"moved"}) {
        SCOPED_TRACE(to);
        {
            reg::ScopedApi seam(api);
            Refuse(L"z9");
            EXPECT_EQ(reg::RenameKey(&journal, Path(to), Path(L"abc"), true), ERROR_ACCESS_DENIED);
        }
        ExpectWhole();
        EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, Sub(L"tempkey")));
        EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, Sub(L"moved")));
        EXPECT_TRUE(journal.Actions().empty());
    }
}

TEST(TemporaryCopy, StaysWhileItHoldsTheOnlyData) {
    // The second copy fails: the key "locked" cannot be made in its new place.
    test::ScratchKey scratch(L"temporary");
    const std::wstring base = scratch.Subkey();
    test::SetDword(HKEY_CURRENT_USER, base + L"\\locked\\kid", L"k", 7);
    reg::Api api;
    api.CreateKeyEx = test::CreateKeyDenyingLocked;
    DWORD k = 0;
    {
        // Pasted into its own subtree, the source stays whole: the temporary copy goes.
        reg::ScopedApi seam(api);
        reg::Paste paste(nullptr, nullptr);
        EXPECT_EQ(paste.PasteKey(scratch.Path() + L"\\locked", scratch.Path() + L"\\locked\\kid", false, false),
                  ERROR_ACCESS_DENIED);
    }
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, base + L"\\locked\\kid", L"k", k));
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, base + L"\\tempkey"));
    {
        // Renamed in letter case only, the old spelling is gone by then: the copy keeps the data.
        reg::ScopedApi seam(api);
        EXPECT_EQ(reg::RenameKey(nullptr, scratch.Path() + L"\\LOCKED", scratch.Path() + L"\\locked", false),
                  ERROR_ACCESS_DENIED);
    }
    EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, base + L"\\locked"));
    EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, base + L"\\tempkey\\kid", L"k", k));
    EXPECT_EQ(k, 7u);
}

TEST(KeyNames, OneKeyEach) {
    EXPECT_EQ(reg::CheckKeyName(L"plain name"), ERROR_SUCCESS);
    EXPECT_EQ(reg::CheckKeyName(std::wstring(255, L'k')), ERROR_SUCCESS);
    for (const std::wstring& bad : {std::wstring(), std::wstring(L"a\\b"), std::wstring(L"\\"),
                                    std::wstring(256, L'k')})
        EXPECT_EQ(reg::CheckKeyName(bad), ERROR_INVALID_NAME) << bad.size();
}

}  // namespace
