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

// Lists only the plain files directly inside the folder, sorted, so tests can compare a folder's
// contents with a literal vector. A folder that cannot be listed, such as one already removed,
// gives an empty list rather than a failure.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        // Directories are left out, including "." and "..", so a work folder left behind never
        // shows up here; the tests check those with FolderExists instead.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    // The order FindNextFileW returns is not relied on: sorting makes the result comparable with
    // vectors written in ascending order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace maintenance_test

namespace {

using maintenance_test::FilesIn;
using maintenance_test::ScratchHives;
using maintenance_test::Wide;

// The hives are compared as a sorted set of names, because the order in which BackupAllHives
// reports them is not what these tests check.
std::vector<std::wstring> Names(const std::vector<maintenance::HiveOutcome>& hives) {
    std::vector<std::wstring> names;
    for (const auto& h : hives) names.push_back(h.name);
    std::sort(names.begin(), names.end());
    return names;
}

// A backup's file name is a local time with every field zero-padded: 4 digits of year plus 2 each
// for month, day, hour, minute and second, plus 3 for milliseconds, gives 17; for example
// "20261231235959999".
bool IsTimeName(const std::wstring& name) {
    return name.size() == 17 && name.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// Keeps only the names of time form, so that comparing this list with FilesIn proves nothing else
// is in the folder.
std::vector<std::wstring> BackupFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const std::wstring& n : FilesIn(folder))
        if (IsTimeName(n)) names.push_back(n);
    return names;
}

// What a plain RegSaveKeyW writes for the key, for comparison.
std::string SavedBytes(HKEY root, const std::wstring& subkey, const std::wstring& file) {
    // The EXPECTs record a failure but let the test go on, so the file is read back either way.
    // The caller passes a separate reference folder, so these saves cannot be mistaken for the
    // job's output.
    HKEY key = nullptr;
    EXPECT_EQ(::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << subkey;
    EXPECT_EQ(::RegSaveKeyW(key, file.c_str(), nullptr), ERROR_SUCCESS) << subkey;
    ::RegCloseKey(key);
    return test::ReadTextFile(file);
}

// Saves the scratch hives through the job, unpacks the result and compares every hive with a plain
// save of the same key.
TEST(HiveBackup, RoundTripGivesTheSavedHivesByteForByte) {
    ScratchHives hives;
    test::TempFolder data, reference, staged;
    // The reference bytes are taken before the backup from the same keys, so equal bytes after the
    // unpacking mean neither the job's saves nor the packing and unpacking changed anything.
    const std::string defaultUser = SavedBytes(hives.users.Handle(), L".DEFAULT", reference / L"1");
    const std::string user = SavedBytes(hives.users.Handle(), L"S-1-5-21-7", reference / L"2");
    const std::string software = SavedBytes(hives.machine.Handle(), L"SOFTWARE", reference / L"3");

    // The callback runs once per step of the job; the count has to match what CountHiveSteps
    // predicts for the same sources.
    int steps = 0;
    maintenance::BackupOutcome result =
        maintenance::BackupAllHives(data.Path(), hives.Sources(), [&] { ++steps; });
    ASSERT_EQ(result.error, 0u);
    EXPECT_TRUE(result.Complete());
    EXPECT_EQ(steps, maintenance::CountHiveSteps(hives.Sources()));
    // With these scratch hives the prediction is 5, more than the three hives saved, so steps are
    // not one per hive.
    EXPECT_EQ(steps, 5);
    // A hive's name is its root's prefix, a dot, then the subkey; the key .DEFAULT under the users
    // root therefore becomes "hku..DEFAULT", with two dots.
    EXPECT_EQ(Names(result.hives), (std::vector<std::wstring>{L"hklm.SOFTWARE", L"hku..DEFAULT", L"hku.S-1-5-21-7"}));
    // In the data folder under a time name; the work folder and its lock are gone.
    EXPECT_EQ(FilesIn(data.Path()), BackupFiles(data.Path()));
    // Exactly one backup file, so the single element below is the job's.
    ASSERT_EQ(BackupFiles(data.Path()).size(), 1u);
    EXPECT_EQ(result.file, data / BackupFiles(data.Path())[0]);
    // After a successful run the job's own work folder must be gone as well as its lock.
    EXPECT_FALSE(test::FolderExists(maintenance::WorkFolderOf(data.Path())));

    std::vector<maintenance::PreparedHive> prepared;
    // Unpacking writes each entry as a file named after it in the staging folder and describes
    // each one in prepared.
    ASSERT_EQ(maintenance::UnpackBackup(result.file, staged.Path(), prepared), 0u);
    EXPECT_EQ(FilesIn(staged.Path()),
              (std::vector<std::wstring>{L"hklm.SOFTWARE", L"hku..DEFAULT", L"hku.S-1-5-21-7"}));
    EXPECT_EQ(test::ReadTextFile(staged / L"hku..DEFAULT"), defaultUser);
    EXPECT_EQ(test::ReadTextFile(staged / L"hku.S-1-5-21-7"), user);
    EXPECT_EQ(test::ReadTextFile(staged / L"hklm.SOFTWARE"), software);
    ASSERT_EQ(prepared.size(), 3u);
    for (const maintenance::PreparedHive& h : prepared) {
        // Each prepared hive's old file is its file name with ".bkp" added, the name later handed
        // over for the key's previous file.
        EXPECT_EQ(h.oldFile, h.file + L".bkp");
        // ParseHiveFileName splits at the first dot only, so the dot that begins ".DEFAULT" stays
        // in the subkey.
        if (h.file == staged / L"hku..DEFAULT") {
            // Cut at the first dot: the key .DEFAULT of HKEY_USERS.
            EXPECT_EQ(h.root, HKEY_USERS);
            EXPECT_EQ(h.subkey, L".DEFAULT");
        }
    }
}

// Replaces the registry API's save: any target whose name contains "S-1-5-21-7" is refused with
// ERROR_ACCESS_DENIED, and every other save goes through to RegSaveKeyW.
LONG WINAPI SaveKeyDenyingUser(HKEY key, LPCWSTR file, const LPSECURITY_ATTRIBUTES sa) {
    if (std::wstring(file).find(L"S-1-5-21-7") != std::wstring::npos) return ERROR_ACCESS_DENIED;
    return ::RegSaveKeyW(key, file, sa);
}

// One refused hive does not fail the job: it is named with its error and left out of the file, and
// the others are still packed.
TEST(HiveBackup, AKeyThatCannotBeSavedIsNamedAndLeftOut) {
    ScratchHives hives;
    test::TempFolder data;
    reg::Api api = reg::Calls();
    api.SaveKey = SaveKeyDenyingUser;
    maintenance::BackupOutcome result;
    {
        // The braces limit the ScopedApi's lifetime, so only BackupAllHives runs with the replaced
        // save; the checks below run after it.
        reg::ScopedApi failing(api);
        result = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
    }
    // The job's own error stays 0, yet Complete is false and FirstError carries the refused save's
    // code.
    ASSERT_EQ(result.error, 0u);
    EXPECT_FALSE(result.Complete());
    EXPECT_EQ(result.FirstError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    for (const auto& h : result.hives)
        EXPECT_EQ(h.error, h.name == L"hku.S-1-5-21-7" ? ERROR_ACCESS_DENIED : 0u) << h.name;
    // The count line equals the entries that follow, and the sizes fill the file exactly.
    const std::string bytes = test::ReadTextFile(result.file);
    // Parsing succeeds only when the count line matches the entries that follow and their sizes
    // add up to the rest of the file.
    codec::BackupHeader header;
    ASSERT_EQ(codec::ParseBackupHeader(bytes, bytes.size(), header), codec::BackupHeaderError::None);
    // Three hives minus the refused one.
    ASSERT_EQ(header.entries.size(), 2u);
    for (const auto& e : header.entries) EXPECT_NE(e.name, L"hku.S-1-5-21-7");
}

// The job clears the work folders of ended jobs before its own work, but never the folder of a job
// whose lock is still held.
TEST(HiveBackup, LeftoversOfEndedJobsAreClearedAndARunningJobsFolderIsNot) {
    ScratchHives hives;
    test::TempFolder data;
    // Ended jobs: the folder of an earlier build, one whose lock is gone, one whose lock stayed
    // behind; and this process's own name, left by an ended process of the same id.
    const std::wstring ownName = maintenance::WorkFolderOf(data.Path()).substr(data.Path().size() + 1);
    // Each leftover folder holds a stale hive file and a half-written backup, so clearing has to
    // remove files as well as the folder.
    for (const std::wstring& ended : {std::wstring(L"tmp"), std::wstring(L"tmp.4001"), std::wstring(L"tmp.4002"),
                                      ownName.substr(0, ownName.size() - 1)}) {
        ASSERT_TRUE(::CreateDirectoryW((data / ended).c_str(), nullptr)) << test::Utf8(ended);
        ASSERT_TRUE(test::WriteTextFile(data / (ended + L"\\hku.stale"), "an old hive"));
        ASSERT_TRUE(test::WriteTextFile(data / (ended + L"\\backup"), "half a backup"));
        // The read-only stale hive makes the clearing cope with read-only files; the checks below
        // show these folders are removed all the same.
        ASSERT_TRUE(::SetFileAttributesW((data / (ended + L"\\hku.stale")).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    // This lock is a plain file that no handle holds, so "tmp.4002" counts as ended even though
    // its lock is there.
    ASSERT_TRUE(test::WriteTextFile(data / L"tmp.4002.lock", ""));
    // A job running in another process holds its folder's lock.
    ASSERT_TRUE(::CreateDirectoryW((data / L"tmp.4003").c_str(), nullptr));
    ASSERT_TRUE(test::WriteTextFile(data / L"tmp.4003\\hku.live", "another job's copy"));
    // Share mode 0 means no one else can open the lock while the handle lives, which is what marks
    // a running job; FILE_FLAG_DELETE_ON_CLOSE makes closing the handle remove the file.
    HANDLE running = ::CreateFileW((data / L"tmp.4003.lock").c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                   CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);

    maintenance::BackupOutcome result = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
    ASSERT_EQ(result.error, 0u);
    const std::string bytes = test::ReadTextFile(result.file);
    codec::BackupHeader header;
    ASSERT_EQ(codec::ParseBackupHeader(bytes, bytes.size(), header), codec::BackupHeaderError::None);
    // Only the three real hives: the "hku.stale" files in the leftover folders never reach the
    // backup.
    EXPECT_EQ(header.entries.size(), 3u);
    for (const auto& e : header.entries) EXPECT_NE(e.name, L"hku.stale");
    for (const wchar_t* ended : {L"tmp", L"tmp.4001", L"tmp.4002"}) EXPECT_FALSE(test::FolderExists(data / ended)) << ended;
    EXPECT_FALSE(test::FileExists(data / L"tmp.4002.lock"));
    EXPECT_FALSE(test::FolderExists(maintenance::WorkFolderOf(data.Path())));
    // The running job's copy is untouched.
    EXPECT_EQ(test::ReadTextFile(data / L"tmp.4003\\hku.live"), "another job's copy");
    ::CloseHandle(running);
    // Closing the handle removed the lock, as FILE_FLAG_DELETE_ON_CLOSE requires.
    EXPECT_FALSE(test::FileExists(data / L"tmp.4003.lock"));
    // Removes the folder the job rightly left alone, so the temporary folder can be cleaned.
    test::DeleteTree(data / L"tmp.4003");
}

// A save the system reports done that wrote nothing.
LONG WINAPI SaveKeyWritingNothing(HKEY key, LPCWSTR file, const LPSECURITY_ATTRIBUTES sa) {
    // Reports success for the "S-1-5-21-7" save without creating its file, so only a check of the
    // file itself can reveal that nothing was saved.
    if (std::wstring(file).find(L"S-1-5-21-7") != std::wstring::npos) return ERROR_SUCCESS;
    return ::RegSaveKeyW(key, file, sa);
}
// A global, because the replaced call is a plain function pointer and cannot capture the handle.
HKEY g_refusedRoot = nullptr;
LONG WINAPI QueryInfoRefusingRoot(HKEY key, LPWSTR cls, LPDWORD clsLength, LPDWORD reserved, LPDWORD subkeys,
                                  LPDWORD longest, LPDWORD longestClass, LPDWORD values, LPDWORD longestName,
                                  LPDWORD longestData, LPDWORD security, PFILETIME written) {
    // Only the root handle itself is refused; queries on its subkeys go through unchanged.
    if (key == g_refusedRoot) return ERROR_ACCESS_DENIED;
    return ::RegQueryInfoKeyW(key, cls, clsLength, reserved, subkeys, longest, longestClass, values, longestName,
                              longestData, security, written);
}
// The second key of a root goes away between the count and the listing.
LONG WINAPI EnumKeyLosingTheRest(HKEY key, DWORD index, LPWSTR name, LPDWORD length, LPDWORD reserved, LPWSTR cls,
                                 LPDWORD clsLength, PFILETIME written) {
    // Any index from 1 on reports the end, so a listing yields only the first subkey even though
    // the count said more.
    if (index >= 1) return ERROR_NO_MORE_ITEMS;
    return ::RegEnumKeyExW(key, index, name, length, reserved, cls, clsLength, written);
}

// Each case replaces one registry call, and the outcome, its completeness and the packed entries
// must all agree with what the system reported.
TEST(HiveBackup, WhatTheSystemReportsIsCheckedAgainstTheBackup) {
    ScratchHives hives;
    // Set before the cases run, so QueryInfoRefusingRoot refuses the users root in every case, but
    // only the case that installs it consults it.
    g_refusedRoot = hives.users.Handle();
    // When the users root cannot be counted it is reported once as "hku.*" with the error; when
    // keys vanish after the count, the vanished one is simply absent, not failed.
    const struct {
        const char* what;
        void (*seam)(reg::Api&);
        // Kept sorted because the results are sorted before the whole vector is compared.
        std::vector<std::pair<std::wstring, DWORD>> expected;  // sorted by name
    } cases[] = {
        {"a save that wrote nothing", [](reg::Api& a) { a.SaveKey = SaveKeyWritingNothing; },
         {{L"hklm.SOFTWARE", 0}, {L"hku..DEFAULT", 0}, {L"hku.S-1-5-21-7", ERROR_FILE_NOT_FOUND}}},
        {"a root whose keys cannot be counted", [](reg::Api& a) { a.QueryInfoKey = QueryInfoRefusingRoot; },
         {{L"hklm.SOFTWARE", 0}, {L"hku.*", ERROR_ACCESS_DENIED}}},
        {"keys gone since the count", [](reg::Api& a) { a.EnumKeyEx = EnumKeyLosingTheRest; },
         {{L"hklm.SOFTWARE", 0}, {L"hku..DEFAULT", 0}}},
    };
    // A fresh data folder per case keeps one case's backup file out of the next.
    for (const auto& c : cases) {
        test::TempFolder data;
        reg::Api api = reg::Calls();
        c.seam(api);
        maintenance::BackupOutcome result;
        {
            reg::ScopedApi seam(api);
            result = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
        }
        ASSERT_EQ(result.error, 0u) << c.what;
        std::vector<std::pair<std::wstring, DWORD>> got;
        for (const auto& h : result.hives) got.emplace_back(h.name, h.error);
        // Pairs sort by name first, the same order the expected lists are written in.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.what;
        // At most one key fails in each case: the backup is complete only without it.
        DWORD failing = 0;
        // Ends as the last nonzero error in the list, which is the only failure when there is at
        // most one: ERROR_FILE_NOT_FOUND for the first case, ERROR_ACCESS_DENIED for the second, 0
        // for the third.
        for (const auto& [name, error] : c.expected) failing = error ? error : failing;
        EXPECT_EQ(result.Complete(), failing == 0) << c.what;
        EXPECT_EQ(result.FirstError(), failing) << c.what;
        // The file holds exactly the keys called saved.
        const std::string bytes = test::ReadTextFile(result.file);
        codec::BackupHeader header;
        ASSERT_EQ(codec::ParseBackupHeader(bytes, bytes.size(), header), codec::BackupHeaderError::None) << c.what;
        std::vector<std::wstring> packed, saved;
        for (const auto& e : header.entries) packed.push_back(e.name);
        // Already in order, since expected is sorted by name; packed is sorted to match.
        for (const auto& [name, error] : c.expected)
            if (error == 0) saved.push_back(name);
        std::sort(packed.begin(), packed.end());
        EXPECT_EQ(packed, saved) << c.what;
    }
}

// A data folder that is not a full path is refused before anything is written, so no folder
// appears beside the current one or at the drive's root.
TEST(HiveBackup, NoFolderThatIsNotAFullPath) {
    ScratchHives hives;
    // The folder name the job's work folder would get, used to check that nothing of that name was
    // made relative to the current folder.
    const std::wstring own = L"tmp." + std::to_wstring(::GetCurrentProcessId());
    // An empty path, a relative one and one rooted without a drive are all refused the same way:
    // ERROR_PATH_NOT_FOUND, no file, and no work folder name.
    for (const wchar_t* data : {L"", L"backups", L"\\backups"}) {
        maintenance::BackupOutcome result = maintenance::BackupAllHives(data, hives.Sources(), {});
        EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << data;
        EXPECT_EQ(result.file, L"") << data;
        EXPECT_EQ(maintenance::WorkFolderOf(data), L"") << data;
    }
    // Nothing was made beside the current folder or at the root of its drive.
    EXPECT_FALSE(test::FolderExists(own));
    EXPECT_FALSE(test::FolderExists(L"\\" + own));
    EXPECT_FALSE(test::FolderExists(L"backups"));
    // DataFolderOf gives the folder of an index path only when that path is full; a drive root
    // keeps its backslash ("C:\\"), while a share path has none at the end.
    EXPECT_EQ(maintenance::DataFolderOf(L"uv_index"), L"");
    EXPECT_EQ(maintenance::DataFolderOf(L"backups\\uv_index"), L"");
    EXPECT_EQ(maintenance::DataFolderOf(L"C:\\uv_index"), L"C:\\");
    EXPECT_EQ(maintenance::DataFolderOf(L"\\\\server\\share\\uv_index"), L"\\\\server\\share");
    std::vector<maintenance::PreparedHive> prepared;
    test::TempFolder files;
    // "0\n" is a valid empty backup, so the refusal below comes from the relative staging folder
    // alone, and no "staged" folder is made.
    ASSERT_TRUE(test::WriteTextFile(files / L"b", Wide("0\n")));
    EXPECT_EQ(maintenance::UnpackBackup(files / L"b", L"staged", prepared), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(test::FolderExists(L"staged"));
}

// Gives the same local time on every call, so two backups in a row ask for the same file name.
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

// Two backups within one millisecond of the clock both succeed, each under its own name and with
// the same content.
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

// A refused move that reports its cause through the last error, as the system's own call does.
BOOL WINAPI MoveRefused(LPCWSTR, LPCWSTR, DWORD) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
// A move that answers success and does nothing.
BOOL WINAPI MoveDoingNothing(LPCWSTR, LPCWSTR, DWORD) { return TRUE; }

// A move that fails, or one that reports success but leaves nothing at the target, fails the whole
// backup, and nothing is left in the data folder.
TEST(HiveBackup, AFailedMoveGivesAnErrorAndNoPath) {
    ScratchHives hives;
    const struct {
        decltype(&::MoveFileExW) move;
        DWORD error;
    } cases[] = {{MoveRefused, ERROR_ACCESS_DENIED}, {MoveDoingNothing, ERROR_FILE_NOT_FOUND}};
    // Each case gets its own data folder so the leftover checks see only that case.
    for (const auto& c : cases) {
        test::TempFolder data;
        maintenance::SystemApi api = maintenance::SystemCalls();
        api.MoveFileEx = c.move;
        maintenance::ScopedSystemApi failing(api);
        maintenance::BackupOutcome result = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
        // When the move only claims success, the job finds no file and reports
        // ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.FirstError(), c.error);
        EXPECT_FALSE(result.Complete());
        EXPECT_EQ(result.file, L"");
        EXPECT_TRUE(BackupFiles(data.Path()).empty());
        // No copy of the hives stays behind.
        EXPECT_TRUE(FilesIn(data.Path()).empty());
        EXPECT_FALSE(test::FolderExists(maintenance::WorkFolderOf(data.Path())));
    }
}

// The size ReportedSize gives for every file; it must be set before the replaced call is
// installed.
LONGLONG g_sizeToReport = 0;
// Ignores the handle, so every file the code measures appears to have the same size.
BOOL WINAPI ReportedSize(HANDLE, PLARGE_INTEGER size) {
    size->QuadPart = g_sizeToReport;
    return TRUE;
}

// Each size is reported for a five-byte hive, and packing must refuse it and leave no output file.
TEST(HivePack, SizesThatDoNotFitOrDoNotHoldAreRefused) {
    test::TempFolder folder;
    ASSERT_TRUE(test::WriteTextFile(folder / L"hku.a", "12345"));
    // The sizes show both kinds of refusal. If 0x100000005 were cut to 32 bits it would give 5,
    // the real length, so the wrap would go unnoticed. 6 is one byte past the five that are
    // written.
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
        // The output file sits in the folder being packed, but since the packing is refused it
        // must not exist afterwards.
        const std::wstring target = folder / L"out";
        maintenance::PackOutcome pack = maintenance::PackFolder(folder.Path(), target);
        EXPECT_EQ(pack.error, c.error) << c.size;
        // A refusal leaves no entries, not even those read before the failing one.
        EXPECT_TRUE(pack.entries.empty()) << c.size;
        EXPECT_FALSE(test::FileExists(target)) << c.size;
    }
}

// A flush that fails with ERROR_WRITE_FAULT set as the last error.
BOOL WINAPI FlushRefused(HANDLE) {
    ::SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}

// A backup that cannot be flushed to the disk is not put in place: the job fails with the flush's
// error, and no file is left.
TEST(HiveBackup, AFlushThatFailsIsAFailedBackup) {
    ScratchHives hives;
    test::TempFolder data;
    maintenance::SystemApi api = maintenance::SystemCalls();
    api.FlushFileBuffers = FlushRefused;
    maintenance::ScopedSystemApi failing(api);
    maintenance::BackupOutcome result = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
    EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_WRITE_FAULT));
    EXPECT_EQ(result.file, L"");
    EXPECT_TRUE(FilesIn(data.Path()).empty());
}

// Every file is reported at 2 GiB, which the format cannot hold. The backup fails with
// ERROR_FILE_TOO_LARGE, and exactly one hive carries that error.
TEST(HiveBackup, AHiveTooLargeForTheFormatFailsTheBackupAndIsNamed) {
    ScratchHives hives;
    test::TempFolder data;
    g_sizeToReport = 0x80000000LL;
    maintenance::SystemApi api = maintenance::SystemCalls();
    api.GetFileSizeEx = ReportedSize;
    maintenance::ScopedSystemApi seam(api);
    maintenance::BackupOutcome result = maintenance::BackupAllHives(data.Path(), hives.Sources(), {});
    EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(result.file, L"");
    size_t named = 0;
    for (const auto& h : result.hives) named += h.error == ERROR_FILE_TOO_LARGE;
    EXPECT_EQ(named, 1u);
    EXPECT_TRUE(FilesIn(data.Path()).empty());
}

// An empty folder still gives a valid backup: the header alone, with a count of 0.
TEST(HivePack, EmptyFolderGivesTheHeaderZero) {
    test::TempFolder folder, out;
    maintenance::PackOutcome pack = maintenance::PackFolder(folder.Path(), out / L"backup");
    ASSERT_EQ(pack.error, 0u);
    // The header lines are encoded by Wide; with no entries, that line is all the file holds.
    EXPECT_EQ(test::ReadTextFile(out / L"backup"), Wide("0\n"));
}

// Only files with a hive name are packed. A name that is not a hive's is skipped with
// ERROR_INVALID_NAME, and a hive that cannot be opened is skipped with its sharing error. "temp"
// is neither packed nor listed as skipped.
TEST(HivePack, OnlyHiveFilesArePackedAndLockedOnesAreNamed) {
    test::TempFolder folder, out;
    ASSERT_TRUE(test::WriteTextFile(folder / L"hku.a", "aa"));
    ASSERT_TRUE(test::WriteTextFile(folder / L"hklm.b", "b"));
    ASSERT_TRUE(test::WriteTextFile(folder / L"temp", "t"));
    ASSERT_TRUE(test::WriteTextFile(folder / L"notes.txt", "n"));
    // Share mode 0 keeps PackFolder from opening hklm.b while this handle is open.
    HANDLE held = ::CreateFileW((folder / L"hklm.b").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    maintenance::PackOutcome pack = maintenance::PackFolder(folder.Path(), out / L"backup");
    ::CloseHandle(held);
    ASSERT_EQ(pack.error, 0u);
    EXPECT_EQ(pack.entries, (std::vector<codec::BackupEntry>{{L"hku.a", 2}}));
    EXPECT_EQ(pack.sourceNames, std::vector<std::wstring>{L"hku.a"});
    ASSERT_EQ(pack.skipped.size(), 2u);
    for (const auto& s : pack.skipped)
        EXPECT_EQ(s.error, s.name == L"notes.txt" ? ERROR_INVALID_NAME : ERROR_SHARING_VIOLATION) << s.name;
    // The layout is a count line, then a name line and a size line for each entry, all encoded by
    // Wide, followed by the raw data: "1", "hku.a", "2", then "aa".
    EXPECT_EQ(test::ReadTextFile(out / L"backup"), Wide("1\nhku.a\n2\n") + "aa");
}

// Every damaged backup is refused with ERROR_FILE_CORRUPT before anything is written, and no
// entry's path can leave the staging folder.
TEST(HiveUnpack, DamagedFilesAreRefusedWithNothingWritten) {
    test::TempFolder files;
    // The full path of a file outside the staging folder, which the "absolute name" case targets.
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
        {"a name twice", Wide("2\nhku.a\n1\nHKU.A\n1\n") + "xy"},
        {"another entry's previous file", Wide("2\nhku.a\n1\nhku.a.bkp\n1\n") + "xy"},
        {"count not a number", Wide("two\nhku.a\n1\n") + "x"},
        {"empty file", ""},
    };
    // A fresh staging folder per case, so a file written by one case cannot hide another's.
    for (const auto& c : cases) {
        const std::wstring backup = files / L"damaged";
        ASSERT_TRUE(test::WriteTextFile(backup, c.bytes));
        test::TempFolder staged;
        // A file already in the folder must survive a refusal untouched.
        ASSERT_TRUE(test::WriteTextFile(staged / L"keep", "k"));
        // prepared starts with one element, so the check below proves that a refusal empties it
        // rather than leaving it as it was.
        std::vector<maintenance::PreparedHive> prepared(1);
        EXPECT_EQ(maintenance::UnpackBackup(backup, staged.Path(), prepared), static_cast<DWORD>(ERROR_FILE_CORRUPT))
            << c.what;
        EXPECT_TRUE(prepared.empty()) << c.what;
        EXPECT_EQ(FilesIn(staged.Path()), std::vector<std::wstring>{L"keep"}) << c.what;
        EXPECT_FALSE(test::FileExists(files / L"escaped")) << c.what;
        EXPECT_FALSE(test::FileExists(staged / L"..\\escaped")) << c.what;
    }
    std::vector<maintenance::PreparedHive> prepared;
    // A missing backup file is reported as missing, not as damaged.
    EXPECT_EQ(maintenance::UnpackBackup(files / L"missing", files / L"staged", prepared),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Unpacking into an existing folder is allowed unless a file in it has the name of an entry or of
// an entry's ".bkp" file. Names are compared without regard to case, so "HKU.A.BKP" blocks
// "hku.a".
TEST(HiveUnpack, AFolderThatIsThereIsTakenUnlessSomethingStandsInTheWay) {
    test::TempFolder files;
    const std::wstring backup = files / L"b";
    ASSERT_TRUE(test::WriteTextFile(backup, Wide("2\nhku.a\n2\nhklm.b\n1\n") + "aab"));
    const struct {
        const wchar_t* present;  // in the folder before the unpacking (a file that could not be cleared)
        DWORD error;
    } cases[] = {{L"notes.txt", 0}, {L"hku.a", ERROR_ALREADY_EXISTS}, {L"hklm.b.bkp", ERROR_ALREADY_EXISTS},
                 {L"HKU.A.BKP", ERROR_ALREADY_EXISTS}};
    for (const auto& c : cases) {
        test::TempFolder staged;
        ASSERT_TRUE(test::WriteTextFile(staged / c.present, "left over"));
        std::vector<maintenance::PreparedHive> prepared;
        std::wstring leftover;
        // leftover receives the path of the file that stood in the way, and stays empty on
        // success.
        EXPECT_EQ(maintenance::UnpackBackup(backup, staged.Path(), prepared, &leftover), c.error) << c.present;
        // The file already there is never overwritten, whatever the outcome.
        EXPECT_EQ(test::ReadTextFile(staged / c.present), "left over") << c.present;
        if (c.error == 0) {
            EXPECT_EQ(prepared.size(), 2u);
            EXPECT_EQ(test::ReadTextFile(staged / L"hku.a"), "aa");
            EXPECT_EQ(test::ReadTextFile(staged / L"hklm.b"), "b");
            EXPECT_EQ(leftover, L"");
        } else {
            EXPECT_TRUE(prepared.empty()) << c.present;
            // After a refusal only the blocking file is in the folder.
            EXPECT_EQ(FilesIn(staged.Path()), std::vector<std::wstring>{c.present});
            // Named as the file system has it or as the entry gives it: the same file.
            EXPECT_EQ(_wcsicmp(leftover.c_str(), (staged / c.present).c_str()), 0) << test::Utf8(leftover);
        }
    }
}

// Sizes reported through the replaced call promise more data than the file holds, so the copy runs
// short partway.
TEST(HiveUnpack, ShortReadStopsAndClearsTheFolder) {
    // The file shrinks between the header check and the copy: nothing half-written stays.
    test::TempFolder files, staged;
    // Seen through the seam the file is longer than it is; the header matches that length.
    const std::string header = Wide("2\nhku.a\n2\nhku.b\n30\n");
    ASSERT_TRUE(test::WriteTextFile(files / L"b", header + "aabbb"));
    // The reported size is the header plus 32, the sum of the header's sizes (2 + 30). The real
    // file has only 5 bytes of data, so hku.a copies whole and hku.b ends after 3 bytes.
    g_sizeToReport = static_cast<LONGLONG>(header.size() + 32);
    maintenance::SystemApi api = maintenance::SystemCalls();
    api.GetFileSizeEx = ReportedSize;
    maintenance::ScopedSystemApi seam(api);
    std::vector<maintenance::PreparedHive> prepared;
    EXPECT_EQ(maintenance::UnpackBackup(files / L"b", staged.Path(), prepared), static_cast<DWORD>(ERROR_HANDLE_EOF));
    EXPECT_TRUE(prepared.empty());
    // Even hku.a, copied whole, is gone: a short read leaves the folder empty.
    EXPECT_TRUE(FilesIn(staged.Path()).empty());
}

// Root prefixes are matched without regard to case, "HKLM" as well as "hklm", and only the
// prefixes of these three roots are accepted.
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
    // Each of these is refused: a root outside the accepted three, a name with no dot, a subkey
    // with path steps, a drive path, and "hklm..".
    for (const wchar_t* bad : {L"hkcr.x", L"hku", L"hku.a\\..\\b", L"C:\\x", L"hklm.."})
        EXPECT_FALSE(maintenance::ParseHiveFileName(bad, root, subkey)) << bad;
    // HiveFileName is the inverse of the parsing and always writes the prefix in lower case.
    EXPECT_EQ(maintenance::HiveFileName(HKEY_USERS, L".DEFAULT"), L"hku..DEFAULT");
    EXPECT_EQ(maintenance::HiveFileName(HKEY_LOCAL_MACHINE, L"SAM"), L"hklm.SAM");
    // DataFolderOf drops the last path part together with the backslash before it.
    EXPECT_EQ(maintenance::DataFolderOf(L"C:\\prog\\backups\\uv_index"), L"C:\\prog\\backups");
}

}  // namespace
