// The full backup of this machine's hives (HKEY_USERS and HKEY_LOCAL_MACHINE top-level keys:
// save, pack into one file, put in place) beside the floor: plain RegSaveKeyW calls of the
// same keys, opened the same way, into files of the same names. Prints both times and their
// ratio, best of a few rounds; no ratio when the two did not save the same keys. Also shown:
// the packing of the plain saves alone, the deletion of their files (which the backup must do
// and the floor need not), and the backup without its flush to the disk. Run it pinned to one
// core together with the wineserver.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "maintenance/hive_jobs.h"

namespace {

using bench::Seconds;

std::wstring Folder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name;
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(::towupper(c));
    return text;
}

// Saves every top-level key of both roots into `folder` under its hive file name, the key
// opened as the backup opens it; `saved` gets the names, the result is the bytes written.
unsigned long long PlainSaves(const std::wstring& folder, std::set<std::wstring>& saved) {
    unsigned long long bytes = 0;
    saved.clear();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (HKEY root : {HKEY_USERS, HKEY_LOCAL_MACHINE}) {
        DWORD count = 0;
        ::RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
        for (DWORD i = 0; i < count; ++i) {
            wchar_t name[256];
            DWORD length = 256;
            if (::RegEnumKeyExW(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
            const std::wstring hive = maintenance::HiveFileName(root, name);
            HKEY key = nullptr;
            if (::RegOpenKeyExW(root, name, REG_OPTION_BACKUP_RESTORE, KEY_READ, &key) != ERROR_SUCCESS &&
                ::RegOpenKeyExW(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
                continue;
            const std::wstring file = folder + L"\\" + hive;
            if (::RegSaveKeyW(key, file.c_str(), nullptr) == ERROR_SUCCESS) {
                WIN32_FILE_ATTRIBUTE_DATA a;
                if (::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &a))
                    bytes += (static_cast<unsigned long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
                saved.insert(Upper(hive));
            }
            ::RegCloseKey(key);
        }
    }
    return bytes;
}

BOOL WINAPI NoFlush(HANDLE) { return TRUE; }

struct Backup {
    double seconds = 0;
    unsigned long long bytes = 0;
    std::set<std::wstring> saved;
    DWORD error = ERROR_SUCCESS;
};

Backup RunBackup(const std::wstring& dataFolder) {
    Backup b;
    auto start = std::chrono::steady_clock::now();
    maintenance::BackupOutcome result = maintenance::BackupAllHives(dataFolder, {}, {});
    b.seconds = Seconds(start);
    b.error = result.error;
    for (const auto& h : result.hives)
        if (h.error == ERROR_SUCCESS) b.saved.insert(Upper(h.name));
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (::GetFileAttributesExW(result.file.c_str(), GetFileExInfoStandard, &a))
        b.bytes = (static_cast<unsigned long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    if (!result.file.empty()) ::DeleteFileW(result.file.c_str());
    return b;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    maintenance::HivePrivileges privileges;
    const std::wstring plainFolder = Folder(L"tarvex backup bench plain");
    const std::wstring dataFolder = Folder(L"tarvex backup bench data");
    double plain = 0, full = 0, unflushed = 0, packing = 0, deleting = 0;
    std::set<std::wstring> plainSaved, backupSaved;
    unsigned long long bytes = 0, packed = 0;
    for (int round = 0; round < rounds; ++round) {
        maintenance::ClearFolder(plainFolder);
        auto start = std::chrono::steady_clock::now();
        bytes = PlainSaves(plainFolder, plainSaved);
        double t = Seconds(start);
        plain = round == 0 ? t : std::min(plain, t);
        // The packing alone, of the same files (hive-named, so all of them are packed).
        start = std::chrono::steady_clock::now();
        maintenance::PackOutcome pack = maintenance::PackFolder(plainFolder, dataFolder + L" pack");
        t = Seconds(start);
        packing = round == 0 ? t : std::min(packing, t);
        if (pack.error != ERROR_SUCCESS || pack.entries.size() != plainSaved.size()) {
            std::fprintf(stderr, "pack failed: error %lu, %zu of %zu files\n", static_cast<unsigned long>(pack.error),
                         pack.entries.size(), plainSaved.size());
            return 1;
        }
        ::DeleteFileW((dataFolder + L" pack").c_str());
        // Deleting the saved files: the backup must, the plain saves need not.
        start = std::chrono::steady_clock::now();
        maintenance::ClearFolder(plainFolder);
        t = Seconds(start);
        deleting = round == 0 ? t : std::min(deleting, t);

        Backup b = RunBackup(dataFolder);
        if (b.error != ERROR_SUCCESS) {
            std::fprintf(stderr, "backup failed: %lu\n", static_cast<unsigned long>(b.error));
            return 1;
        }
        full = round == 0 ? b.seconds : std::min(full, b.seconds);
        packed = b.bytes;
        backupSaved = b.saved;

        // The same backup without its flush: what the flush costs.
        maintenance::SystemApi calls = maintenance::SystemCalls();
        calls.FlushFileBuffers = NoFlush;
        maintenance::ScopedSystemApi noFlush(calls);
        b = RunBackup(dataFolder);
        unflushed = round == 0 ? b.seconds : std::min(unflushed, b.seconds);
    }
    ::RemoveDirectoryW(dataFolder.c_str());
    std::printf("%6s %6s %12s %12s %10s %10s %10s %10s %10s %8s\n", "keys", "saved", "hive bytes", "backup bytes",
                "plain s", "pack s", "delete s", "backup s", "no flush s", "ratio");
    std::printf("%6zu %6zu %12llu %12llu %10.3f %10.3f %10.3f %10.3f %10.3f ", plainSaved.size(), backupSaved.size(),
                bytes, packed, plain, packing, deleting, full, unflushed);
    if (plainSaved != backupSaved) {
        // Different work: a ratio would compare nothing.
        std::printf("%8s\n", "-");
        std::fprintf(stderr, "the plain saves and the backup saved different keys:\n");
        for (const auto& name : plainSaved)
            if (!backupSaved.count(name)) std::fprintf(stderr, "  only plain:  %ls\n", name.c_str());
        for (const auto& name : backupSaved)
            if (!plainSaved.count(name)) std::fprintf(stderr, "  only backup: %ls\n", name.c_str());
        return 2;
    }
    std::printf("%8.2f\n", full / plain);
    bench::Figure("backup", full, "s", "plain_RegSaveKeyW", plain);
    return 0;
}
