// The full backup of this machine's hives (HKEY_USERS and HKEY_LOCAL_MACHINE top-level keys:
// save, pack into one file, put in place) beside the floor: plain RegSaveKeyW calls of the
// same keys into files. Prints both times and their ratio, best of a few rounds. Run it pinned
// to one core together with the wineserver. The packing of the plain saves alone is shown too.
#include <windows.h>

#include <algorithm>
#include <cstdio>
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

// Saves every top-level key of both roots into `folder`; the bytes written.
unsigned long long PlainSaves(const std::wstring& folder, size_t& keys) {
    unsigned long long bytes = 0;
    keys = 0;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (HKEY root : {HKEY_USERS, HKEY_LOCAL_MACHINE}) {
        DWORD count = 0;
        ::RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
        for (DWORD i = 0; i < count; ++i) {
            wchar_t name[256];
            DWORD length = 256;
            if (::RegEnumKeyExW(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
            HKEY key = nullptr;
            if (::RegOpenKeyExW(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
            const std::wstring file = folder + L"\\" + std::to_wstring(keys) + L".hiv";
            if (::RegSaveKeyW(key, file.c_str(), nullptr) == ERROR_SUCCESS) {
                WIN32_FILE_ATTRIBUTE_DATA a;
                if (::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &a))
                    bytes += (static_cast<unsigned long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
                ++keys;
            }
            ::RegCloseKey(key);
        }
    }
    return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    maintenance::HivePrivileges privileges;
    const std::wstring plainFolder = Folder(L"tarvex backup bench plain");
    const std::wstring dataFolder = Folder(L"tarvex backup bench data");
    double plain = 0, full = 0, packing = 0;
    size_t keys = 0, saved = 0;
    unsigned long long bytes = 0, packed = 0;
    for (int round = 0; round < rounds; ++round) {
        maintenance::ClearFolder(plainFolder);
        auto start = std::chrono::steady_clock::now();
        bytes = PlainSaves(plainFolder, keys);
        double t = Seconds(start);
        plain = round == 0 ? t : std::min(plain, t);
        // The packing alone, of the same files.
        start = std::chrono::steady_clock::now();
        maintenance::PackOutcome pack = maintenance::PackFolder(plainFolder, dataFolder + L" pack");
        t = Seconds(start);
        packing = round == 0 ? t : std::min(packing, t);
        if (pack.error != ERROR_SUCCESS) std::fprintf(stderr, "pack failed: %lu\n", static_cast<unsigned long>(pack.error));
        ::DeleteFileW((dataFolder + L" pack").c_str());
        maintenance::ClearFolder(plainFolder);

        start = std::chrono::steady_clock::now();
        maintenance::BackupOutcome result = maintenance::BackupAllHives(dataFolder, {}, {});
        t = Seconds(start);
        full = round == 0 ? t : std::min(full, t);
        if (result.error != ERROR_SUCCESS) {
            std::fprintf(stderr, "backup failed: %lu\n", static_cast<unsigned long>(result.error));
            return 1;
        }
        saved = 0;
        for (const auto& h : result.hives) saved += h.error == ERROR_SUCCESS;
        WIN32_FILE_ATTRIBUTE_DATA a;
        if (::GetFileAttributesExW(result.file.c_str(), GetFileExInfoStandard, &a))
            packed = (static_cast<unsigned long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
        ::DeleteFileW(result.file.c_str());
    }
    ::RemoveDirectoryW(dataFolder.c_str());
    std::printf("%6s %6s %12s %12s %10s %10s %10s %8s\n", "keys", "saved", "hive bytes", "backup bytes", "plain s",
                "pack s", "backup s", "ratio");
    std::printf("%6zu %6zu %12llu %12llu %10.3f %10.3f %10.3f %8.2f\n", keys, saved, bytes, packed, plain, packing,
                full, full / plain);
    return 0;
}
