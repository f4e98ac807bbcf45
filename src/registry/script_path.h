// The key a registry script's key line names. Plain C++: no Windows header.
#pragma once
#include <string>
#include <string_view>

namespace reg {

// One of the root key names a script may start a path with ("HKEY_LOCAL_MACHINE" and the
// rest), in any case.
bool IsRootName(std::wstring_view name);

// The path a script's key line stands for at `machine`: `machine` empty, "localhost" or
// "127.0.0.1" is this computer, otherwise the remote machine the user is at. Empty when the
// line names no key (a remote path without a root).
std::wstring ScriptKeyPath(const std::wstring& path, const std::wstring& machine);

}  // namespace reg
