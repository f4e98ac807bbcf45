// Handing prepared hives to the system, the marks that carry a job across the restart, the
// restart request, and the summary's check and packing after it. The system's calls are
// replaced: a test never trusts their answer, and never restarts the machine.
#include <windows.h>
#include <gtest/gtest.h>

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

constexpr wchar_t kRunOnce[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

struct ReplaceCall {
    HKEY root;
    std::wstring subkey, file, oldFile;
};
std::vector<ReplaceCall> g_replaced;
LONG WINAPI RecordReplace(HKEY root, LPCWSTR subkey, LPCWSTR file, LPCWSTR oldFile) {
    g_replaced.push_back({root, subkey, file, oldFile});
    return std::wstring(subkey) == L"B" ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

TEST(HiveHandOver, EachPreparedHiveIsAskedForAndKeepsItsAnswer) {
    ScratchHives hives;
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
        maintenance::RequestReplacement(prepared, hives.Sources());
    }
    ASSERT_EQ(g_replaced.size(), 2u);
    EXPECT_EQ(g_replaced[0].root, hives.users.Handle());
    EXPECT_EQ(g_replaced[0].subkey, L"A");
    EXPECT_EQ(g_replaced[0].file, L"C:\\s\\hku.A");
    EXPECT_EQ(g_replaced[0].oldFile, L"C:\\s\\hku.A.bkp");
    EXPECT_EQ(g_replaced[1].root, hives.machine.Handle());
    EXPECT_EQ(prepared[0].error, 0u);
    EXPECT_EQ(prepared[1].error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(prepared[2].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

LONG WINAPI CreateKeyDenyingRunOnce(HKEY parent, LPCWSTR sub, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                                    const LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition) {
    if (sub && std::wstring(sub).find(L"RunOnce") != std::wstring::npos) return ERROR_ACCESS_DENIED;
    return ::RegCreateKeyExW(parent, sub, reserved, cls, options, sam, sa, result, disposition);
}

TEST(PendingMarks, SetAndClearedTogether) {
    test::ScratchKey profileKey(L"profile");
    const fw::Profile profile(profileKey.Subkey());
    const std::wstring settings = profileKey.Subkey() + L"\\settings";
    const std::wstring program = L"C:\\Program Files\\tarvex\\tarvex.exe";
    const struct {
        maintenance::PendingKind kind;
        const wchar_t *mark, *runOnce;
    } kinds[] = {{maintenance::PendingKind::Optimizer, L"optimizer", L"Registry Optimizer"},
                 {maintenance::PendingKind::Restore, L"restore", L"Registry Restore Wizard"}};
    for (const auto& k : kinds) {
        ASSERT_EQ(maintenance::SetPendingMarks(profile, k.kind, program), 0u) << k.mark;
        DWORD value = 0;
        EXPECT_TRUE(test::ReadDword(HKEY_CURRENT_USER, settings, k.mark, value) && value == 1) << k.mark;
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
    api.CreateKeyEx = CreateKeyDenyingRunOnce;
    reg::ScopedApi denied(api);
    EXPECT_EQ(maintenance::SetPendingMarks(profile, maintenance::PendingKind::Restore, program),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, settings, L"Restore"));
    EXPECT_FALSE(test::ValueExists(HKEY_LOCAL_MACHINE, kRunOnce, L"Registry Restore Wizard"));
}

TEST(PendingMarks, TheJobSurvivesInTheSettings) {
    test::ScratchKey profileKey(L"profile");
    const fw::Profile profile(profileKey.Subkey());
    maintenance::PendingJob job;
    job.kind = maintenance::PendingKind::Restore;
    job.backupFile = L"C:\\data\\20260101000000000";
    job.hives = {{HKEY_USERS, L".DEFAULT", L"C:\\s\\hku..DEFAULT", L"C:\\s\\hku..DEFAULT.bkp", 0},
                 {HKEY_LOCAL_MACHINE, L"SAM", L"C:\\s\\hklm.SAM", L"", ERROR_ACCESS_DENIED}};
    maintenance::PendingJob optimizer;
    optimizer.hives = {{HKEY_LOCAL_MACHINE, L"SOFTWARE", L"C:\\t\\1.tmp", L"C:\\t\\2.tmp", 0}};
    ASSERT_EQ(maintenance::SavePendingJob(profile, job), 0u);
    ASSERT_EQ(maintenance::SavePendingJob(profile, optimizer), 0u);

    maintenance::PendingJob read;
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
    }
    ASSERT_TRUE(maintenance::LoadPendingJob(profile, maintenance::PendingKind::Optimizer, read));
    EXPECT_EQ(read.backupFile, L"");
    ASSERT_EQ(read.hives.size(), 1u);
    EXPECT_EQ(read.hives[0].oldFile, L"C:\\t\\2.tmp");

    maintenance::ForgetPendingJob(profile, maintenance::PendingKind::Restore);
    EXPECT_FALSE(maintenance::LoadPendingJob(profile, maintenance::PendingKind::Restore, read));
    EXPECT_TRUE(maintenance::LoadPendingJob(profile, maintenance::PendingKind::Optimizer, read));
}

UINT g_exitFlags = 0;
BOOL WINAPI RestartRefused(UINT flags, DWORD) {
    g_exitFlags = flags;
    ::SetLastError(ERROR_NOT_READY);
    return FALSE;
}
BOOL WINAPI RestartTaken(UINT flags, DWORD) {
    g_exitFlags = flags;
    return TRUE;
}

TEST(RestartRequest, TheSystemsAnswerIsReturned) {
    maintenance::SystemApi api = maintenance::SystemCalls();
    api.ExitWindowsEx = RestartRefused;
    {
        maintenance::ScopedSystemApi seam(api);
        EXPECT_EQ(maintenance::RequestRestart(), static_cast<DWORD>(ERROR_NOT_READY));
    }
    EXPECT_EQ(g_exitFlags & EWX_REBOOT, static_cast<UINT>(EWX_REBOOT));
    EXPECT_EQ(g_exitFlags & (EWX_FORCE | EWX_FORCEIFHUNG), 0u);
    api.ExitWindowsEx = RestartTaken;
    maintenance::ScopedSystemApi seam(api);
    EXPECT_EQ(maintenance::RequestRestart(), 0u);
}

// Tests of the staging folder, which is one for the whole machine: they hold its lock.
class StagingFolder : public ::testing::Test {
protected:
    void SetUp() override {
        test::ExpectResourceLock("staging");
        staging = maintenance::StagingFolder();
        maintenance::ClearFolder(staging);
        ASSERT_TRUE(::CreateDirectoryW(staging.c_str(), nullptr));
    }
    void TearDown() override { maintenance::ClearFolder(staging); }
    void Put(const std::wstring& name, const std::string& bytes) {
        ASSERT_TRUE(test::WriteTextFile(staging + name, bytes)) << name;
    }
    std::wstring staging;
};

TEST_F(StagingFolder, RestoreSummaryChecksTheSwapAndPacksTheKeysAsTheyWere) {
    test::TempFolder data;
    Put(L"hku.A", "restored A");
    Put(L"hku.A.bkp", "A before");
    Put(L"hklm.B", "restored B");
    Put(L"hku.C.bkp", "C before");
    Put(L"notes.txt", "not a hive");
    Put(L"notes.txt.bkp", "not a hive either");
    maintenance::PendingJob job;
    job.kind = maintenance::PendingKind::Restore;
    job.backupFile = data / L"20250101000000000";
    job.hives = {{HKEY_USERS, L"A", staging + L"hku.A", staging + L"hku.A.bkp", 0},
                 {HKEY_LOCAL_MACHINE, L"B", staging + L"hklm.B", staging + L"hklm.B.bkp", 0},
                 {HKEY_USERS, L"D", staging + L"hku.D", staging + L"hku.D.bkp", ERROR_ACCESS_DENIED}};

    maintenance::SummaryOutcome summary = maintenance::PackStagingFolder(job, L"20260102030405006", data.Path());
    ASSERT_EQ(summary.error, 0u);
    ASSERT_EQ(summary.hives.size(), 3u);
    EXPECT_EQ(summary.hives[0].name, L"hku.A");
    EXPECT_EQ(summary.hives[0].error, 0u);  // its previous file is where the request put it
    EXPECT_EQ(summary.hives[1].name, L"hklm.B");
    EXPECT_EQ(summary.hives[1].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));  // not swapped
    EXPECT_EQ(summary.hives[2].error, static_cast<DWORD>(ERROR_ACCESS_DENIED));   // never handed over
    EXPECT_TRUE(summary.AnySwapped());
    EXPECT_EQ(summary.restoredBackup, job.backupFile);
    EXPECT_EQ(summary.backupFile, data / L"20260102030405006");

    std::vector<maintenance::PreparedHive> prepared;
    test::TempFolder unpacked;
    ASSERT_EQ(maintenance::UnpackBackup(summary.backupFile, unpacked.Path(), prepared), 0u);
    EXPECT_EQ(FilesIn(unpacked.Path()), (std::vector<std::wstring>{L"hklm.B", L"hku.A", L"hku.C"}));
    EXPECT_EQ(test::ReadTextFile(unpacked / L"hku.A"), "A before");
    EXPECT_EQ(test::ReadTextFile(unpacked / L"hklm.B"), "restored B");
    EXPECT_EQ(test::ReadTextFile(unpacked / L"hku.C"), "C before");
    EXPECT_FALSE(test::FolderExists(staging));
}

TEST_F(StagingFolder, NothingSwappedLeavesTheRestoredBackupAlone) {
    test::TempFolder data;
    Put(L"hku.A", "restored A");
    maintenance::PendingJob job;
    job.kind = maintenance::PendingKind::Restore;
    job.backupFile = data / L"20250101000000000";
    job.hives = {{HKEY_USERS, L"A", staging + L"hku.A", staging + L"hku.A.bkp", 0}};
    maintenance::SummaryOutcome summary = maintenance::PackStagingFolder(job, L"20260102030405006", data.Path());
    ASSERT_EQ(summary.error, 0u);
    EXPECT_FALSE(summary.AnySwapped());
    EXPECT_EQ(summary.restoredBackup, L"");
    EXPECT_EQ(test::ReadTextFile(summary.backupFile), Wide("1\nhku.A\n10\n") + "restored A");
}

TEST_F(StagingFolder, EmptyRestoreGivesTheHeaderZeroUnderAFreeName) {
    test::TempFolder data;
    ASSERT_TRUE(test::WriteTextFile(data / L"20260102030405006", "taken"));
    maintenance::PendingJob job;
    job.kind = maintenance::PendingKind::Restore;
    maintenance::SummaryOutcome summary = maintenance::PackStagingFolder(job, L"20260102030405006", data.Path());
    ASSERT_EQ(summary.error, 0u);
    EXPECT_EQ(summary.backupFile, data / L"20260102030405007");
    EXPECT_EQ(test::ReadTextFile(summary.backupFile), Wide("0\n"));
    EXPECT_EQ(test::ReadTextFile(data / L"20260102030405006"), "taken");
    EXPECT_EQ(FilesIn(data.Path()).size(), 2u);  // no partial file left
}

TEST_F(StagingFolder, OptimizerSummaryClearsTheFolderAndPacksNothing) {
    test::TempFolder data;
    Put(L"1A.tmp", "compacted");
    Put(L"2B.tmp", "the key's previous file");
    maintenance::PendingJob job;
    job.hives = {{HKEY_LOCAL_MACHINE, L"SOFTWARE", staging + L"1A.tmp", staging + L"2B.tmp", 0},
                 {HKEY_USERS, L".DEFAULT", staging + L"3C.tmp", staging + L"4D.tmp", 0}};
    maintenance::SummaryOutcome summary = maintenance::PackStagingFolder(job, L"20260102030405006", data.Path());
    EXPECT_EQ(summary.error, 0u);
    ASSERT_EQ(summary.hives.size(), 2u);
    EXPECT_EQ(summary.hives[0].error, 0u);
    EXPECT_EQ(summary.hives[1].name, L"hku..DEFAULT");
    EXPECT_EQ(summary.hives[1].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(summary.backupFile, L"");
    EXPECT_TRUE(FilesIn(data.Path()).empty());
    EXPECT_FALSE(test::FolderExists(staging));
}

TEST_F(StagingFolder, CompactedCopiesOnePerKey) {
    ScratchHives hives;
    int steps = 0;
    DWORD folderError = 1;
    std::vector<maintenance::PreparedHive> copies =
        maintenance::SaveCompactedHives(hives.Sources(), [&] { ++steps; }, &folderError);
    EXPECT_EQ(folderError, 0u);
    EXPECT_EQ(steps, 3);
    ASSERT_EQ(copies.size(), 3u);
    for (const maintenance::PreparedHive& c : copies) {
        EXPECT_EQ(c.error, 0u) << c.subkey;
        EXPECT_NE(test::ReadTextFile(c.file), "") << c.subkey;
        // The second name is free, for the key's previous file.
        EXPECT_NE(c.oldFile, c.file);
        EXPECT_FALSE(test::FileExists(c.oldFile)) << c.subkey;
    }
    EXPECT_EQ(copies[0].root, HKEY_USERS);
    EXPECT_EQ(copies[2].root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(copies[2].subkey, L"SOFTWARE");

    // A key that is not there: its error, and no file left.
    std::wstring saved, spare;
    EXPECT_EQ(maintenance::SaveKeyToTempFile(hives.users.Handle(), L"missing", staging, &saved, &spare),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(test::FileExists(saved));
    EXPECT_EQ(FilesIn(staging).size(), 3u);
}

}  // namespace
