// The backup job, the packing of a folder, putting the file in place, and unpacking for a
// restore: against scratch keys standing for the machine's roots.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codec/backup_format.h"
#include "maintenance/hive_jobs.h"
#include "maintenance_support.h"
#include "registry/reg_api.h"
#include "test_support.h"

namespace maintenance_test {

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace maintenance_test

namespace {

using maintenance_test::FilesIn;
using maintenance_test::ScratchHives;
using maintenance_test::Wide;

std::vector<std::wstring> Names(const std::vector<maintenance::HiveOutcome>& hives) {
    std::vector<std::wstring> names;
    for (const auto& h : hives) names.push_back(h.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsTimeName(const std::wstring& name) {
    return name.size() == 17 && name.find_first_not_of(L"0123456789") == std::wstring::npos;
}

std::vector<std::wstring> BackupFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const std::wstring& n : FilesIn(folder))
        if (IsTimeName(n)) names.push_back(n);
    return names;
}

// What a plain RegSaveKeyW writes for the key, for comparison.
std::string SavedBytes(HKEY root, const std::wstring& subkey, const std::wstring& file) {
    HKEY key = nullptr;
    EXPECT_EQ(::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << subkey;
    EXPECT_EQ(::RegSaveKeyW(key, file.c_str(), nullptr), ERROR_SUCCESS) << subkey;
    ::RegCloseKey(key);
    return test::ReadTextFile(file);
}

TEST(HiveBackup, RoundTripGivesTheSavedHivesByteForByte) {
    ScratchHives hives;
    test::TempFolder data, reference, staged;
    const std::string defaultUser = SavedBytes(hives.users.Handle(), L".DEFAULT", reference / L"1");
    const std::string user = SavedBytes(hives.users.Handle(), L"S-1-5-21-7", reference / L"2");
    const std::string software = SavedBytes(hives.machine.Handle(), L"SOFTWARE", reference / L"3");

    int steps = 0;
    maintenance::BackupOutcome result =
        maintenance::BackupAllHives(data.Path(), hives.Sources(), [&] { ++steps; });
    ASSERT_EQ(result.error, 0u);
    EXPECT_TRUE(result.Complete());
    EXPECT_EQ(steps, maintenance::CountHiveSteps(hives.Sources()));
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(Names(result.hives), (std::vector<std::wstring>{L"hklm.SOFTWARE", L"hku..DEFAULT", L"hku.S-1-5-21-7"}));
    // In the data folder under a time name; the work folder is gone.
    ASSERT_EQ(BackupFiles(data.Path()).size(), 1u);
    EXPECT_EQ(result.file, data / BackupFiles(data.Path())[0]);
    EXPECT_FALSE(test::FolderExists(data / L"tmp"));

    std::vector<maintenance::PreparedHive> prepared;
    ASSERT_EQ(maintenance::UnpackBackup(result.file, staged.Path(), prepared), 0u);
    EXPECT_EQ(FilesIn(staged.Path()),
              (std::vector<std::wstring>{L"hklm.SOFTWARE", L"hku..DEFAULT", L"hku.S-1-5-21-7"}));
    EXPECT_EQ(test::ReadTextFile(staged / L"hku..DEFAULT"), defaultUser);
    EXPECT_EQ(test::ReadTextFile(staged / L"hku.S-1-5-21-7"), user);
    EXPECT_EQ(test::ReadTextFile(staged / L"hklm.SOFTWARE"), software);
    ASSERT_EQ(prepared.size(), 3u);
    for (const maintenance::PreparedHive& h : prepared) {
        EXPECT_EQ(h.oldFile, h.file + L".bkp");
        if (h.file == staged / L"hku..DEFAULT") {
            // Cut at the first dot: the key .DEFAULT of HKEY_USERS.
            EXPECT_EQ(h.root, HKEY_USERS);
            EXPECT_EQ(h.subkey, L".DEFAULT");
        }
    }
}

LONG WINAPI SaveKeyDenyingUser(HKEY key, LPCWSTR file, const LPSECURITY_ATTRIBUTES sa) {
    if (std::wstring(file).find(L"S-1-5-21-7") != std::wstring::npos) return ERROR_ACCESS_DENIED;
    return ::RegSaveKeyW(key, file, sa);
}

TEST(HiveBackup, AKeyThatCannotBeSavedIsNamedAndLeftOut) {
    ScratchHives hives;
    test::TempFolder data;
    reg::Api api = reg::Calls();
    api.SaveKey = SaveKeyDenyingUser;
    maintenance::BackupOutcome result;
    {
        reg::ScopedApi failing(api);
        result = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
    }
    ASSERT_EQ(result.error, 0u);
    EXPECT_FALSE(result.Complete());
    EXPECT_EQ(result.FirstError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    for (const auto& h : result.hives)
        EXPECT_EQ(h.error, h.name == L"hku.S-1-5-21-7" ? ERROR_ACCESS_DENIED : 0u) << h.name;
    // The count line equals the entries that follow, and the sizes fill the file exactly.
    const std::string bytes = test::ReadTextFile(result.file);
    codec::BackupHeader header;
    ASSERT_EQ(codec::ParseBackupHeader(bytes, bytes.size(), header), codec::BackupHeaderError::None);
    ASSERT_EQ(header.entries.size(), 2u);
    for (const auto& e : header.entries) EXPECT_NE(e.name, L"hku.S-1-5-21-7");
}

TEST(HiveBackup, LeftoversOfAnEarlierJobAreCleared) {
    ScratchHives hives;
    test::TempFolder data;
    ASSERT_TRUE(::CreateDirectoryW((data / L"tmp").c_str(), nullptr));
    ASSERT_TRUE(test::WriteTextFile(data / L"tmp\\hku.stale", "an old hive"));
    ASSERT_TRUE(test::WriteTextFile(data / L"tmp\\backup", "half a backup"));
    ASSERT_TRUE(::SetFileAttributesW((data / L"tmp\\hku.stale").c_str(), FILE_ATTRIBUTE_READONLY));
    maintenance::BackupOutcome result = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
    ASSERT_EQ(result.error, 0u);
    const std::string bytes = test::ReadTextFile(result.file);
    codec::BackupHeader header;
    ASSERT_EQ(codec::ParseBackupHeader(bytes, bytes.size(), header), codec::BackupHeaderError::None);
    EXPECT_EQ(header.entries.size(), 3u);
    for (const auto& e : header.entries) EXPECT_NE(e.name, L"hku.stale");
    EXPECT_FALSE(test::FolderExists(data / L"tmp"));
}

void WINAPI StillClock(LPSYSTEMTIME t) {
    *t = SYSTEMTIME{};
    t->wYear = 2026;
    t->wMonth = 12;
    t->wDay = 31;
    t->wHour = 23;
    t->wMinute = 59;
    t->wSecond = 59;
    t->wMilliseconds = 999;
}

TEST(HiveBackup, TwoBackupsInOneMillisecondGetTwoFiles) {
    ScratchHives hives;
    test::TempFolder data;
    maintenance::SystemApi api = maintenance::SystemCalls();
    api.GetLocalTime = StillClock;
    maintenance::ScopedSystemApi still(api);
    maintenance::BackupOutcome first = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
    maintenance::BackupOutcome second = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
    ASSERT_EQ(first.error, 0u);
    ASSERT_EQ(second.error, 0u);
    // The next free millisecond, into the next year.
    EXPECT_EQ(first.file, data / L"20261231235959999");
    EXPECT_EQ(second.file, data / L"20270101000000000");
    EXPECT_EQ(test::ReadTextFile(first.file), test::ReadTextFile(second.file));
}

BOOL WINAPI MoveRefused(LPCWSTR, LPCWSTR, DWORD) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
// A move that answers success and does nothing.
BOOL WINAPI MoveDoingNothing(LPCWSTR, LPCWSTR, DWORD) { return TRUE; }

TEST(HiveBackup, AFailedMoveGivesAnErrorAndNoPath) {
    ScratchHives hives;
    const struct {
        decltype(&::MoveFileExW) move;
        DWORD error;
    } cases[] = {{MoveRefused, ERROR_ACCESS_DENIED}, {MoveDoingNothing, ERROR_FILE_NOT_FOUND}};
    for (const auto& c : cases) {
        test::TempFolder data;
        maintenance::SystemApi api = maintenance::SystemCalls();
        api.MoveFileEx = c.move;
        maintenance::ScopedSystemApi failing(api);
        maintenance::BackupOutcome result = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.FirstError(), c.error);
        EXPECT_FALSE(result.Complete());
        EXPECT_EQ(result.file, L"");
        EXPECT_TRUE(BackupFiles(data.Path()).empty());
        // No copy of the hives stays behind.
        EXPECT_FALSE(test::FolderExists(data / L"tmp"));
    }
}

LONGLONG g_sizeToReport = 0;
BOOL WINAPI ReportedSize(HANDLE, PLARGE_INTEGER size) {
    size->QuadPart = g_sizeToReport;
    return TRUE;
}

TEST(HivePack, SizesThatDoNotFitOrDoNotHoldAreRefused) {
    test::TempFolder folder;
    ASSERT_TRUE(test::WriteTextFile(folder / L"hku.a", "12345"));
    const struct {
        LONGLONG size;
        DWORD error;
    } cases[] = {
        {0x80000000LL, ERROR_FILE_TOO_LARGE},   // 2 GiB: negative as a signed field
        {0x100000005LL, ERROR_FILE_TOO_LARGE},  // would wrap to 5, the real length
        {0x7FFFFFFFLL, ERROR_HANDLE_EOF},       // fits, but the file is shorter than it says
        {6, ERROR_HANDLE_EOF},
    };
    for (const auto& c : cases) {
        g_sizeToReport = c.size;
        maintenance::SystemApi api = maintenance::SystemCalls();
        api.GetFileSizeEx = ReportedSize;
        maintenance::ScopedSystemApi seam(api);
        const std::wstring target = folder / L"out";
        maintenance::PackOutcome pack = maintenance::PackFolder(folder.Path(), target);
        EXPECT_EQ(pack.error, c.error) << c.size;
        EXPECT_TRUE(pack.entries.empty()) << c.size;
        EXPECT_FALSE(test::FileExists(target)) << c.size;
    }
}

TEST(HivePack, EmptyFolderGivesTheHeaderZero) {
    test::TempFolder folder, out;
    maintenance::PackOutcome pack = maintenance::PackFolder(folder.Path(), out / L"backup");
    ASSERT_EQ(pack.error, 0u);
    EXPECT_EQ(test::ReadTextFile(out / L"backup"), Wide("0\n"));
}

TEST(HivePack, OnlyHiveFilesArePackedAndLockedOnesAreNamed) {
    test::TempFolder folder, out;
    ASSERT_TRUE(test::WriteTextFile(folder / L"hku.a", "aa"));
    ASSERT_TRUE(test::WriteTextFile(folder / L"hklm.b", "b"));
    ASSERT_TRUE(test::WriteTextFile(folder / L"temp", "t"));
    ASSERT_TRUE(test::WriteTextFile(folder / L"notes.txt", "n"));
    HANDLE held = ::CreateFileW((folder / L"hklm.b").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    maintenance::PackOutcome pack = maintenance::PackFolder(folder.Path(), out / L"backup");
    ::CloseHandle(held);
    ASSERT_EQ(pack.error, 0u);
    EXPECT_EQ(pack.entries, (std::vector<codec::BackupEntry>{{L"hku.a", 2}}));
    ASSERT_EQ(pack.skipped.size(), 2u);
    for (const auto& s : pack.skipped)
        EXPECT_EQ(s.error, s.name == L"notes.txt" ? ERROR_INVALID_NAME : ERROR_SHARING_VIOLATION) << s.name;
    EXPECT_EQ(test::ReadTextFile(out / L"backup"), Wide("1\nhku.a\n2\n") + "aa");
}

TEST(HiveUnpack, DamagedFilesAreRefusedWithNothingWritten) {
    test::TempFolder files;
    const std::string escape = test::Utf8(files / L"escaped");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"relative path", Wide("1\n..\\escaped\n1\n") + "x"},
        {"relative path after a prefix", Wide("1\nhku...\\..\\escaped\n1\n") + "x"},
        {"absolute name", Wide("1\n" + escape + "\n1\n") + "x"},
        {"count larger than the entries", Wide("3\nhku.a\n1\nhku.b\n1\n") + "xy"},
        {"size past the end", Wide("2\nhku.a\n1\nhku.b\n9\n") + "xy"},
        {"count not a number", Wide("two\nhku.a\n1\n") + "x"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        const std::wstring backup = files / L"damaged";
        ASSERT_TRUE(test::WriteTextFile(backup, c.bytes));
        test::TempFolder staged;
        ASSERT_TRUE(test::WriteTextFile(staged / L"keep", "k"));
        std::vector<maintenance::PreparedHive> prepared(1);
        EXPECT_EQ(maintenance::UnpackBackup(backup, staged.Path(), prepared), static_cast<DWORD>(ERROR_FILE_CORRUPT))
            << c.what;
        EXPECT_TRUE(prepared.empty()) << c.what;
        EXPECT_EQ(FilesIn(staged.Path()), std::vector<std::wstring>{L"keep"}) << c.what;
        EXPECT_FALSE(test::FileExists(files / L"escaped")) << c.what;
        EXPECT_FALSE(test::FileExists(staged / L"..\\escaped")) << c.what;
    }
    std::vector<maintenance::PreparedHive> prepared;
    EXPECT_EQ(maintenance::UnpackBackup(files / L"missing", files / L"staged", prepared),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(HiveUnpack, ShortReadStopsAndClearsTheFolder) {
    // The file shrinks between the header check and the copy: nothing half-written stays.
    test::TempFolder files, staged;
    // Seen through the seam the file is longer than it is; the header matches that length.
    const std::string header = Wide("2\nhku.a\n2\nhku.b\n30\n");
    ASSERT_TRUE(test::WriteTextFile(files / L"b", header + "aabbb"));
    g_sizeToReport = static_cast<LONGLONG>(header.size() + 32);
    maintenance::SystemApi api = maintenance::SystemCalls();
    api.GetFileSizeEx = ReportedSize;
    maintenance::ScopedSystemApi seam(api);
    std::vector<maintenance::PreparedHive> prepared;
    EXPECT_EQ(maintenance::UnpackBackup(files / L"b", staged.Path(), prepared), static_cast<DWORD>(ERROR_HANDLE_EOF));
    EXPECT_TRUE(prepared.empty());
    EXPECT_TRUE(FilesIn(staged.Path()).empty());
}

TEST(HiveNames, ParseOnlyTheDocumentedForm) {
    HKEY root = nullptr;
    std::wstring subkey;
    ASSERT_TRUE(maintenance::ParseHiveFileName(L"hku..DEFAULT", root, subkey));
    EXPECT_EQ(root, HKEY_USERS);
    EXPECT_EQ(subkey, L".DEFAULT");
    ASSERT_TRUE(maintenance::ParseHiveFileName(L"HKLM.SOFTWARE", root, subkey));
    EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(subkey, L"SOFTWARE");
    ASSERT_TRUE(maintenance::ParseHiveFileName(L"hkcu.Software", root, subkey));
    EXPECT_EQ(root, HKEY_CURRENT_USER);
    for (const wchar_t* bad : {L"hkcr.x", L"hku", L"hku.a\\..\\b", L"C:\\x", L"hklm.."})
        EXPECT_FALSE(maintenance::ParseHiveFileName(bad, root, subkey)) << bad;
    EXPECT_EQ(maintenance::HiveFileName(HKEY_USERS, L".DEFAULT"), L"hku..DEFAULT");
    EXPECT_EQ(maintenance::HiveFileName(HKEY_LOCAL_MACHINE, L"SAM"), L"hklm.SAM");
    EXPECT_EQ(maintenance::DataFolderOf(L"C:\\prog\\backups\\uv_index"), L"C:\\prog\\backups");
}

}  // namespace
