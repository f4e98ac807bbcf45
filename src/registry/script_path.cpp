/*
 * Turns a key path from a registry script into the path to use at a given machine. Any machine
 * named in the script is dropped, and the first part must be a known root name. The caller's
 * machine is put in front unless it is this computer.
 */
#include "registry/script_path.h"

#include "registry/path_text.h"

namespace reg {
namespace {

const wchar_t* const kRootNames[] = {
    L"HKEY_LOCAL_MACHINE", L"HKEY_USERS", L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_CONFIG", L"HKEY_CURRENT_USER",
    L"HKEY_DYN_DATA", L"HKEY_PERFORMANCE_DATA", L"HKEY_PERFORMANCE_NLSTEXT", L"HKEY_PERFORMANCE_TEXT",
};

bool IsLocalMachine(const std::wstring& machine) {
    return machine.empty() || EqualNoCase(machine, L"localhost") || machine == L"127.0.0.1";
}

}  // namespace

bool IsRootName(std::wstring_view name) {
    for (const wchar_t* root : kRootNames)
        if (EqualNoCase(name, root)) return true;
    return false;
}

std::wstring ScriptKeyPath(const std::wstring& path, const std::wstring& machine) {
    std::wstring local = path;
    // A path written at another machine ("\\SERVER\HKEY_..." or "SERVER\HKEY_...") loses the
    // machine: a file never chooses which computer tarvex connects to.
    if (!StartsWithNoCase(local, L"HKEY")) {
        // Example: "\\\\SRV\\HKEY_USERS\\x" skips the two leading backslashes, finds the slash
        // after SRV and keeps "HKEY_USERS\\x". Text with no slash at all names no key.
        size_t from = local.compare(0, 2, L"\\\\") == 0 ? 2 : 0;
        size_t slash = local.find(L'\\', from);
        if (slash == std::wstring::npos) return {};
        local = local.substr(slash + 1);
    }
    // The root is the text before the first backslash, or the whole path when there is none;
    // anything else yields an empty result.
    if (!IsRootName(local.substr(0, local.find(L'\\')))) return {};
    if (IsLocalMachine(machine)) return local;
    return L"\\\\" + std::wstring(StripMachinePrefix(machine)) + L"\\" + local;
}

}  // namespace reg
