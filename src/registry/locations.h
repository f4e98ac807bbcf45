// Registry paths, root keys, remote connections and process privileges: the only way the
// program opens a key by its path.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>
#include <vector>

#include "registry/reg_api.h"

namespace reg {

// The machine text "\\name" lives in a 260-character buffer with its terminator.
constexpr size_t kMachineTextChars = 260;
// Value names of the remote machine list are read up to this length.
constexpr size_t kRemoteNameChars = 260;

// Text helpers for paths and names: registry names compare without regard to case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
// The part after the last backslash (the whole path when there is none), and the part before.
std::wstring PathLastPart(std::wstring_view path);
std::wstring PathParent(std::wstring_view path);

// Predefined handle for the root name at the start of text (compared without regard to case,
// only the root name's own length), or nullptr.
HKEY RootKeyFromName(std::wstring_view text);

// True when the path names a key on this machine ("HKEY_" at its start).
bool IsLocalPath(std::wstring_view path);

// Opens the key a path names. On success `key` holds the handle (a predefined or connected root
// for a root-only path). On failure `key` is empty and the result is never 0.
LONG OpenKeyByPath(std::wstring_view path, REGSAM access, Key& key);

// As OpenKeyByPath, creating missing keys; `disposition` receives REG_CREATED_NEW_KEY or
// REG_OPENED_EXISTING_KEY (root-only paths report an existing key).
LONG CreateKeyByPath(std::wstring_view path, DWORD options, REGSAM access, Key& key,
                     DWORD* disposition = nullptr);

// "\\name" for a machine name given with or without its leading backslashes; empty when the
// result would not fit the machine text buffer.
std::wstring MachineText(std::wstring_view name);

// Network connection to a machine's registry, then a test connect to its HKEY_LOCAL_MACHINE.
LONG ConnectRemoteMachine(std::wstring_view name, DWORD connectFlags);
// Drops the network connection (always forced).
LONG DisconnectRemoteMachine(std::wstring_view name, DWORD connectFlags);

// Switches one named privilege of the process on or off; the last system error after the
// adjustment (0 adjusted, 1300 not held).
DWORD SetProcessPrivilege(const wchar_t* privilege, bool enable);
// Each named privilege on or off, in order; a privilege the account lacks is passed over.
void SwitchPrivileges(const wchar_t* const* names, size_t count, bool enable);

// The roots shown at a machine's top level.
enum class MachineKind { Local, Remote, None };
struct MachineRoots {
    MachineKind kind = MachineKind::None;
    std::vector<std::wstring> names;
};
MachineRoots MachineRootList(std::wstring_view address, std::wstring_view localComputer,
                             const OSVERSIONINFOW& version);
// The same for the running system.
OSVERSIONINFOW RunningVersion();

// The machines the user asked the program to remember, without leading backslashes.
class RemoteMachineList {
public:
    // `profileRoot` is the profile key path; the list lives in its subkey "remote".
    explicit RemoteMachineList(std::wstring profileRoot) : root_(std::move(profileRoot)) {}

    void Load();
    void Save() const;  // errors are ignored: the list is a convenience
    // Appends the name (backslashes dropped) unless it is there already; true when appended.
    // Names compare without regard to case, as machine names and the value names that store
    // them do.
    bool Add(std::wstring_view name);
    bool Remove(std::wstring_view name);
    bool Contains(std::wstring_view name) const;
    const std::vector<std::wstring>& Names() const { return names_; }

private:
    std::wstring root_;
    std::vector<std::wstring> names_;
};

// The name without its two leading backslashes.
std::wstring_view StripMachinePrefix(std::wstring_view name);

}  // namespace reg
