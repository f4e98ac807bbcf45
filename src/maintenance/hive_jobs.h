// The jobs over the machine's hives: the full backup into one backup file, unpacking a backup
// for a restore, the compacted copies of the optimizer, handing prepared files to the system to
// take the hives' place at the next start, the marks that carry a pending job across that
// restart, and the summary's packing after it. No window: callers show progress and results.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/backup_format.h"
#include "framework/profile.h"

namespace maintenance {

// The two jobs that wait for a restart.
enum class PendingKind { Optimizer, Restore };

// ---- Folders and names ---------------------------------------------------------------------
// A folder is only ever a full path (a drive or a share): where one cannot be named so, these
// give an empty text and the jobs fail with ERROR_PATH_NOT_FOUND.

// The data folder: the journal file's path up to its last backslash (without it, except after
// a drive).
std::wstring DataFolderOf(const std::wstring& journalFile);
// "<data folder>\tmp.<process id>\": where this process assembles a backup. A job holds
// "<its folder>.lock" open while it runs, so other processes leave its folder alone.
std::wstring WorkFolderOf(const std::wstring& dataFolder);
// "<system temporary folder>\tarvex\optimizer\" or "...\restore\": where each kind of job stages
// the files it hands to the system.
std::wstring StagingFolder(PendingKind kind);
// Clears the attributes of and deletes every file (not folder) in `folder`, then removes it.
void ClearFolder(const std::wstring& folder);
// Clears the staging folder of `kind` unless a job of that kind waits for the restart (its
// files are the ones the system was asked to take). True when it was cleared.
bool ClearStagingFolder(const fw::Profile& profile, PendingKind kind);
// Creates the data folder when missing, clears the work folders that jobs no longer running
// left behind, and each staging folder whose kind has no job waiting.
void ClearWorkFolders(const std::wstring& dataFolder, const fw::Profile& profile);

// "hku.<subkey>" for HKEY_USERS, "hklm.<subkey>" for HKEY_LOCAL_MACHINE, "hkcu.<subkey>".
std::wstring HiveFileName(HKEY root, const std::wstring& subkey);
// Accepts only codec::IsSafeHiveFileName names; cuts at the first dot ("hku..DEFAULT" gives
// HKEY_USERS and ".DEFAULT").
bool ParseHiveFileName(std::wstring_view name, HKEY& root, std::wstring& subkey);

// Where the hive jobs find the top-level keys: HKEY_USERS and HKEY_LOCAL_MACHINE, and the
// current user for "hkcu" names. Tests put scratch keys in their place.
struct HiveSources {
    HKEY users = HKEY_USERS;
    HKEY machine = HKEY_LOCAL_MACHINE;
    HKEY currentUser = HKEY_CURRENT_USER;
    // The key that stands for a predefined root in these sources (null for another root).
    HKEY Resolve(HKEY root) const;
};

// The backup and restore privileges, switched on while at least one of these objects lives (so
// a job may hold them inside a caller that holds them too).
class HivePrivileges {
public:
    HivePrivileges();
    ~HivePrivileges();
    HivePrivileges(const HivePrivileges&) = delete;
    HivePrivileges& operator=(const HivePrivileges&) = delete;
};

// One top-level key of a job: its hive file name and the result of its step (0 = done).
struct HiveOutcome {
    std::wstring name;
    DWORD error = ERROR_SUCCESS;
};

// Called after every finished step of a job (the job panel repaints).
using StepFn = std::function<void()>;
// The steps of a backup: the top-level keys of both roots, and two.
int CountHiveSteps(const HiveSources& sources);

// ---- Backup ----------------------------------------------------------------------------------

struct BackupOutcome {
    // 0 when the backup file is in place; otherwise nothing was recorded and `file` is empty.
    DWORD error = ERROR_SUCCESS;
    std::wstring file;
    // Every top-level key in the order of the job, saved or not; a key that could not be
    // listed is named "<prefix>.#<index>", a root whose keys could not be counted "<prefix>.*".
    std::vector<HiveOutcome> hives;
    bool Complete() const;
    // `error`, else the first hive's error, else 0.
    DWORD FirstError() const;
};

// Saves every top-level key of both roots (RegSaveKeyW) into the work folder of `dataFolder`,
// packs the files into one backup file and moves it to a free 17-digit name of the local time
// in the data folder. A key reported saved is done only when its file is in the backup. The
// caller holds HivePrivileges.
BackupOutcome BackupAllHives(const std::wstring& dataFolder, const HiveSources& sources, const StepFn& step);

// Packs the hive files of `folder` (not folders, not "temp" or "backup") into the backup file
// `target`, streaming each file; a file that cannot be opened, or whose name is no hive file
// name (ERROR_INVALID_NAME), is skipped and named in `skipped`. A file of 2 GiB or more fails
// the pack (ERROR_FILE_TOO_LARGE, the file named in `skipped`): no size is ever written
// wrapped. The target is flushed to the disk before the pack counts as done.
struct PackOutcome {
    DWORD error = ERROR_SUCCESS;
    // The packed entries in header order, and the names of the files they came from.
    std::vector<codec::BackupEntry> entries;
    std::vector<std::wstring> sourceNames;
    std::vector<HiveOutcome> skipped;
};
PackOutcome PackFolder(const std::wstring& folder, const std::wstring& target);

// Moves `packed` into `dataFolder` under the 17-digit name of the current local time, or of
// the next free millisecond when that name is taken; `placed` gets the full path.
DWORD PlaceBackupFile(const std::wstring& packed, const std::wstring& dataFolder, std::wstring& placed);

// ---- Restore ---------------------------------------------------------------------------------

// One hive file ready to take a key's place: the key (a predefined root and its subkey), the
// prepared file, and the name the key's present file gets when the system swaps them.
struct PreparedHive {
    HKEY root = nullptr;
    std::wstring subkey, file, oldFile;
    DWORD error = ERROR_SUCCESS;  // of the preparation, then of the request to the system
    // The hand-over found nothing at `oldFile`: a file there after the restart was put there
    // by the system's swap.
    bool oldFileWasFree = false;
};

// Checks the whole header against the file's length first (count, names, sizes): a damaged
// file writes nothing and gives ERROR_FILE_CORRUPT. Then makes `folder` (one that is there is
// taken as it is) and refuses with ERROR_ALREADY_EXISTS, writing nothing, when an entry's file
// or its ".bkp" is already there (`leftover` gets its path). Otherwise writes each entry as a
// new file under its name, streaming from the file; `hives` gets one item per entry, with
// `oldFile` the file's path followed by ".bkp". A failure takes back the files written.
DWORD UnpackBackup(const std::wstring& backupFile, const std::wstring& folder, std::vector<PreparedHive>& hives,
                   std::wstring* leftover = nullptr);

// ---- Compaction ------------------------------------------------------------------------------

// Saves the key to a fresh temporary name in `folder` (the system's temporary folder when
// empty); `spare` gets that name followed by ".old", which no other fresh name can be, checked
// free. 0 when saved.
DWORD SaveKeyToTempFile(HKEY root, const std::wstring& subkey, const std::wstring& folder, std::wstring* saved,
                        std::wstring* spare);
// A compacted copy of every top-level key of both roots in the optimizer's staging folder; one
// item per key with its own result (a root whose keys cannot be counted gives the item "*"). `folderError` gets the error when the staging folder cannot be made
// (the list is then empty).
std::vector<PreparedHive> SaveCompactedHives(const HiveSources& sources, const StepFn& step, DWORD* folderError);

// ---- Handing over to the system, and the restart -------------------------------------------

// Asks the system to put each prepared file in its key's place at the next start
// (RegReplaceKeyW through the registry's call table, with HivePrivileges held); each item's
// `error` gets the answer. A hive that failed its preparation is not handed over, nor one whose
// `oldFile` is already there (ERROR_ALREADY_EXISTS): the summary's check would see that file.
void RequestReplacement(std::vector<PreparedHive>& hives, const HiveSources& sources);
// Deletes the prepared files of hives that will not wait for the restart.
void DeletePreparedFiles(const std::vector<PreparedHive>& hives);

// What waits for the restart: the kind, the hives handed over and, for a restore, the backup
// file restored. Kept in the settings section so the summary can check what really happened.
struct PendingJob {
    PendingKind kind = PendingKind::Optimizer;
    std::vector<PreparedHive> hives;
    std::wstring backupFile;
};
DWORD SavePendingJob(const fw::Profile& profile, const PendingJob& job);
bool LoadPendingJob(const fw::Profile& profile, PendingKind kind, PendingJob& job);
void ForgetPendingJob(const fw::Profile& profile, PendingKind kind);

// The marks: settings value "Optimizer" or "Restore" = 1 and the RunOnce value ("Registry
// Optimizer" or "Registry Restore Wizard") naming the program. 0, or the first failure.
DWORD SetPendingMarks(const fw::Profile& profile, PendingKind kind, const std::wstring& programPath);
DWORD ClearPendingMarks(const fw::Profile& profile, PendingKind kind);

// The restart, the clock and the file calls of the jobs, through a table a test replaces (a test
// never restarts the machine; it gives a clock that stands still, a move that fails, a size of
// 2 GiB without writing one).
struct SystemApi {
    decltype(&::ExitWindowsEx) ExitWindowsEx = ::ExitWindowsEx;
    decltype(&::GetLocalTime) GetLocalTime = ::GetLocalTime;
    decltype(&::MoveFileExW) MoveFileEx = ::MoveFileExW;
    decltype(&::GetFileSizeEx) GetFileSizeEx = ::GetFileSizeEx;
    decltype(&::ReadFile) ReadFile = ::ReadFile;
    decltype(&::WriteFile) WriteFile = ::WriteFile;
    decltype(&::FlushFileBuffers) FlushFileBuffers = ::FlushFileBuffers;
};
SystemApi& SystemCalls();
class ScopedSystemApi {
public:
    explicit ScopedSystemApi(const SystemApi& replacement) : saved_(SystemCalls()) { SystemCalls() = replacement; }
    ~ScopedSystemApi() { SystemCalls() = saved_; }
    ScopedSystemApi(const ScopedSystemApi&) = delete;
    ScopedSystemApi& operator=(const ScopedSystemApi&) = delete;

private:
    SystemApi saved_;
};
// Switches on the shutdown privilege and asks Windows to restart; 0 when it took the request.
DWORD RequestRestart();

// ---- After the restart -------------------------------------------------------------------

struct SummaryOutcome {
    // Each hive handed over, with 0 only when its swap is seen to have happened (the key's
    // previous file is where the request said it would go).
    std::vector<HiveOutcome> hives;
    // Restore kind: the new backup file (empty when none was made) and the error of packing it.
    std::wstring backupFile;
    DWORD error = ERROR_SUCCESS;
    // Restore kind: the restored backup (the job's backupFile) once at least one hive is seen
    // swapped, so its record and file can go; empty while nothing was restored.
    std::wstring restoredBackup;
    // Restore kind: hive files of the staging folder that could not be packed; they stay there.
    std::vector<HiveOutcome> skipped;
    // At least one hive is seen swapped.
    bool AnySwapped() const;
};
// The summary's work: checks the job's hives. For a restore it packs the restore's staging
// folder into a backup file named `timeName` (or the next free name) in `dataFolder` and then
// deletes the files it packed; for a compaction it deletes the job's own files.
SummaryOutcome PackStagingFolder(const PendingJob& job, const std::wstring& timeName, const std::wstring& dataFolder);

}  // namespace maintenance
