// A folder of component libraries for the registration tests, and the folder their
// DllRegisterServer leaves its markers in (named after the library's file name).
#pragma once
#include <windows.h>

#include <string>

#include "test_support.h"

namespace test {

class RegistFolder {
public:
    RegistFolder() { ::SetEnvironmentVariableW(L"TARVEX_REGIST_MARKERS", markers.Path().c_str()); }
    ~RegistFolder() { ::SetEnvironmentVariableW(L"TARVEX_REGIST_MARKERS", nullptr); }
    RegistFolder(const RegistFolder&) = delete;
    RegistFolder& operator=(const RegistFolder&) = delete;

    // A copy of a built library under `name` (a path below the folder): kind "marker",
    // "fails", "plain" (no DllRegisterServer) or "slow".
    bool Add(const std::wstring& kind, const std::wstring& name) const {
        const std::wstring built = std::wstring(kRegistLibraries) + L"\\regist_" + kind + L".dll";
        return ::CopyFileW(built.c_str(), (files / name).c_str(), FALSE) != FALSE;
    }
    // Whether the copy named `name` (file name only) had its DllRegisterServer run to its end.
    bool Registered(const std::wstring& name) const { return FileExists(markers / (name + L".registered")); }
    bool Began(const std::wstring& name) const { return FileExists(markers / (name + L".begin")); }

    TempFolder files;
    TempFolder markers;
};

}  // namespace test
