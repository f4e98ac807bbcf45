// Where a scan looks: the four registry roots, the system folders and the drive roots. The
// checks take them from here and never name a root or folder themselves, so a test runs them
// on a scratch tree with roots of its own.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace inspector {

// An open key standing for a root, and the name problem lines give it ("HKEY_CLASSES_ROOT",
// or in a test the scratch key's full path). The key is not owned.
struct Root {
    HKEY key = nullptr;
    std::wstring name;

    // The name followed by a backslash and `subpath` (just the name when `subpath` is empty).
    std::wstring PathOf(std::wstring_view subpath) const;
};

// Below a root of class registrations, the 32-bit view of a 64-bit system.
constexpr wchar_t kWow32Node[] = L"Wow6432Node";

// The roots are read in the program's own view, the one its key tree and its key and value
// operations see, so that a fix acts on the very key a problem names. (A 32-bit build on a
// 64-bit system sees the 32-bit registrations and files, consistently.)
struct Places {
    Root classes;  // HKEY_CLASSES_ROOT
    Root machine;  // HKEY_LOCAL_MACHINE
    Root user;     // HKEY_CURRENT_USER
    Root users;    // HKEY_USERS

    std::wstring windowsFolder;   // "C:\Windows", no trailing backslash
    std::wstring systemFolder;    // "C:\Windows\system32"
    std::wstring systemFolder32;  // the 32-bit system folder of a 64-bit system, else empty
    std::vector<std::wstring> driveRoots;  // "C:\" and so on, of the deep scan

    // This machine's roots, folders and drives.
    static Places OfThisMachine();
};

}  // namespace inspector
