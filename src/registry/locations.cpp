/*
 * Turns registry path text into open keys, connects to remote machines and remembers them, and
 * switches process privileges. OpenKeyByPath and CreateKeyByPath both run through OpenOrCreate. It
 * finds the root named at the start of a local path, or connects to the named machine's root, then
 * opens or creates the rest of the path below it through the call table. RemoteMachineList keeps
 * its names in memory between Load and Save, and both work on the subkey "remote" of the profile
 * key.
 */
#include "registry/locations.h"

#include <cwctype>

#include "framework/handles.h"
#include "registry/enumeration.h"

namespace reg {
namespace {

struct RootName {
    const wchar_t* name;
    size_t length;
    HKEY handle;
};

// Order matters: the first name that matches the start of the text wins.
const RootName kRoots[] = {
    {L"HKEY_LOCAL_MACHINE", 18, HKEY_LOCAL_MACHINE},
    {L"HKEY_USERS", 10, HKEY_USERS},
    {L"HKEY_CLASSES_ROOT", 17, HKEY_CLASSES_ROOT},
    {L"HKEY_CURRENT_CONFIG", 19, HKEY_CURRENT_CONFIG},
    {L"HKEY_CURRENT_USER", 17, HKEY_CURRENT_USER},
    {L"HKEY_DYN_DATA", 13, HKEY_DYN_DATA},
    {L"HKEY_PERFORMANCE_DATA", 21, HKEY_PERFORMANCE_DATA},
    {L"HKEY_PERFORMANCE_NLSTEXT", 24, HKEY_PERFORMANCE_NLSTEXT},
    {L"HKEY_PERFORMANCE_TEXT", 21, HKEY_PERFORMANCE_TEXT},
};

// The code for a root name that is not in the table. The system's last error usually says
// nothing here (0); a failure must never read as success.
LONG UnknownRootError() {
    DWORD code = ::GetLastError();
    return code != 0 ? static_cast<LONG>(code) : ERROR_INVALID_PARAMETER;
}

enum class Mode { Open, Create };

// `key` is emptied first, so it stays empty on every failure. The disposition starts as
// REG_OPENED_EXISTING_KEY, which is what root-only paths report, and CreateChild overwrites it
// only on success.
LONG OpenOrCreate(Mode mode, std::wstring_view path, DWORD options, REGSAM access, Key& key,
                  DWORD* disposition) {
    key.reset();
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    Api& api = Calls();

    auto openUnder = [&](HKEY parent, const std::wstring& sub) -> LONG {
        if (mode == Mode::Open) return OpenChild(parent, sub.c_str(), access, key);
        return CreateChild(parent, sub.c_str(), access, key, options, nullptr, disposition);
    };

    // Example: "HKEY_USERS\S-1\Software" resolves to HKEY_USERS, and "S-1\Software" is opened
    // below it. "HKEY_USERS" alone hands back the predefined handle itself.
    if (IsLocalPath(path)) {
        HKEY root = RootKeyFromName(path);
        if (!root) return UnknownRootError();
        size_t slash = path.find(L'\\');
        if (slash == std::wstring_view::npos) {
            key.reset(root);
            return ERROR_SUCCESS;
        }
        return openUnder(root, std::wstring(path.substr(slash + 1)));
    }

    // Any other path is remote, with or without its leading backslashes. "srv\HKEY_USERS\S-1" and
    // "\\srv\HKEY_USERS\S-1" both split at the first backslash after index 2 into machine "\\srv"
    // and rest "HKEY_USERS\S-1". "\\srv" alone is refused.
    std::wstring text = L"\\\\" + std::wstring(StripMachinePrefix(path));
    size_t cut = text.find(L'\\', 2);
    if (cut == std::wstring::npos) return ERROR_INVALID_PARAMETER;
    std::wstring machine = text.substr(0, cut);
    std::wstring rest = text.substr(cut + 1);
    HKEY root = RootKeyFromName(rest);
    if (!root) return UnknownRootError();

    HKEY connected = nullptr;
    LONG rc = api.ConnectRegistry(machine.c_str(), root, &connected);
    if (rc != ERROR_SUCCESS) return rc;
    // The connected root is closed when this function returns, unless it is moved into `key` for a
    // root-only path. An opened child holds its own handle.
    Key connectedRoot(connected);
    size_t slash = rest.find(L'\\');
    if (slash == std::wstring::npos) {
        key = std::move(connectedRoot);
        return ERROR_SUCCESS;
    }
    return openUnder(connectedRoot.get(), rest.substr(slash + 1));
}

}  // namespace

HKEY RootKeyFromName(std::wstring_view text) {
    for (const RootName& r : kRoots)
        if (StartsWithNoCase(text, std::wstring_view(r.name, r.length))) return r.handle;
    return nullptr;
}

bool IsLocalPath(std::wstring_view path) { return StartsWithNoCase(path, L"HKEY_"); }

LONG OpenKeyByPath(std::wstring_view path, REGSAM access, Key& key) {
    return OpenOrCreate(Mode::Open, path, 0, access, key, nullptr);
}

LONG CreateKeyByPath(std::wstring_view path, DWORD options, REGSAM access, Key& key,
                     DWORD* disposition) {
    return OpenOrCreate(Mode::Create, path, options, access, key, disposition);
}

// Example: a 258-character name gives 260 characters once the backslashes are added, which no
// longer fits the 260-character buffer with its terminator, so the result is empty.
std::wstring MachineText(std::wstring_view name) {
    std::wstring text = L"\\\\";
    text += StripMachinePrefix(name);
    if (text.size() >= kMachineTextChars) return {};
    return text;
}

LONG ConnectRemoteMachine(std::wstring_view name, DWORD connectFlags) {
    std::wstring machine = MachineText(name);
    if (machine.empty()) return ERROR_INVALID_PARAMETER;
    Api& api = Calls();

    NETRESOURCEW resource{};
    resource.dwScope = RESOURCE_GLOBALNET;
    resource.dwType = RESOURCETYPE_ANY;
    resource.lpRemoteName = machine.data();
    DWORD net = api.AddConnection2(&resource, nullptr, nullptr, connectFlags);

    Key probe;
    LONG rc = api.ConnectRegistry(machine.c_str(), HKEY_LOCAL_MACHINE, probe.put());
    if (net == ERROR_SUCCESS || net == ERROR_ALREADY_ASSIGNED || net == ERROR_ALREADY_EXISTS ||
        net == ERROR_DEVICE_ALREADY_REMEMBERED) {
        // A machine that answers on the network but not for its registry has the remote
        // registry service stopped.
        return rc == ERROR_BAD_NETPATH ? ERROR_SERVICE_DISABLED : rc;
    }
    // When the network connection failed but the registry connect still succeeded, this counts as
    // success; otherwise the network error is returned.
    return rc == ERROR_SUCCESS ? ERROR_SUCCESS : static_cast<LONG>(net);
}

LONG DisconnectRemoteMachine(std::wstring_view name, DWORD connectFlags) {
    std::wstring machine = MachineText(name);
    if (machine.empty()) return ERROR_INVALID_PARAMETER;
    return static_cast<LONG>(Calls().CancelConnection2(machine.c_str(), connectFlags, TRUE));
}

DWORD SetProcessPrivilege(const wchar_t* privilege, bool enable) {
    fw::Handle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, token.put()))
        return ::GetLastError();
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    // If the name cannot be looked up, nothing is adjusted and the lookup's error is returned.
    // AdjustTokenPrivileges can succeed without assigning the privilege, which only shows in the
    // last error, so that error is what the caller gets.
    if (::LookupPrivilegeValueW(nullptr, privilege, &tp.Privileges[0].Luid)) {
        tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
        ::AdjustTokenPrivileges(token.get(), FALSE, &tp, 0, nullptr, nullptr);
    }
    return ::GetLastError();  // read before the token is closed
}

// Example: with local computer "ws", "\\srv" gives Remote with six roots; "", "\\ws" or "WS" give
// Local. "HKEY_USERS" or "srv\x" give None with no names.
MachineRoots MachineRootList(std::wstring_view address, std::wstring_view localComputer,
                             const OSVERSIONINFOW& version) {
    MachineRoots roots;
    std::wstring_view name = StripMachinePrefix(address);
    if (name.empty() || EqualNoCase(name, localComputer)) {
        roots.kind = MachineKind::Local;
        roots.names = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE",
                       L"HKEY_USERS", L"HKEY_CURRENT_CONFIG"};
        if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
            roots.names.push_back(L"HKEY_DYN_DATA");
        } else {
            roots.names.push_back(L"HKEY_PERFORMANCE_DATA");
            if (version.dwMajorVersion >= 4) {
                roots.names.push_back(L"HKEY_PERFORMANCE_NLSTEXT");
                roots.names.push_back(L"HKEY_PERFORMANCE_TEXT");
            }
        }
    } else if (!StartsWithNoCase(name, L"HKEY") && name.find(L'\\') == std::wstring_view::npos) {
        roots.kind = MachineKind::Remote;
        roots.names = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE",
                       L"HKEY_USERS", L"HKEY_PERFORMANCE_DATA", L"HKEY_DYN_DATA"};
    }
    return roots;
}

void RemoteMachineList::Load() {
    names_.clear();
    Key key;
    if (OpenKeyByPath(root_ + L"\\remote", KEY_READ, key) != ERROR_SUCCESS) return;
    // A name too long for the list is passed over; an error (the key went away meanwhile) ends
    // the list.
    EnumOptions options;
    // Only value names are read, up to kRemoteNameChars. Names that differ only in case are
    // dropped through Contains.
    options.nameChars = static_cast<DWORD>(kRemoteNameChars);
    options.data = false;
    options.unreadable = Unreadable::SkipTooLong;
    EnumerateValues(key.get(), [&](const ValueItem& value) {
        if (!Contains(value.name)) names_.emplace_back(value.name);
    }, options);
}

void RemoteMachineList::Save() const {
    Key profile;
    // The whole subkey is deleted and rebuilt, so names removed from the list do not linger as
    // values.
    if (OpenKeyByPath(root_, KEY_ALL_ACCESS, profile) == ERROR_SUCCESS)
        ::RegDeleteKeyW(profile.get(), L"remote");
    Key list;
    if (CreateKeyByPath(root_ + L"\\remote", 0, KEY_WRITE, list) != ERROR_SUCCESS) return;
    // Each name is stored as a value name holding an empty string: one NUL character,
    // sizeof(wchar_t) bytes.
    for (const std::wstring& name : names_)
        ::RegSetValueExW(list.get(), name.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
}

bool RemoteMachineList::Contains(std::wstring_view name) const {
    std::wstring_view bare = StripMachinePrefix(name);
    for (const std::wstring& n : names_)
        if (EqualNoCase(n, bare)) return true;
    return false;
}

bool RemoteMachineList::Add(std::wstring_view name) {
    std::wstring_view bare = StripMachinePrefix(name);
    // Example: "\\srv" stores "srv", and a later "SRV" is refused as already there. An empty name,
    // or a bare "\\", is refused.
    if (bare.empty() || Contains(bare)) return false;
    names_.emplace_back(bare);
    return true;
}

bool RemoteMachineList::Remove(std::wstring_view name) {
    std::wstring_view bare = StripMachinePrefix(name);
    for (auto it = names_.begin(); it != names_.end(); ++it) {
        if (EqualNoCase(*it, bare)) {
            names_.erase(it);
            return true;
        }
    }
    return false;
}

// The result of each switch is dropped, so one privilege that cannot be switched does not stop the
// others.
void SwitchPrivileges(const wchar_t* const* names, size_t count, bool enable) {
    for (size_t i = 0; i < count; ++i) SetProcessPrivilege(names[i], enable);
}

}  // namespace reg
