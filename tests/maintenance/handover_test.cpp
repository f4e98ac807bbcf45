// Handing prepared hives to the system, the marks that carry a job across the restart, the
// restart request, and the summary's check and packing after it. The system's calls are
// replaced: a test never trusts their answer, and never restarts the machine.
#include <windows.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "codec/backup_format.h"
#include "framework/profile.h"
#include "maintenance/hive_jobs.h"
#include "maintenance_support.h"
#include "registry/reg_api.h"
#include "test_support.h"

namespace {

using maintenance_test::FilesIn;
using maintenance_test::ScratchHives;
using maintenance_test::Wide;

// Upper-casing each name makes names that differ only in case collide in the set, so the count
// below checks distinct files whatever their case.
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(::towupper(c));
    return text;
}

// The machine's RunOnce key, where the pending marks put the program's path; the tests read it
// directly.
constexpr wchar_t kRunOnce[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// The arguments of a single replacement request.
struct ReplaceCall {
    HKEY root;
    std::wstring subkey, file, oldFile;
};
// A global because the replaced call is a plain function pointer and cannot capture a vector.
std::vector<ReplaceCall> g_replaced;
// Records each request and refuses the one for subkey "B" with ERROR_ACCESS_DENIED, so a refusal
// can be seen to stay with its own hive.
LONG WINAPI RecordReplace(HKEY root, LPCWSTR subkey, LPCWSTR file, LPCWSTR oldFile) {
    g_replaced.push_back({root, subkey, file, oldFile});
    return std::wstring(subkey) == L"B" ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// Every hive that has no error yet is handed to the system, and the answer for each is kept in its
// own entry.
TEST(HiveHandOver, EachPreparedHiveIsAskedForAndKeepsItsAnswer) {
    ScratchHives hives;
    // The third hive already carries an error from its preparation, so no request may be made for
    // it.
    std::vector<maintenance::PreparedHive> prepared = {
        {HKEY_USERS, L"A", L"C:\\s\\hku.A", L"C:\\s\\hku.A.bkp", 0},
        {HKEY_LOCAL_MACHINE, L"B", L"C:\\s\\hklm.B", L"C:\\s\\hklm.B.bkp", 0},
        {HKEY_USERS, L"C", L"C:\\s\\hku.C", L"C:\\s\\hku.C.bkp", ERROR_FILE_NOT_FOUND},  // never prepared
    };
    g_replaced.clear();
    reg::Api api = reg::Calls();
    api.ReplaceKey = RecordReplace;
    {
        reg::ScopedApi seam(api);
        // The roots are mapped to the sources' handles: HKEY_USERS to the scratch users key,
        // HKEY_LOCAL_MACHINE to the scratch machine key.
        maintenance::RequestReplacement(prepared, hives.Sources());
    }
    // Two requests, not three: the hive that was never prepared is skipped.
    ASSERT_EQ(g_replaced.size(), 2u);
    EXPECT_EQ(g_replaced[0].root, hives.users.Handle());
    EXPECT_EQ(g_replaced[0].subkey, L"A");
    EXPECT_EQ(g_replaced[0].file, L"C:\\s\\hku.A");
    EXPECT_EQ(g_replaced[0].oldFile, L"C:\\s\\hku.A.bkp");
    EXPECT_EQ(g_replaced[1].root, hives.machine.Handle());
    EXPECT_EQ(prepared[0].error, 0u);
    // oldFileWasFree records that nothing was at the old file's path when the request was made;
    // the summary after the restart trusts the old file only when this is true.
    EXPECT_TRUE(prepared[0].oldFileWasFree);
    EXPECT_EQ(prepared[1].error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(prepared[2].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A hive that was skipped never gets this flag.
    EXPECT_FALSE(prepared[2].oldFileWasFree);
}

// A hive whose old file path is already taken, or whose old file name is empty, is refused with
// ERROR_ALREADY_EXISTS without any request.
TEST(HiveHandOver, AnOldFileAlreadyThereIsRefused) {
    ScratchHives hives;
    test::TempFolder staged;
    // A file already at the old file's path; if the hand-over went ahead, it could be mistaken
    // later for the key's previous file.
    ASSERT_TRUE(test::WriteTextFile(staged / L"hku.A.bkp", "not the system's"));
    std::vector<maintenance::PreparedHive> prepared = {
        {HKEY_USERS, L"A", staged / L"hku.A", staged / L"hku.A.bkp", 0},
        {HKEY_USERS, L"E", staged / L"hku.E", L"", 0},
    };
    g_replaced.clear();
    reg::Api api = reg::Calls();
    api.ReplaceKey = RecordReplace;
    reg::ScopedApi seam(api);
    maintenance::RequestReplacement(prepared, hives.Sources());
    // No request reached the system for either hive.
    EXPECT_TRUE(g_replaced.empty());
    for (const auto& h : prepared) {
        EXPECT_EQ(h.error, static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << h.subkey;
        EXPECT_FALSE(h.oldFileWasFree) << h.subkey;
    }
}

// Tells whether a privilege is enabled in this process's token. Failing to open the token, to look
// up the name or to run the check all count as off.
bool PrivilegeOn(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    PRIVILEGE_SET set{};
    set.PrivilegeCount = 1;
    set.Control = PRIVILEGE_SET_ALL_NECESSARY;
    BOOL on = FALSE;
    const bool asked = ::LookupPrivilegeValueW(nullptr, name, &set.Privilege[0].Luid) &&
                       ::PrivilegeCheck(token, &set, &on);
    ::CloseHandle(token);
    return asked && on;
}
// Filled in by the replaced call, so the privileges are seen at the moment of the request itself.
std::vector<bool> g_privilegesAtCall;
// Records SE_BACKUP_NAME, then SE_RESTORE_NAME, as they stand during the replacement call.
LONG WINAPI ReplaceSeeingPrivileges(HKEY, LPCWSTR, LPCWSTR, LPCWSTR) {
    g_privilegesAtCall = {PrivilegeOn(SE_BACKUP_NAME), PrivilegeOn(SE_RESTORE_NAME)};
    return ERROR_SUCCESS;
}

// RequestReplacement enables both privileges for the call and leaves a caller that held neither
// without them afterwards.
TEST(HiveHandOver, TheRequestHoldsThePrivilegesItNeeds) {
    // Scratch roots without the privileges that ScratchHives holds: the caller holds none.
    test::ScratchKey users(L"users"), machine(L"machine");
    maintenance::HiveSources sources;
    sources.users = users.Handle();
    sources.machine = machine.Handle();
    // Precondition: without it, the check below could not tell whether the request turned the
    // privilege on.
    ASSERT_FALSE(PrivilegeOn(SE_RESTORE_NAME));
    std::vector<maintenance::PreparedHive> prepared = {{HKEY_USERS, L"A", L"C:\\s\\hku.A", L"C:\\s\\hku.A.bkp", 0}};
    g_privilegesAtCall.clear();
    reg::Api api = reg::Calls();
    api.ReplaceKey = ReplaceSeeingPrivileges;
    {
        reg::ScopedApi seam(api);
        maintenance::RequestReplacement(prepared, sources);
    }
    // Both were on during the call and both are off again after it.
    EXPECT_EQ(g_privilegesAtCall, (std::vector<bool>{true, true}));
    EXPECT_FALSE(PrivilegeOn(SE_RESTORE_NAME));
    EXPECT_FALSE(PrivilegeOn(SE_BACKUP_NAME));

    // Inside a caller that holds them, they stay on after the request.
    maintenance::HivePrivileges held;
    {
        // With held alive, the caller already has the privileges when the request runs.
        reg::ScopedApi seam(api);
        maintenance::RequestReplacement(prepared, sources);
    }
    // The request must not switch off a privilege that its caller had turned on.
    EXPECT_TRUE(PrivilegeOn(SE_RESTORE_NAME));
}

// Refuses creating or opening any key whose path contains "RunOnce" and lets every other key
// through.
LONG WINAPI CreateKeyDenyingRunOnce(HKEY parent, LPCWSTR sub, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                                    const LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition) {
    if (sub && std::wstring(sub).find(L"RunOnce") != std::wstring::npos) return ERROR_ACCESS_DENIED;
    return ::RegCreateKeyExW(parent, sub, reserved, cls, options, sam, sa, result, disposition);
}

// Each kind's two marks, the settings flag and the RunOnce entry, are set together and removed
// together.
TEST(PendingMarks, SetAndClearedTogether) {
    test::ScratchKey profileKey(L"profile");
    const fw::Profile profile(profileKey.Subkey());
    const std::wstring settings = profileKey.Subkey() + L"\\settings";
    const std::wstring program = L"C:\\Program Files\\tarvex\\tarvex.exe";
    const struct {
        // For each kind, the name of the DWORD mark under the profile's settings and the name of
        // its RunOnce value.
        maintenance::PendingKind kind;
        const wchar_t *mark, *runOnce;
    } kinds[] = {{maintenance::PendingKind::Optimizer, L"optimizer", L"Registry Optimizer"},
                 {maintenance::PendingKind::Restore, L"restore", L"Registry Restore Wizard"}};
    for (const auto& k : kinds) {
        // Writes 1 under the profile's settings and the program's path as a REG_SZ under the
        // machine's RunOnce key.
        ASSERT_EQ(maintenance::SetPendingMarks(profile, k.kind, program), 0u) << k.mark;
        DWORD value = 0;
        EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, settings, k.mark, value) && value == 1) << k.mark;
        // The value's data includes the terminating null, as is usual for REG_SZ.
        EXPECT_VALUE(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", k.runOnce, REG_SZ,
                     test::WideBytes(program + L'\0'));
        EXPECT_EQ(maintenance::ClearPendingMarks(profile, k.kind), 0u);
        EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, settings, k.mark));
        EXPECT_FALSE(test::ValueExists(HKEY_LOCAL_MACHINE, kRunOnce, k.runOnce));
        // Clearing what is not there is no failure.
        EXPECT_EQ(maintenance::ClearPendingMarks(profile, k.kind), 0u);
    }

    // Without access to RunOnce (no administrator): the error, and no half-set marks.
    reg::Api api = reg::Calls();
    // Both calls go through this one replaced registry call, so only the RunOnce key is denied.
    api.CreateKeyEx = CreateKeyDenyingRunOnce;
    reg::ScopedApi denied(api);
    // The failure to reach RunOnce comes back as its error, and the settings mark is not left set
    // either; registry value names ignore case, so "Restore" also covers the mark "restore".
    EXPECT_EQ(maintenance::SetPendingMarks(profile, maintenance::PendingKind::Restore, program),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, settings, L"Restore"));
    EXPECT_FALSE(test::ValueExists(HKEY_LOCAL_MACHINE, kRunOnce, L"Registry Restore Wizard"));
}

// A pending job is saved in the profile and read back field by field; each kind is stored apart
// from the other.
TEST(PendingMarks, TheJobSurvivesInTheSettings) {
    test::ScratchKey profileKey(L"profile");
    const fw::Profile profile(profileKey.Subkey());
    // A restore job with a backup file and two hives, one of them failed and without an old file.
    maintenance::PendingJob job;
    job.kind = maintenance::PendingKind::Restore;
    job.backupFile = L"C:\\data\\20260101000000000";
    job.hives = {{HKEY_USERS, L".DEFAULT", L"C:\\s\\hku..DEFAULT", L"C:\\s\\hku..DEFAULT.bkp", 0, true},
                 {HKEY_LOCAL_MACHINE, L"SAM", L"C:\\s\\hklm.SAM", L"", ERROR_ACCESS_DENIED, false}};
    maintenance::PendingJob optimizer;
    // An optimizer job has no backup file. Its hive omits the last field, so oldFileWasFree keeps
    // its default.
    optimizer.hives = {{HKEY_LOCAL_MACHINE, L"SOFTWARE", L"C:\\t\\1.tmp", L"C:\\t\\2.tmp", 0}};
    ASSERT_EQ(maintenance::SavePendingJob(profile, job), 0u);
    // Saving the optimizer job must not overwrite the restore job in the same profile.
    ASSERT_EQ(maintenance::SavePendingJob(profile, optimizer), 0u);

    maintenance::PendingJob read;
    // LoadPendingJob returns false when no job of that kind is stored.
    ASSERT_TRUE(maintenance::LoadPendingJob(profile, maintenance::PendingKind::Restore, read));
    EXPECT_EQ(read.kind, maintenance::PendingKind::Restore);
    EXPECT_EQ(read.backupFile, job.backupFile);
    ASSERT_EQ(read.hives.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.hives[i].root, job.hives[i].root);
        EXPECT_EQ(read.hives[i].subkey, job.hives[i].subkey);
        EXPECT_EQ(read.hives[i].file, job.hives[i].file);
        EXPECT_EQ(read.hives[i].oldFile, job.hives[i].oldFile);
        EXPECT_EQ(read.hives[i].error, job.hives[i].error);
        EXPECT_EQ(read.hives[i].oldFileWasFree, job.hives[i].oldFileWasFree);
    }
    ASSERT_TRUE(maintenance::LoadPendingJob(profile, maintenance::PendingKind::Optimizer, read));
    EXPECT_EQ(read.backupFile, L"");
    ASSERT_EQ(read.hives.size(), 1u);
    EXPECT_EQ(read.hives[0].oldFile, L"C:\\t\\2.tmp");

    // Forgetting one kind leaves the other in place.
    maintenance::ForgetPendingJob(profile, maintenance::PendingKind::Restore);
    EXPECT_FALSE(maintenance::LoadPendingJob(profile, maintenance::PendingKind::Restore, read));
    EXPECT_TRUE(maintenance::LoadPendingJob(profile, maintenance::PendingKind::Optimizer, read));
}

// The flags of the last restart request, kept so they can be checked after the call.
UINT g_exitFlags = 0;
// A refused restart that reports ERROR_NOT_READY as the last error.
BOOL WINAPI RestartRefused(UINT flags, DWORD) {
    g_exitFlags = flags;
    ::SetLastError(ERROR_NOT_READY);
    return FALSE;
}
BOOL WINAPI RestartTaken(UINT flags, DWORD) {
    g_exitFlags = flags;
    return TRUE;
}

// RequestRestart returns the system's error when the restart is refused and 0 when it is accepted.
TEST(RestartRequest, TheSystemsAnswerIsReturned) {
    maintenance::SystemApi api = maintenance::SystemCalls();
    api.ExitWindowsEx = RestartRefused;
    {
        maintenance::ScopedSystemApi seam(api);
        EXPECT_EQ(maintenance::RequestRestart(), static_cast<DWORD>(ERROR_NOT_READY));
    }
    // The request asks for a reboot and sets neither force flag, so applications are not forced to
    // close.
    EXPECT_EQ(g_exitFlags & EWX_REBOOT, static_cast<UINT>(EWX_REBOOT));
    EXPECT_EQ(g_exitFlags & (EWX_FORCE | EWX_FORCEIFHUNG), 0u);
    api.ExitWindowsEx = RestartTaken;
    maintenance::ScopedSystemApi seam(api);
    // An accepted restart gives 0; the call is replaced, so the machine never restarts.
    EXPECT_EQ(maintenance::RequestRestart(), 0u);
}

// Tests of the staging folders, which are one for the whole machine: they hold its lock.
class StagingFolder : public ::testing::Test {
protected:
    // The staging folders are shared by the whole machine, so this fixture takes the "staging"
    // lock and starts each test with both folders emptied and created again.
    void SetUp() override {
        test::ExpectResourceLock("staging");
        restore = maintenance::StagingFolder(maintenance::PendingKind::Restore);
        optimizer = maintenance::StagingFolder(maintenance::PendingKind::Optimizer);
        ASSERT_FALSE(restore.empty());
        ASSERT_NE(restore, optimizer);
        for (const std::wstring* folder : {&restore, &optimizer}) {
            // Removes anything an earlier run left there before the folder is created again.
            maintenance::ClearFolder(*folder);
            // "...\\tarvex\\" first, then the kind's folder in it.
            ::CreateDirectoryW(folder->substr(0, folder->rfind(L'\\', folder->size() - 2)).c_str(), nullptr);
            // Fails if the folder could not be made, since every test writes straight into it.
            ASSERT_TRUE(::CreateDirectoryW(folder->c_str(), nullptr));
        }
    }
    // Forgets both kinds of pending job, so no job is left in the profile for the next test, then
    // removes both folders.
    void TearDown() override {
        for (auto kind : {maintenance::PendingKind::Optimizer, maintenance::PendingKind::Restore})
            maintenance::ForgetPendingJob(profile, kind);
        maintenance::ClearFolder(restore);
        maintenance::ClearFolder(optimizer);
    }
    // A file that cannot be written fails the test at once, naming its path.
    void Put(const std::wstring& path, const std::string& bytes) {
        ASSERT_TRUE(test::WriteTextFile(path, bytes)) << test::Utf8(path);
    }
    // A restore job with no hives; each test adds its own.
    maintenance::PendingJob RestoreJob(const std::wstring& backupFile) {
        maintenance::PendingJob job;
        job.kind = maintenance::PendingKind::Restore;
        job.backupFile = backupFile;
        return job;
    }
    // Both paths end with a separator, since file names are appended to them directly.
    std::wstring restore, optimizer;
    // Declared before profile, and members are set up in the order they are declared, so the key
    // exists when profile reads its subkey.
    test::ScratchKey profileKey{L"profile"};
    const fw::Profile profile{profileKey.Subkey()};
};

TEST_F(StagingFolder, RestoreSummaryChecksTheSwapAndPacksTheKeysAsTheyWere) {
    test::TempFolder data;
    Put(restore + L"hku.A", "restored A");
    Put(restore + L"hku.A.bkp", "A before");
    Put(restore + L"hklm.B", "restored B");
    Put(restore + L"hku.C.bkp", "C before");
    Put(restore + L"hku.L", "locked");
    Put(restore + L"notes.txt", "not a hive");
    Put(restore + L"notes.txt.bkp", "not a hive either");
    maintenance::PendingJob job = RestoreJob(data / L"20250101000000000");
    // A was swapped, with its old file free at the request. B has no old file afterwards, so it
    // was not swapped. D was refused at the hand-over.
    job.hives = {{HKEY_USERS, L"A", restore + L"hku.A", restore + L"hku.A.bkp", 0, true},
                 {HKEY_LOCAL_MACHINE, L"B", restore + L"hklm.B", restore + L"hklm.B.bkp", 0, true},
                 {HKEY_USERS, L"D", restore + L"hku.D", restore + L"hku.D.bkp", ERROR_ACCESS_DENIED, true}};

    // A file the summary cannot read is named and stays where it is.
    HANDLE held = ::CreateFileW((restore + L"hku.L").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Share mode 0 keeps the summary from reading hku.L while this handle is open.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Packs the staging folder into a new backup named by the given time in the data folder, after
    // checking each hive of the job.
    maintenance::SummaryOutcome summary = maintenance::PackStagingFolder(job, L"20260102030405006", data.Path());
    ::CloseHandle(held);
    ASSERT_EQ(summary.error, 0u);
    ASSERT_EQ(summary.hives.size(), 3u);
    EXPECT_EQ(summary.hives[0].name, L"hku.A");
    EXPECT_EQ(summary.hives[0].error, 0u);  // its previous file is where the request put it
    EXPECT_EQ(summary.hives[1].name, L"hklm.B");
    EXPECT_EQ(summary.hives[1].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));  // not swapped
    EXPECT_EQ(summary.hives[2].error, static_cast<DWORD>(ERROR_ACCESS_DENIED));   // never handed over
    // One swapped hive is enough for AnySwapped.
    EXPECT_TRUE(summary.AnySwapped());
    // The restored backup is reported only because a hive was really swapped.
    EXPECT_EQ(summary.restoredBackup, job.backupFile);
    EXPECT_EQ(summary.backupFile, data / L"20260102030405006");
    // Only the unreadable hive file is listed as skipped; notes.txt is neither packed nor listed.
    ASSERT_EQ(summary.skipped.size(), 1u);
    EXPECT_EQ(summary.skipped[0].name, L"hku.L");
    EXPECT_EQ(summary.skipped[0].error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    std::vector<maintenance::PreparedHive> prepared;
    test::TempFolder unpacked;
    ASSERT_EQ(maintenance::UnpackBackup(summary.backupFile, unpacked.Path(), prepared), 0u);
    // The keys are packed as they were before the restore: A's previous file under the name hku.A,
    // B's live file because B was not swapped, and C's previous file, even though no hive of the
    // job names C.
    EXPECT_EQ(FilesIn(unpacked.Path()), (std::vector<std::wstring>{L"hklm.B", L"hku.A", L"hku.C"}));
    // The ".bkp" content is packed under the hive's own name.
    EXPECT_EQ(test::ReadTextFile(unpacked / L"hku.A"), "A before");
    EXPECT_EQ(test::ReadTextFile(unpacked / L"hklm.B"), "restored B");
    EXPECT_EQ(test::ReadTextFile(unpacked / L"hku.C"), "C before");
    // What was packed is gone; what was not stays: the live hive beside its previous file, the
    // file that could not be read, and what is no hive.
    EXPECT_EQ(FilesIn(restore), (std::vector<std::wstring>{L"hku.A", L"hku.L", L"notes.txt", L"notes.txt.bkp"}));
}

// An old file that was already there at the hand-over (oldFileWasFree false) is not taken as proof
// of a swap, so nothing counts as swapped.
TEST_F(StagingFolder, RestoreSummaryTrustsOnlyAnOldFileTheHandOverDidNotSee) {
    test::TempFolder data;
    Put(restore + L"hku.A", "restored A");
    Put(restore + L"hku.A.bkp", "there before the hand-over");
    maintenance::PendingJob job = RestoreJob(data / L"20250101000000000");
    job.hives = {{HKEY_USERS, L"A", restore + L"hku.A", restore + L"hku.A.bkp", 0, false}};
    maintenance::SummaryOutcome summary = maintenance::PackStagingFolder(job, L"20260102030405006", data.Path());
    ASSERT_EQ(summary.error, 0u);
    EXPECT_FALSE(summary.AnySwapped());
    EXPECT_EQ(summary.restoredBackup, L"");
}

// With no previous file, A was not swapped: its live file is packed and the whole folder is
// removed.
TEST_F(StagingFolder, NothingSwappedLeavesTheRestoredBackupAlone) {
    test::TempFolder data;
    Put(restore + L"hku.A", "restored A");
    maintenance::PendingJob job = RestoreJob(data / L"20250101000000000");
    job.hives = {{HKEY_USERS, L"A", restore + L"hku.A", restore + L"hku.A.bkp", 0, true}};
    maintenance::SummaryOutcome summary = maintenance::PackStagingFolder(job, L"20260102030405006", data.Path());
    ASSERT_EQ(summary.error, 0u);
    EXPECT_FALSE(summary.AnySwapped());
    EXPECT_EQ(summary.restoredBackup, L"");
    // The size 10 is the length of "restored A".
    EXPECT_EQ(test::ReadTextFile(summary.backupFile), Wide("1\nhku.A\n10\n") + "restored A");
    EXPECT_FALSE(test::FolderExists(restore));
}

// A flush that fails with ERROR_WRITE_FAULT set as the last error.
BOOL WINAPI FlushRefused(HANDLE) {
    ::SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}

// When the new backup cannot be flushed, the summary fails and deletes nothing in the staging
// folder, so the previous file survives for another attempt.
TEST_F(StagingFolder, RestoreSummaryDeletesNothingBeforeTheNewBackupIsOnTheDisk) {
    test::TempFolder data;
    Put(restore + L"hku.A.bkp", "A before");
    maintenance::SystemApi api = maintenance::SystemCalls();
    api.FlushFileBuffers = FlushRefused;
    maintenance::ScopedSystemApi failing(api);
    maintenance::SummaryOutcome summary =
        maintenance::PackStagingFolder(RestoreJob(L""), L"20260102030405006", data.Path());
    // No new file is reported and none is left in the data folder.
    EXPECT_EQ(summary.error, static_cast<DWORD>(ERROR_WRITE_FAULT));
    EXPECT_EQ(summary.backupFile, L"");
    EXPECT_TRUE(FilesIn(data.Path()).empty());
    EXPECT_EQ(test::ReadTextFile(restore + L"hku.A.bkp"), "A before");
}

// An empty staging folder still gives a backup with the header 0. When the given name is taken,
// the next millisecond is used: 006 becomes 007.
TEST_F(StagingFolder, EmptyRestoreGivesTheHeaderZeroUnderAFreeName) {
    test::TempFolder data;
    ASSERT_TRUE(test::WriteTextFile(data / L"20260102030405006", "taken"));
    maintenance::SummaryOutcome summary =
        maintenance::PackStagingFolder(RestoreJob(L""), L"20260102030405006", data.Path());
    ASSERT_EQ(summary.error, 0u);
    EXPECT_EQ(summary.backupFile, data / L"20260102030405007");
    EXPECT_EQ(test::ReadTextFile(summary.backupFile), Wide("0\n"));
    // The file that had the name is left as it was.
    EXPECT_EQ(test::ReadTextFile(data / L"20260102030405006"), "taken");
    EXPECT_EQ(FilesIn(data.Path()).size(), 2u);  // no partial file left
    // No data folder to put it in: an error, not a file somewhere else.
    summary = maintenance::PackStagingFolder(RestoreJob(L""), L"20260102030405006", L"");
    // An empty data folder is refused with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(summary.error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(summary.backupFile, L"");
}

// 1A was swapped, with its old file present and free at the request. 2B has no old file. 3C's old
// file was there before the hand-over. All of the job's files are deleted, but a file the job does
// not name stays.
TEST_F(StagingFolder, OptimizerSummaryDeletesItsOwnFilesAndPacksNothing) {
    test::TempFolder data;
    Put(optimizer + L"1A.tmp", "compacted");
    Put(optimizer + L"1A.tmp.old", "the key's previous file");
    Put(optimizer + L"3C.tmp.old", "there before the hand-over");
    Put(optimizer + L"9Z.tmp", "no job's");
    maintenance::PendingJob job;
    job.hives = {{HKEY_LOCAL_MACHINE, L"SOFTWARE", optimizer + L"1A.tmp", optimizer + L"1A.tmp.old", 0, true},
                 {HKEY_USERS, L".DEFAULT", optimizer + L"2B.tmp", optimizer + L"2B.tmp.old", 0, true},
                 {HKEY_USERS, L"S-1", optimizer + L"3C.tmp", optimizer + L"3C.tmp.old", 0, false}};
    maintenance::SummaryOutcome summary = maintenance::PackStagingFolder(job, L"20260102030405006", data.Path());
    // A hive that was not swapped does not fail the summary; it is only reported with
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(summary.error, 0u);
    ASSERT_EQ(summary.hives.size(), 3u);
    EXPECT_EQ(summary.hives[0].error, 0u);
    EXPECT_EQ(summary.hives[1].name, L"hku..DEFAULT");
    EXPECT_EQ(summary.hives[1].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(summary.hives[2].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The optimizer's summary packs nothing, so no backup file is named or written.
    EXPECT_EQ(summary.backupFile, L"");
    EXPECT_TRUE(FilesIn(data.Path()).empty());
    // 3C's old file is deleted although it was not trusted, because the job names it; 9Z.tmp is
    // not named by the job and stays.
    EXPECT_EQ(FilesIn(optimizer), std::vector<std::wstring>{L"9Z.tmp"});
}

// A restore waiting for the restart keeps its staging files while the optimizer's summary, the
// clearing of work folders and a new compaction all run.
TEST_F(StagingFolder, AWaitingRestoreKeepsItsFilesThroughTheOtherJobs) {
    ScratchHives hives;
    test::TempFolder data;
    Put(restore + L"hku.A", "restored A");
    Put(restore + L"hku.A.bkp", "A before");
    maintenance::PendingJob waiting = RestoreJob(data / L"20250101000000000");
    waiting.hives = {{HKEY_USERS, L"A", restore + L"hku.A", restore + L"hku.A.bkp", 0, true}};
    ASSERT_EQ(maintenance::SavePendingJob(profile, waiting), 0u);
    Put(optimizer + L"1A.tmp", "compacted");
    maintenance::PendingJob compaction;
    compaction.hives = {{HKEY_LOCAL_MACHINE, L"SOFTWARE", optimizer + L"1A.tmp", optimizer + L"1A.tmp.old", 0, true}};

    // The optimizer's summary, then the start of a new job and a new compaction.
    maintenance::PackStagingFolder(compaction, L"20260102030405006", data.Path());
    // ClearWorkFolders reads the profile's pending jobs and spares the staging folder of the
    // waiting restore.
    maintenance::ClearWorkFolders(data.Path(), profile);
    // Preset to a nonzero value, so a 0 afterwards shows the call wrote it.
    DWORD folderError = 1;
    // SaveCompactedHives writes its copies into the optimizer's staging folder, which was just
    // cleared.
    std::vector<maintenance::PreparedHive> copies = maintenance::SaveCompactedHives(hives.Sources(), {}, &folderError);
    EXPECT_EQ(folderError, 0u);
    EXPECT_EQ(copies.size(), 3u);
    // The restore's two files are still there, with their content unchanged.
    EXPECT_EQ(FilesIn(restore), (std::vector<std::wstring>{L"hku.A", L"hku.A.bkp"}));
    EXPECT_EQ(test::ReadTextFile(restore + L"hku.A.bkp"), "A before");

    // Once nothing waits, the next start of a job clears both.
    maintenance::ForgetPendingJob(profile, maintenance::PendingKind::Restore);
    // Once no restore is waiting, clearing removes both staging folders.
    maintenance::ClearWorkFolders(data.Path(), profile);
    EXPECT_FALSE(test::FolderExists(restore));
    EXPECT_FALSE(test::FolderExists(optimizer));
}

// Each key gets its own compacted copy and a spare name that is still free for the key's previous
// file.
TEST_F(StagingFolder, CompactedCopiesOnePerKey) {
    ScratchHives hives;
    int steps = 0;
    DWORD folderError = 1;
    std::vector<maintenance::PreparedHive> copies =
        maintenance::SaveCompactedHives(hives.Sources(), [&] { ++steps; }, &folderError);
    EXPECT_EQ(folderError, 0u);
    // One step per key saved.
    EXPECT_EQ(steps, 3);
    ASSERT_EQ(copies.size(), 3u);
    std::set<std::wstring> names;
    for (const maintenance::PreparedHive& c : copies) {
        EXPECT_EQ(c.error, 0u) << c.subkey;
        EXPECT_NE(test::ReadTextFile(c.file), "") << c.subkey;
        // The spare is free, for the key's previous file.
        EXPECT_FALSE(test::FileExists(c.oldFile)) << c.subkey;
        // The copy and spare names are compared upper-cased, so names that differ only in case
        // would not count as distinct.
        names.insert(Upper(c.file));
        names.insert(Upper(c.oldFile));
    }
    // No key's copy or spare is another key's.
    EXPECT_EQ(names.size(), 6u);
    // The users root's keys come first, and the machine's SOFTWARE comes last.
    EXPECT_EQ(copies[0].root, HKEY_USERS);
    EXPECT_EQ(copies[2].root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(copies[2].subkey, L"SOFTWARE");

    // A key that is not there: its error, and no file left.
    std::wstring saved, spare;
    // A key that cannot be opened gives its error, and the file name reserved for it does not
    // remain on the disk.
    EXPECT_EQ(maintenance::SaveKeyToTempFile(hives.users.Handle(), L"missing", optimizer, &saved, &spare),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(test::FileExists(saved));
    // Only the three copies from above are in the folder, and no spare has been written.
    EXPECT_EQ(FilesIn(optimizer).size(), 3u);
}

}  // namespace
