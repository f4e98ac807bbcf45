// What the benchmarks share: a clock and the floor every registry walk is measured against.
#pragma once
#include <windows.h>

#include <chrono>
#include <vector>

namespace bench {

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Buffers shared by a whole walk, so the floor pays for registry calls, not for allocations.
struct EnumerateBuffers {
    std::vector<wchar_t> name = std::vector<wchar_t>(16384);
    std::vector<BYTE> data = std::vector<BYTE>(65536);
};

// Reads every value (name, type and data) and every subkey name of `key`, the least any listing
// or export must do; with `subtree`, the same below every subkey.
inline void Enumerate(HKEY key, bool subtree, EnumerateBuffers& b) {
    for (DWORD i = 0;; ++i) {
        DWORD n = 16384, size = static_cast<DWORD>(b.data.size()), type = 0;
        LONG rc = ::RegEnumValueW(key, i, b.name.data(), &n, nullptr, &type, b.data.data(), &size);
        if (rc == ERROR_MORE_DATA && size > b.data.size()) {
            b.data.resize(size);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) break;
    }
    for (DWORD i = 0;; ++i) {
        DWORD n = 16384;
        if (::RegEnumKeyExW(key, i, b.name.data(), &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        if (subtree && ::RegOpenKeyExW(key, b.name.data(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            Enumerate(sub, true, b);
            ::RegCloseKey(sub);
        }
    }
}

inline void Enumerate(HKEY key, bool subtree) {
    EnumerateBuffers b;
    Enumerate(key, subtree, b);
}

}  // namespace bench
