// Taking ownership of a key.
#pragma once
#include <windows.h>
#include <string>

namespace reg {

// Makes the user this process runs as the owner of a key, with the privileges that needs
// switched on for the call only; 0 or the error.
DWORD TakeKeyOwnership(const std::wstring& path);

}  // namespace reg
