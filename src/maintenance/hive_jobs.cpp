#include "maintenance/hive_jobs.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include "framework/handles.h"
#include "framework/kill_point.h"
#include "registry/locations.h"
#include "registry/reg_api.h"

namespace maintenance {
namespace {

constexpr const wchar_t* kSettingsSection = L"settings";
constexpr const wchar_t* kRunOnceKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// Files are copied through one buffer of this size: a hive is never held whole in memory.
constexpr DWORD kCopyBuffer = 1 << 20;

const wchar_t* MarkName(PendingKind kind) { return kind == PendingKind::Optimizer ? L"Optimizer" : L"Restore"; }
const wchar_t* RunOnceName(PendingKind kind) {
    return kind == PendingKind::Optimizer ? L"Registry Optimizer" : L"Registry Restore Wizard";
}
const wchar_t* JobValueName(PendingKind kind) {
    return kind == PendingKind::Optimizer ? L"Optimizer job" : L"Restore job";
}

DWORD LastErrorOr(DWORD fallback) {
    DWORD rc = ::GetLastError();
    return rc != ERROR_SUCCESS ? rc : fallback;
}

bool EqualNoCase(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

std::wstring WithBackslash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Anything at the path, file or folder: a name that is taken.
bool PathTaken(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// "X:\..." or "\\server\...": a path that does not depend on the current folder.
bool IsFullPath(const std::wstring& path) {
    if (path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && path[2] == L'\\')
        return true;
    return path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

// Makes the folder and the folders it is in where they are missing; 0 when it is there.
DWORD MakeFolders(const std::wstring& folder) {
    const std::wstring base = WithBackslash(folder);
    // Past "X:\" or past "\\server\share\".
    size_t at = base[1] == L':' ? 3 : base.find(L'\\', base.find(L'\\', 2) + 1) + 1;
    if (at == 0) return ERROR_PATH_NOT_FOUND;
    for (size_t end; (end = base.find(L'\\', at)) != std::wstring::npos; at = end + 1)
        if (!::CreateDirectoryW(base.substr(0, end).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return LastErrorOr(ERROR_PATH_NOT_FOUND);
    return ERROR_SUCCESS;
}

bool EndsWithNoCase(const std::wstring& text, const wchar_t* end) {
    const size_t n = wcslen(end);
    return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, end) == 0;
}

// The names of the entries in `folder` (files, or with `folders` the subfolders but "." and
// ".."), in the order the file system lists them. A folder that is not there holds nothing; a
// listing cut short by anything else is an error, never a shorter list.
DWORD ListFolder(const std::wstring& folder, std::vector<std::wstring>& names, bool folders = false) {
    names.clear();
    WIN32_FIND_DATAW found;
    fw::FindHandle find(::FindFirstFileW((WithBackslash(folder) + L"*").c_str(), &found));
    if (!find) {
        DWORD rc = LastErrorOr(ERROR_PATH_NOT_FOUND);
        return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
    do {
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder != folders) continue;
        if (isFolder && (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)) continue;
        names.emplace_back(found.cFileName);
    } while (::FindNextFileW(find.get(), &found));
    DWORD rc = LastErrorOr(ERROR_NO_MORE_FILES);
    return rc == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : rc;
}

struct Buffer {
    std::unique_ptr<char[]> bytes{new (std::nothrow) char[kCopyBuffer]};
};

// Copies `count` bytes from the current position of `from` to `to`.
DWORD CopyBytes(HANDLE from, HANDLE to, uint64_t count, Buffer& buffer) {
    if (!buffer.bytes) return ERROR_NOT_ENOUGH_MEMORY;
    const SystemApi& calls = SystemCalls();
    while (count > 0) {
        DWORD want = static_cast<DWORD>(std::min<uint64_t>(count, kCopyBuffer)), got = 0, put = 0;
        if (!calls.ReadFile(from, buffer.bytes.get(), want, &got, nullptr)) return LastErrorOr(ERROR_READ_FAULT);
        // The file is shorter than it said: what is missing is never made up.
        if (got == 0) return ERROR_HANDLE_EOF;
        if (!calls.WriteFile(to, buffer.bytes.get(), got, &put, nullptr)) return LastErrorOr(ERROR_WRITE_FAULT);
        if (put != got) return ERROR_DISK_FULL;
        count -= got;
    }
    return ERROR_SUCCESS;
}

DWORD WriteAll(HANDLE to, const std::string& bytes) {
    DWORD put = 0;
    if (!SystemCalls().WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr))
        return LastErrorOr(ERROR_WRITE_FAULT);
    return put == bytes.size() ? ERROR_SUCCESS : ERROR_DISK_FULL;
}

// Where a file goes and under which entry name; an empty name leaves the file out.
using EntryNameFn = std::function<std::wstring(const std::wstring& fileName)>;

// With `consume`, each packed file is deleted as it is closed, done or not: the job that packs
// its own copies spares a pass of deletions.
PackOutcome PackFiles(const std::wstring& folder, const std::wstring& target, const EntryNameFn& entryName,
                      bool consume = false) {
    PackOutcome out;
    const std::wstring base = WithBackslash(folder);
    struct Source {
        fw::File file;
        uint64_t size;
    };
    std::vector<Source> sources;
    std::vector<std::wstring> names;
    if (DWORD rc = ListFolder(folder, names)) {
        out.error = rc;
        return out;
    }
    for (const std::wstring& name : names) {
        if (_wcsicmp((base + name).c_str(), target.c_str()) == 0) continue;
        std::wstring entry = entryName(name);
        if (entry.empty()) continue;
        // Not shared: a file another program writes meanwhile would not match its size.
        fw::File file(::CreateFileW((base + name).c_str(), GENERIC_READ | (consume ? DELETE : 0), 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | (consume ? FILE_FLAG_DELETE_ON_CLOSE : 0),
                                    nullptr));
        if (!file) {
            out.skipped.push_back({name, LastErrorOr(ERROR_OPEN_FAILED)});
            continue;
        }
        LARGE_INTEGER size{};
        if (!SystemCalls().GetFileSizeEx(file.get(), &size)) {
            out.skipped.push_back({name, LastErrorOr(ERROR_READ_FAULT)});
            continue;
        }
        // The size field is a signed 32-bit number: a larger file cannot be written truthfully.
        if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > codec::kMaxHiveFileBytes) {
            out.error = ERROR_FILE_TOO_LARGE;
            out.skipped.push_back({name, ERROR_FILE_TOO_LARGE});
            out.entries.clear();
            return out;
        }
        if (out.entries.size() >= codec::kMaxBackupEntries) {
            out.error = ERROR_TOO_MANY_OPEN_FILES;
            out.entries.clear();
            return out;
        }
        out.entries.push_back({entry, static_cast<uint32_t>(size.QuadPart)});
        out.sourceNames.push_back(name);
        sources.push_back({std::move(file), static_cast<uint64_t>(size.QuadPart)});
    }
    fw::File packed(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!packed) {
        out.error = LastErrorOr(ERROR_OPEN_FAILED);
        out.entries.clear();
        out.sourceNames.clear();
        return out;
    }
    Buffer buffer;
    DWORD rc = WriteAll(packed.get(), codec::BackupHeaderBytes(out.entries));
    for (size_t i = 0; rc == ERROR_SUCCESS && i < sources.size(); ++i) {
        rc = CopyBytes(sources[i].file.get(), packed.get(), sources[i].size, buffer);
        fw::KillPoint("pack-entry");
    }
    // On the disk before anyone relies on it: a record names it, or its sources are deleted.
    if (rc == ERROR_SUCCESS && !SystemCalls().FlushFileBuffers(packed.get())) rc = LastErrorOr(ERROR_WRITE_FAULT);
    if (rc != ERROR_SUCCESS) {
        packed.reset();
        ::DeleteFileW(target.c_str());
        out.error = rc;
        out.entries.clear();
        out.sourceNames.clear();
    }
    return out;
}

SYSTEMTIME NextMillisecond(const SYSTEMTIME& time) {
    FILETIME ft;
    if (!::SystemTimeToFileTime(&time, &ft)) return time;
    ULARGE_INTEGER n{{ft.dwLowDateTime, ft.dwHighDateTime}};
    n.QuadPart += 10000;
    ft = {n.LowPart, n.HighPart};
    SYSTEMTIME next = time;
    ::FileTimeToSystemTime(&ft, &next);
    return next;
}

std::wstring TimeName(const SYSTEMTIME& t) {
    return codec::BackupTimeName(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

// Moves `packed` to the first free time name from `time` on. A move that reports success is
// believed only when the file is there.
DWORD PlaceAt(const std::wstring& packed, const std::wstring& dataFolder, SYSTEMTIME time, std::wstring& placed) {
    placed.clear();
    if (!IsFullPath(dataFolder)) return ERROR_PATH_NOT_FOUND;
    const std::wstring base = WithBackslash(dataFolder);
    for (int attempt = 0; attempt < 1000; ++attempt, time = NextMillisecond(time)) {
        const std::wstring target = base + TimeName(time);
        // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move: that is the check.
        if (!SystemCalls().MoveFileEx(packed.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED)) {
            DWORD rc = LastErrorOr(ERROR_GEN_FAILURE);
            if (rc == ERROR_ALREADY_EXISTS || rc == ERROR_FILE_EXISTS) continue;  // taken meanwhile
            return rc;
        }
        if (!FileExists(target)) return ERROR_FILE_NOT_FOUND;
        placed = target;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_EXISTS;
}

// The top-level keys of one root, one at a time: `each` gets the index, the name (empty when
// it could not be listed) and the error of the listing. The error of counting them, else 0.
DWORD ForEachTopKey(HKEY root, const std::function<void(DWORD, const std::wstring&, DWORD)>& each) {
    DWORD count = 0;
    if (!root) return ERROR_INVALID_HANDLE;
    LONG counted = reg::Calls().QueryInfoKey(root, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr);
    if (counted != ERROR_SUCCESS) return static_cast<DWORD>(counted);
    for (DWORD i = 0; i < count; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        LONG rc = reg::Calls().EnumKeyEx(root, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        // Keys deleted since they were counted: the list ends, nothing failed.
        if (rc == ERROR_NO_MORE_ITEMS) break;
        each(i, rc == ERROR_SUCCESS ? std::wstring(name, length) : std::wstring(),
             static_cast<DWORD>(rc == ERROR_SUCCESS ? ERROR_SUCCESS : rc));
    }
    return ERROR_SUCCESS;
}

const wchar_t* PrefixOf(HKEY root) {
    if (root == HKEY_USERS) return L"hku";
    if (root == HKEY_LOCAL_MACHINE) return L"hklm";
    if (root == HKEY_CURRENT_USER) return L"hkcu";
    return nullptr;
}

HKEY RootOfPrefix(const std::wstring& prefix) {
    if (EqualNoCase(prefix, L"hku")) return HKEY_USERS;
    if (EqualNoCase(prefix, L"hklm")) return HKEY_LOCAL_MACHINE;
    if (EqualNoCase(prefix, L"hkcu")) return HKEY_CURRENT_USER;
    return nullptr;
}

// Opens the key for a save: with the backup privilege's own access where the system offers it,
// else for reading (RegSaveKeyW needs no more of the handle).
LONG OpenForSave(HKEY root, const std::wstring& subkey, reg::Key& key) {
    if (reg::OpenChild(root, subkey.c_str(), KEY_READ, key, REG_OPTION_BACKUP_RESTORE) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    return reg::OpenChild(root, subkey.c_str(), KEY_READ, key);
}

std::wstring SettingsKey(const fw::Profile& profile) { return profile.Subkey() + L"\\" + kSettingsSection; }

bool ParseTimeName(const std::wstring& name, SYSTEMTIME& t) {
    if (name.size() != 17 || name.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
    auto field = [&](size_t at, size_t n) { return static_cast<WORD>(std::stoi(name.substr(at, n))); };
    t = {};
    t.wYear = field(0, 4);
    t.wMonth = field(4, 2);
    t.wDay = field(6, 2);
    t.wHour = field(8, 2);
    t.wMinute = field(10, 2);
    t.wSecond = field(12, 2);
    t.wMilliseconds = field(14, 3);
    FILETIME check;
    return ::SystemTimeToFileTime(&t, &check) != FALSE;
}

}  // namespace

// ---- Folders and names ---------------------------------------------------------------------

std::wstring DataFolderOf(const std::wstring& journalFile) {
    if (!IsFullPath(journalFile)) return {};
    size_t slash = journalFile.rfind(L'\\');
    // "C:" alone would mean the current folder of drive C.
    return slash == 2 && journalFile[1] == L':' ? journalFile.substr(0, 3) : journalFile.substr(0, slash);
}

std::wstring WorkFolderOf(const std::wstring& dataFolder) {
    if (!IsFullPath(dataFolder)) return {};
    return WithBackslash(dataFolder) + L"tmp." + std::to_wstring(::GetCurrentProcessId()) + L"\\";
}

namespace {

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder(temp, n > MAX_PATH ? 0 : n);
    return IsFullPath(folder) ? WithBackslash(folder) : std::wstring();
}

// A work folder's lock: "<folder>.lock" (the folder's name without its backslash). Open, it
// is held by the job that works in the folder; whoever can open it knows that job has ended.
std::wstring LockFileOf(const std::wstring& workFolder) {
    std::wstring lock = workFolder;
    if (!lock.empty() && lock.back() == L'\\') lock.pop_back();
    return lock + L".lock";
}

fw::File TakeLock(const std::wstring& workFolder) {
    return fw::File(::CreateFileW(LockFileOf(workFolder).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

// "tmp" or "tmp.<digits>": a work folder's name, as this build and earlier ones make them.
bool IsWorkFolderName(const std::wstring& name) {
    if (_wcsicmp(name.c_str(), L"tmp") == 0) return true;
    return name.size() > 4 && _wcsnicmp(name.c_str(), L"tmp.", 4) == 0 &&
           name.find_first_not_of(L"0123456789", 4) == std::wstring::npos;
}

// Clears the work folders in `dataFolder` whose lock nobody holds: their jobs have ended.
void ClearEndedWorkFolders(const std::wstring& dataFolder) {
    std::vector<std::wstring> folders, files;
    ListFolder(dataFolder, folders, true);
    ListFolder(dataFolder, files);
    // A lock without its folder is cleared too.
    for (const std::wstring& file : files)
        if (EndsWithNoCase(file, L".lock")) folders.push_back(file.substr(0, file.size() - 5));
    const std::wstring base = WithBackslash(dataFolder);
    for (const std::wstring& name : folders) {
        if (!IsWorkFolderName(name)) continue;
        fw::File lock = TakeLock(base + name);
        if (!lock) continue;  // a running job's, or one that cannot be told: left alone
        ClearFolder(base + name);
    }
}

}  // namespace

std::wstring StagingFolder(PendingKind kind) {
    const std::wstring temp = TempFolder();
    if (temp.empty()) return {};
    return temp + L"tarvex\\" + (kind == PendingKind::Optimizer ? L"optimizer\\" : L"restore\\");
}

void ClearFolder(const std::wstring& folder) {
    if (!IsFullPath(folder)) return;
    const std::wstring base = WithBackslash(folder);
    std::vector<std::wstring> names;
    ListFolder(folder, names);
    for (const std::wstring& name : names) {
        const std::wstring path = base + name;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
    }
    ::RemoveDirectoryW(base.c_str());
}

bool ClearStagingFolder(const fw::Profile& profile, PendingKind kind) {
    PendingJob waiting;
    if (LoadPendingJob(profile, kind, waiting)) return false;
    const std::wstring staging = StagingFolder(kind);
    ClearFolder(staging);
    // The parent goes too once both kinds' folders are gone.
    if (!staging.empty()) ::RemoveDirectoryW((TempFolder() + L"tarvex").c_str());
    return true;
}

void ClearWorkFolders(const std::wstring& dataFolder, const fw::Profile& profile) {
    if (IsFullPath(dataFolder)) {
        ::CreateDirectoryW(dataFolder.c_str(), nullptr);
        ClearEndedWorkFolders(dataFolder);
    }
    ClearStagingFolder(profile, PendingKind::Optimizer);
    ClearStagingFolder(profile, PendingKind::Restore);
}

std::wstring HiveFileName(HKEY root, const std::wstring& subkey) {
    const wchar_t* prefix = PrefixOf(root);
    return prefix ? std::wstring(prefix) + L"." + subkey : std::wstring();
}

bool ParseHiveFileName(std::wstring_view name, HKEY& root, std::wstring& subkey) {
    if (!codec::IsSafeHiveFileName(name)) return false;
    size_t dot = name.find(L'.');
    root = RootOfPrefix(std::wstring(name.substr(0, dot)));
    subkey = std::wstring(name.substr(dot + 1));
    return root != nullptr;
}

HKEY HiveSources::Resolve(HKEY root) const {
    if (root == HKEY_USERS) return users;
    if (root == HKEY_LOCAL_MACHINE) return machine;
    if (root == HKEY_CURRENT_USER) return currentUser;
    return nullptr;
}

namespace {
std::mutex g_privilegesLock;
int g_privilegeHolders = 0;
}  // namespace

HivePrivileges::HivePrivileges() {
    std::lock_guard<std::mutex> hold(g_privilegesLock);
    if (g_privilegeHolders++ > 0) return;
    reg::SetProcessPrivilege(SE_BACKUP_NAME, true);
    reg::SetProcessPrivilege(SE_RESTORE_NAME, true);
}

HivePrivileges::~HivePrivileges() {
    std::lock_guard<std::mutex> hold(g_privilegesLock);
    if (--g_privilegeHolders > 0) return;
    reg::SetProcessPrivilege(SE_BACKUP_NAME, false);
    reg::SetProcessPrivilege(SE_RESTORE_NAME, false);
}

int CountHiveSteps(const HiveSources& sources) {
    int steps = 2;
    for (HKEY root : {sources.users, sources.machine}) {
        DWORD count = 0;
        if (root && reg::Calls().QueryInfoKey(root, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            steps += static_cast<int>(count);
    }
    return steps;
}

// ---- Backup ----------------------------------------------------------------------------------

bool BackupOutcome::Complete() const { return FirstError() == ERROR_SUCCESS; }

DWORD BackupOutcome::FirstError() const {
    if (error != ERROR_SUCCESS) return error;
    for (const HiveOutcome& h : hives)
        if (h.error != ERROR_SUCCESS) return h.error;
    return ERROR_SUCCESS;
}

namespace {
PackOutcome PackHiveFiles(const std::wstring& folder, const std::wstring& target, bool consume) {
    std::vector<HiveOutcome> strangers;
    PackOutcome out = PackFiles(folder, target, [&](const std::wstring& name) -> std::wstring {
        if (EqualNoCase(name, L"temp") || EqualNoCase(name, L"backup")) return {};
        // A restore would refuse the whole file for a name it cannot trust.
        if (!codec::IsSafeHiveFileName(name)) {
            strangers.push_back({name, ERROR_INVALID_NAME});
            return {};
        }
        return name;
    }, consume);
    out.skipped.insert(out.skipped.end(), strangers.begin(), strangers.end());
    return out;
}
}  // namespace

PackOutcome PackFolder(const std::wstring& folder, const std::wstring& target) {
    return PackHiveFiles(folder, target, false);
}

DWORD PlaceBackupFile(const std::wstring& packed, const std::wstring& dataFolder, std::wstring& placed) {
    SYSTEMTIME now;
    SystemCalls().GetLocalTime(&now);
    return PlaceAt(packed, dataFolder, now, placed);
}

BackupOutcome BackupAllHives(const std::wstring& dataFolder, const HiveSources& sources, const StepFn& step) {
    fw::KillPoint("backup-begin");
    BackupOutcome out;
    auto stepDone = [&] {
        if (step) step();
    };
    const std::wstring work = WorkFolderOf(dataFolder);
    if (work.empty()) {
        out.error = ERROR_PATH_NOT_FOUND;
        return out;
    }
    ::CreateDirectoryW(dataFolder.c_str(), nullptr);
    // What ended jobs left (copies of the machine's hives) goes; a running job's folder stays.
    ClearEndedWorkFolders(dataFolder);
    // This job's folder is its own while it holds the lock (another process may be clearing
    // ended jobs' folders and hold it for a moment).
    fw::File lock;
    for (int attempt = 0; attempt < 50 && !(lock = TakeLock(work)); ++attempt) ::Sleep(20);
    if (!lock) {
        out.error = LastErrorOr(ERROR_SHARING_VIOLATION);
        return out;
    }
    // A folder of this name left by an ended process of the same id never joins this job.
    ClearFolder(work);
    if (!::CreateDirectoryW(work.c_str(), nullptr)) {
        out.error = LastErrorOr(ERROR_PATH_NOT_FOUND);
        return out;
    }
    for (HKEY predefined : {HKEY_USERS, HKEY_LOCAL_MACHINE}) {
        const std::wstring prefix = PrefixOf(predefined);
        HKEY root = sources.Resolve(predefined);
        DWORD counted = ForEachTopKey(root, [&](DWORD index, const std::wstring& name, DWORD listed) {
            HiveOutcome hive{name.empty() ? prefix + L".#" + std::to_wstring(index) : prefix + L"." + name, listed};
            if (hive.error == ERROR_SUCCESS && !codec::IsSafeHiveFileName(hive.name)) hive.error = ERROR_INVALID_NAME;
            if (hive.error == ERROR_SUCCESS) {
                reg::Key key;
                hive.error = static_cast<DWORD>(OpenForSave(root, name, key));
                if (hive.error == ERROR_SUCCESS) {
                    const std::wstring file = work + hive.name;
                    hive.error = static_cast<DWORD>(reg::Calls().SaveKey(key.get(), file.c_str(), nullptr));
                    if (hive.error != ERROR_SUCCESS) ::DeleteFileW(file.c_str());
                    fw::KillPoint("backup-hive");
                }
            }
            out.hives.push_back(std::move(hive));
            stepDone();
        });
        // A root whose keys cannot be counted lacks them all: never an empty, complete part.
        if (counted != ERROR_SUCCESS) out.hives.push_back({prefix + L".*", counted});
    }

    const std::wstring packed = work + L"backup";
    PackOutcome pack = PackHiveFiles(work, packed, true);
    stepDone();
    for (const HiveOutcome& skipped : pack.skipped)
        for (HiveOutcome& hive : out.hives)
            if (_wcsicmp(hive.name.c_str(), skipped.name.c_str()) == 0 && hive.error == ERROR_SUCCESS)
                hive.error = skipped.error;
    if (pack.error == ERROR_SUCCESS) {
        // A key the system reported saved is in the backup only when its file was packed.
        for (HiveOutcome& hive : out.hives) {
            if (hive.error != ERROR_SUCCESS) continue;
            bool packedIt = false;
            for (const codec::BackupEntry& entry : pack.entries)
                packedIt = packedIt || _wcsicmp(entry.name.c_str(), hive.name.c_str()) == 0;
            if (!packedIt) hive.error = ERROR_FILE_NOT_FOUND;
        }
    }
    out.error = pack.error != ERROR_SUCCESS ? pack.error : PlaceBackupFile(packed, dataFolder, out.file);
    fw::KillPoint("backup-placed");
    stepDone();
    // Done or not, nothing stays behind: no record would ever name it.
    ClearFolder(work);
    return out;
}

// ---- Restore ---------------------------------------------------------------------------------

DWORD UnpackBackup(const std::wstring& backupFile, const std::wstring& folder, std::vector<PreparedHive>& hives,
                   std::wstring* leftover) {
    hives.clear();
    if (leftover) leftover->clear();
    if (!IsFullPath(folder)) return ERROR_PATH_NOT_FOUND;
    fw::File source(::CreateFileW(backupFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source) return LastErrorOr(ERROR_FILE_NOT_FOUND);
    LARGE_INTEGER length{};
    if (!SystemCalls().GetFileSizeEx(source.get(), &length)) return LastErrorOr(ERROR_READ_FAULT);
    const size_t prefixBytes = static_cast<size_t>(
        std::min<uint64_t>(static_cast<uint64_t>(length.QuadPart), codec::kMaxBackupHeaderBytes));
    std::unique_ptr<char[]> prefix(new (std::nothrow) char[prefixBytes + 1]);
    if (!prefix) return ERROR_NOT_ENOUGH_MEMORY;
    size_t have = 0;
    while (have < prefixBytes) {
        DWORD got = 0;
        if (!SystemCalls().ReadFile(source.get(), prefix.get() + have, static_cast<DWORD>(prefixBytes - have), &got,
                                    nullptr))
            return LastErrorOr(ERROR_READ_FAULT);
        if (got == 0) break;  // shorter than its size said: the header check or the copy tells
        have += got;
    }
    codec::BackupHeader header;
    if (codec::ParseBackupHeader(std::string_view(prefix.get(), have), static_cast<uint64_t>(length.QuadPart),
                                 header) != codec::BackupHeaderError::None)
        return ERROR_FILE_CORRUPT;
    prefix.reset();

    const std::wstring base = WithBackslash(folder);
    // A folder the caller could not clear (a file in it locked) is taken as it is, as long as
    // nothing in it stands where this restore's files go.
    if (DWORD rc = MakeFolders(base)) return rc;
    for (const codec::BackupEntry& entry : header.entries) {
        for (const std::wstring& path : {base + entry.name, base + entry.name + L".bkp"}) {
            if (!PathTaken(path)) continue;
            if (leftover) *leftover = path;
            return ERROR_ALREADY_EXISTS;
        }
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(header.dataOffset);
    if (!::SetFilePointerEx(source.get(), at, nullptr, FILE_BEGIN)) return LastErrorOr(ERROR_SEEK);
    Buffer buffer;
    for (const codec::BackupEntry& entry : header.entries) {
        PreparedHive hive;
        hive.file = base + entry.name;
        hive.oldFile = hive.file + L".bkp";
        ParseHiveFileName(entry.name, hive.root, hive.subkey);
        // Always a new file: two names the file system takes for one never share it.
        fw::File out(::CreateFileW(hive.file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
        DWORD rc = out ? CopyBytes(source.get(), out.get(), entry.size, buffer) : LastErrorOr(ERROR_OPEN_FAILED);
        if (rc != ERROR_SUCCESS) {
            // Half a restore is never handed over: what it wrote goes, nothing else.
            if (out) {
                out.reset();
                ::DeleteFileW(hive.file.c_str());
            } else if (leftover && (rc == ERROR_FILE_EXISTS || rc == ERROR_ALREADY_EXISTS)) {
                *leftover = hive.file;
            }
            DeletePreparedFiles(hives);
            hives.clear();
            return rc;
        }
        hives.push_back(std::move(hive));
    }
    return ERROR_SUCCESS;
}

// ---- Compaction ------------------------------------------------------------------------------

DWORD SaveKeyToTempFile(HKEY root, const std::wstring& subkey, const std::wstring& folder, std::wstring* saved,
                        std::wstring* spare) {
    std::wstring where = folder.empty() ? TempFolder() : folder;
    if (!IsFullPath(where)) return ERROR_PATH_NOT_FOUND;
    wchar_t shortPath[MAX_PATH + 1] = {};
    DWORD n = ::GetShortPathNameW(where.c_str(), shortPath, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH) where.assign(shortPath, n);
    // The fresh name's ".old" is the spare: no other fresh name ends so, and a copy keeps its
    // name taken until the summary, so the spare is this key's alone. A name whose spare is
    // somehow taken is passed over (held until a free one is found).
    std::vector<std::wstring> passedOver;
    std::wstring first;
    for (int attempt = 0; attempt < 16 && first.empty(); ++attempt) {
        wchar_t name[MAX_PATH + 1] = {};
        if (!::GetTempFileNameW(where.c_str(), L"", 0, name)) break;
        if (PathTaken(std::wstring(name) + L".old")) passedOver.emplace_back(name);
        else first = name;
    }
    const DWORD nameError = first.empty() ? LastErrorOr(ERROR_FILE_EXISTS) : ERROR_SUCCESS;
    for (const std::wstring& name : passedOver) ::DeleteFileW(name.c_str());
    if (first.empty()) return nameError;
    // The system saves only to a file that is not there.
    ::DeleteFileW(first.c_str());
    if (saved) *saved = first;
    if (spare) *spare = first + L".old";
    reg::Key key;
    LONG rc = OpenForSave(root, subkey, key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    rc = reg::Calls().SaveKey(key.get(), first.c_str(), nullptr);
    if (rc != ERROR_SUCCESS) ::DeleteFileW(first.c_str());
    return static_cast<DWORD>(rc);
}

std::vector<PreparedHive> SaveCompactedHives(const HiveSources& sources, const StepFn& step, DWORD* folderError) {
    std::vector<PreparedHive> hives;
    if (folderError) *folderError = ERROR_SUCCESS;
    const std::wstring staging = StagingFolder(PendingKind::Optimizer);
    if (staging.empty()) {
        if (folderError) *folderError = ERROR_PATH_NOT_FOUND;
        return hives;
    }
    if (DWORD rc = MakeFolders(staging)) {
        if (folderError) *folderError = rc;
        return hives;
    }
    for (HKEY predefined : {HKEY_USERS, HKEY_LOCAL_MACHINE}) {
        HKEY root = sources.Resolve(predefined);
        DWORD counted = ForEachTopKey(root, [&](DWORD index, const std::wstring& name, DWORD listed) {
            PreparedHive hive;
            hive.root = predefined;
            hive.subkey = listed == ERROR_SUCCESS ? name : L"#" + std::to_wstring(index);
            hive.error = listed != ERROR_SUCCESS ? listed
                                                 : SaveKeyToTempFile(root, name, staging, &hive.file, &hive.oldFile);
            hives.push_back(std::move(hive));
            if (step) step();
        });
        if (counted != ERROR_SUCCESS) hives.push_back({predefined, L"*", L"", L"", counted});
    }
    return hives;
}

// ---- Handing over to the system, and the restart -------------------------------------------

void RequestReplacement(std::vector<PreparedHive>& hives, const HiveSources& sources) {
    // The system takes the request only from a process that holds these.
    HivePrivileges privileges;
    for (PreparedHive& hive : hives) {
        hive.oldFileWasFree = false;
        if (hive.error != ERROR_SUCCESS) continue;
        HKEY root = sources.Resolve(hive.root);
        if (!root) {
            hive.error = ERROR_INVALID_HANDLE;
            continue;
        }
        // The summary takes a file at oldFile for the sign of the swap: one there already
        // would claim a swap that never happened.
        if (hive.oldFile.empty() || PathTaken(hive.oldFile)) {
            hive.error = ERROR_ALREADY_EXISTS;
            continue;
        }
        hive.oldFileWasFree = true;
        hive.error = static_cast<DWORD>(
            reg::Calls().ReplaceKey(root, hive.subkey.c_str(), hive.file.c_str(), hive.oldFile.c_str()));
    }
}

void DeletePreparedFiles(const std::vector<PreparedHive>& hives) {
    for (const PreparedHive& hive : hives)
        if (!hive.file.empty()) ::DeleteFileW(hive.file.c_str());
}

DWORD SavePendingJob(const fw::Profile& profile, const PendingJob& job) {
    // Each text behind a mark, so an empty one does not end the list.
    std::wstring data;
    auto put = [&](const std::wstring& text) {
        data += L'|';
        data += text;
        data += L'\0';
    };
    put(job.backupFile);
    for (const PreparedHive& hive : job.hives) {
        const wchar_t* prefix = PrefixOf(hive.root);
        put(prefix ? prefix : L"");
        put(hive.subkey);
        put(hive.file);
        put(hive.oldFile);
        put(std::to_wstring(hive.error));
        put(hive.oldFileWasFree ? L"1" : L"0");
    }
    data += L'\0';
    reg::Key key;
    LONG rc = reg::CreateChild(HKEY_CURRENT_USER, SettingsKey(profile).c_str(), KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    return static_cast<DWORD>(::RegSetValueExW(key.get(), JobValueName(job.kind), 0, REG_MULTI_SZ,
                                               reinterpret_cast<const BYTE*>(data.data()),
                                               static_cast<DWORD>(data.size() * sizeof(wchar_t))));
}

bool LoadPendingJob(const fw::Profile& profile, PendingKind kind, PendingJob& job) {
    job = PendingJob{};
    job.kind = kind;
    const std::wstring key = SettingsKey(profile);
    DWORD bytes = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), JobValueName(kind), RRF_RT_REG_MULTI_SZ, nullptr, nullptr,
                       &bytes) != ERROR_SUCCESS)
        return false;
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), JobValueName(kind), RRF_RT_REG_MULTI_SZ, nullptr, data.data(),
                       &bytes) != ERROR_SUCCESS)
        return false;
    std::vector<std::wstring> texts;
    for (size_t at = 0; at < data.size() && data[at] != L'\0';) {
        size_t end = data.find(L'\0', at);
        if (end == std::wstring::npos || data[at] != L'|') return false;
        texts.push_back(data.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    constexpr size_t kPerHive = 6;
    if (texts.empty() || (texts.size() - 1) % kPerHive != 0) return false;
    job.backupFile = texts[0];
    for (size_t i = 1; i < texts.size(); i += kPerHive) {
        PreparedHive hive;
        hive.root = RootOfPrefix(texts[i]);
        hive.subkey = texts[i + 1];
        hive.file = texts[i + 2];
        hive.oldFile = texts[i + 3];
        hive.error = static_cast<DWORD>(wcstoul(texts[i + 4].c_str(), nullptr, 10));
        hive.oldFileWasFree = texts[i + 5] == L"1";
        job.hives.push_back(std::move(hive));
    }
    return true;
}

void ForgetPendingJob(const fw::Profile& profile, PendingKind kind) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, SettingsKey(profile).c_str(), JobValueName(kind));
}

DWORD SetPendingMarks(const fw::Profile& profile, PendingKind kind, const std::wstring& programPath) {
    reg::Key settings;
    LONG rc = reg::CreateChild(HKEY_CURRENT_USER, SettingsKey(profile).c_str(), KEY_SET_VALUE, settings);
    DWORD one = 1;
    if (rc == ERROR_SUCCESS)
        rc = ::RegSetValueExW(settings.get(), MarkName(kind), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                              sizeof one);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    reg::Key runOnce;
    rc = reg::CreateChild(HKEY_LOCAL_MACHINE, kRunOnceKey, KEY_SET_VALUE, runOnce);
    if (rc == ERROR_SUCCESS)
        rc = ::RegSetValueExW(runOnce.get(), RunOnceName(kind), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(programPath.c_str()),
                              static_cast<DWORD>((programPath.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS) {
        // Half the marks would show the summary at the next start without the job done.
        ::RegDeleteValueW(settings.get(), MarkName(kind));
        return static_cast<DWORD>(rc);
    }
    ::RegFlushKey(HKEY_LOCAL_MACHINE);
    ::RegFlushKey(HKEY_USERS);
    return ERROR_SUCCESS;
}

DWORD ClearPendingMarks(const fw::Profile& profile, PendingKind kind) {
    auto removeValue = [](HKEY root, const std::wstring& subkey, const wchar_t* name) -> DWORD {
        reg::Key key;
        LONG rc = reg::OpenChild(root, subkey.c_str(), KEY_SET_VALUE, key);
        if (rc == ERROR_SUCCESS) rc = ::RegDeleteValueW(key.get(), name);
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(rc);
    };
    DWORD first = removeValue(HKEY_CURRENT_USER, SettingsKey(profile), MarkName(kind));
    DWORD second = removeValue(HKEY_LOCAL_MACHINE, kRunOnceKey, RunOnceName(kind));
    return first != ERROR_SUCCESS ? first : second;
}

SystemApi& SystemCalls() {
    static SystemApi api;
    return api;
}

DWORD RequestRestart() {
    reg::SetProcessPrivilege(SE_SHUTDOWN_NAME, true);
    if (!SystemCalls().ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED))
        return LastErrorOr(ERROR_GEN_FAILURE);
    return ERROR_SUCCESS;
}

// ---- After the restart -------------------------------------------------------------------

bool SummaryOutcome::AnySwapped() const {
    for (const HiveOutcome& hive : hives)
        if (hive.error == ERROR_SUCCESS) return true;
    return false;
}

SummaryOutcome PackStagingFolder(const PendingJob& job, const std::wstring& timeName, const std::wstring& dataFolder) {
    SummaryOutcome out;
    for (const PreparedHive& hive : job.hives) {
        HiveOutcome seen{HiveFileName(hive.root, hive.subkey), hive.error};
        if (seen.name.empty()) seen.name = hive.file;
        // The system's answer to the request proves nothing: the swap shows in the key's
        // previous file, which it moves to the name the request gave, where the hand-over saw
        // nothing. Reading a value back would be a stronger check, but only a real swap gives
        // one to read, and the previous file is the swap's own trace: it is enough.
        if (seen.error == ERROR_SUCCESS && (!hive.oldFileWasFree || hive.oldFile.empty() || !FileExists(hive.oldFile)))
            seen.error = ERROR_FILE_NOT_FOUND;
        out.hives.push_back(std::move(seen));
    }
    const std::wstring staging = StagingFolder(job.kind);
    if (job.kind == PendingKind::Optimizer) {
        // Only this job's files: whatever else is there belongs to no one the summary knows.
        for (const PreparedHive& hive : job.hives) {
            for (const std::wstring* path : {&hive.file, &hive.oldFile}) {
                if (path->empty()) continue;
                ::SetFileAttributesW(path->c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path->c_str());
            }
        }
        if (!staging.empty()) ::RemoveDirectoryW(staging.c_str());
        return out;
    }
    if (staging.empty() || !IsFullPath(dataFolder)) {
        out.error = ERROR_PATH_NOT_FOUND;
        return out;
    }
    ::CreateDirectoryW(dataFolder.c_str(), nullptr);
    wchar_t partial[MAX_PATH + 1] = {};
    if (!::GetTempFileNameW(dataFolder.c_str(), L"bkp", 0, partial)) {
        out.error = LastErrorOr(ERROR_PATH_NOT_FOUND);
        return out;
    }
    std::vector<std::wstring> present;
    if (DWORD rc = ListFolder(staging, present)) {
        ::DeleteFileW(partial);
        out.error = rc;
        return out;
    }
    auto has = [&](const std::wstring& name) {
        for (const std::wstring& p : present)
            if (_wcsicmp(p.c_str(), name.c_str()) == 0) return true;
        return false;
    };
    PackOutcome pack = PackFiles(staging, partial, [&](const std::wstring& name) -> std::wstring {
        // "X.bkp" is key X as it was before the restore: packed as X, so that this backup
        // restores it. A swapped X is live (and locked); an X beside its ".bkp" is not taken.
        if (EndsWithNoCase(name, L".bkp")) {
            std::wstring key = name.substr(0, name.size() - 4);
            return codec::IsSafeHiveFileName(key) ? key : std::wstring();
        }
        if (!codec::IsSafeHiveFileName(name) || has(name + L".bkp")) return {};
        return name;
    });
    out.skipped = pack.skipped;
    if (pack.error == ERROR_SUCCESS) {
        SYSTEMTIME start;
        if (!ParseTimeName(timeName, start)) SystemCalls().GetLocalTime(&start);
        pack.error = PlaceAt(partial, dataFolder, start, out.backupFile);
    }
    if (pack.error != ERROR_SUCCESS) {
        ::DeleteFileW(partial);
        out.error = pack.error;
        return out;  // the staging folder stays for another try
    }
    if (out.AnySwapped()) out.restoredBackup = job.backupFile;
    // The packed files are in the new backup (flushed, in place); whatever was not packed stays:
    // a hive's file that could not be read is never lost here.
    for (const std::wstring& name : pack.sourceNames) {
        const std::wstring path = staging + name;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
    }
    ::RemoveDirectoryW(staging.c_str());
    return out;
}

}  // namespace maintenance
