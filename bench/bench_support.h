// What the benchmarks share: a clock and the floor every registry walk is measured against.
#pragma once
#include <windows.h>

#include <chrono>
#include <vector>

namespace bench {

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads every value (name, type and data) and every subkey name of `key`, the least any listing
// or export must do; with `subtree`, the same below every subkey.
inline void Enumerate(HKEY key, bool subtree) {
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(65536);
    for (DWORD i = 0;; ++i) {
        DWORD n = 16384, size = 65536, type = 0;
        if (::RegEnumValueW(key, i, name.data(), &n, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    }
    for (DWORD i = 0;; ++i) {
        DWORD n = 16384;
        if (::RegEnumKeyExW(key, i, name.data(), &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        if (subtree && ::RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            Enumerate(sub, true);
            ::RegCloseKey(sub);
        }
    }
}

}  // namespace bench
