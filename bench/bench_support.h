// What the benchmarks share: a clock and the floor every registry walk is measured against.
#pragma once
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

// One line for bench/run's table, beside the program's own lines:
//   FIGURE name value unit floor floor_value [tool tool_value]...
// The floor is the least the same job can cost, measured in the same run ("-" 0 when there is
// none); each tool is a program of Wine's that does the same job. Names hold no spaces ("_"
// stands for one).
struct Tool {
    const char* name;
    double value;
};
inline void Figure(const char* name, double value, const char* unit, const char* floorName, double floorValue,
                   std::initializer_list<Tool> tools = {}) {
    std::printf("FIGURE %s %.6g %s %s %.6g", name, value, unit, floorName, floorValue);
    for (const Tool& t : tools) std::printf(" %s %.6g", t.name, t.value);
    std::printf("\n");
    std::fflush(stdout);
}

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

// The same reading with buffers sized from each key's own longest name and largest data, as
// the search reads: under Wine a large buffer costs time on every call, whatever it receives.
inline void EnumerateSized(HKEY key) {
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, largestData = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values, &longestName,
                           &largestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    std::vector<wchar_t> name(std::max(longestName, longestSubkey) + 1);
    std::vector<BYTE> data(largestData + 2);
    for (DWORD i = 0; i < values; ++i) {
        DWORD n = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
        ::RegEnumValueW(key, i, name.data(), &n, nullptr, &type, data.data(), &size);
    }
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD n = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExW(key, i, name.data(), &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        HKEY sub = nullptr;
        if (::RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            EnumerateSized(sub);
            ::RegCloseKey(sub);
        }
    }
}

// A tree of `keys` keys below HKEY_CURRENT_USER\`subkey`, five values each (text, expandable
// text, number, binary, multi-string); with `needleEvery`, every such key's text holds
// " with a needle". Keys already there are kept, so a second run only adds what is missing.
inline void FillTree(const std::wstring& subkey, DWORD keys, DWORD needleEvery = 0) {
    HKEY base = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &base, nullptr);
    DWORD have = 0;
    ::RegQueryInfoKeyW(base, nullptr, nullptr, nullptr, &have, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (DWORD i = have; i < keys; ++i) {
        HKEY key = nullptr;
        ::RegCreateKeyExW(base, (L"key " + std::to_wstring(i)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        std::wstring text = L"text value number " + std::to_wstring(i) +
                            (needleEvery && i % needleEvery == 0 ? L" with a needle" : L"");
        DWORD n = i;
        BYTE bin[16];
        for (int b = 0; b < 16; ++b) bin[b] = static_cast<BYTE>(i + b);
        ::RegSetValueExW(key, L"string", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * 2));
        ::RegSetValueExW(key, L"expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(L"%TEMP%\\x"), 18);
        ::RegSetValueExW(key, L"number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4);
        ::RegSetValueExW(key, L"binary", 0, REG_BINARY, bin, 16);
        ::RegSetValueExW(key, L"multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(L"a\0b\0"), 10);
        ::RegCloseKey(key);
    }
    ::RegCloseKey(base);
}

}  // namespace bench
