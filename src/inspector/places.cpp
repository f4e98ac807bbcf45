/*
 * Builds what a scan of this machine uses: the four predefined registry roots with their display
 * names, the Windows, system and 32-bit system folders, and the logical drive roots.
 */
#include "inspector/places.h"

namespace inspector {

std::wstring Root::PathOf(std::wstring_view subpath) const {
    std::wstring path = name;
    if (!subpath.empty()) {
        path += L'\\';
        path += subpath;
    }
    return path;
}

namespace {

std::wstring Folder(UINT (WINAPI* get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH + 1];
    UINT n = get(buffer, MAX_PATH + 1);
    // A result of 0 is a failure, and one above MAX_PATH is the size the buffer would need; either
    // gives an empty folder, so where the 32-bit system folder call fails, systemFolder32 stays
    // empty.
    if (n == 0 || n > MAX_PATH) return {};
    // Trailing backslashes are dropped, but a root such as "C:\" keeps its own.
    std::wstring folder(buffer, n);
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return folder;
}

}  // namespace

Places Places::OfThisMachine() {
    Places places;
    places.classes = {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"};
    places.machine = {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"};
    places.user = {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"};
    places.users = {HKEY_USERS, L"HKEY_USERS"};
    places.windowsFolder = Folder(::GetWindowsDirectoryW);
    places.systemFolder = Folder(::GetSystemDirectoryW);
    places.systemFolder32 = Folder(::GetSystemWow64DirectoryW);
    // Each root is "X:\" and its terminator; the list ends with an empty string.
    wchar_t drives[1024];
    DWORD n = ::GetLogicalDriveStringsW(1024, drives);
    // A return of 1024 or more is the size the list needs, so a list that does not fit leaves
    // driveRoots empty.
    if (n > 0 && n < 1024)
        for (const wchar_t* p = drives; *p; p += wcslen(p) + 1) places.driveRoots.emplace_back(p);
    return places;
}

}  // namespace inspector
