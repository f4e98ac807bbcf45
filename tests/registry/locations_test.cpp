/*
 * Checks how registry locations are turned into handles and lists: root names, local and remote
 * key paths, remote connections, process privileges, per-machine root lists and the remembered
 * remote machines. Remote cases swap system calls through `reg::ScopedApi`, which installs a
 * `reg::Api` for its scope. `FakeRemote` and `test::FakeNetwork` record each call in static
 * vectors, which their `Api()` clears, so a test must install a fresh seam before it reads them.
 * Real keys come from scratch keys under HKEY_CURRENT_USER.
 */
#include "registry/locations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fake_network.h"
#include "test_support.h"

namespace {

using reg::Key;

// Each root name is compared without case over the name's own length only. Trailing text after a
// whole name still matches, and a text shorter than every name it starts matches none and gives
// nullptr. For example, "HKEY_USERSX" matches because only its first ten characters are compared
// with "HKEY_USERS".
TEST(RootKeyFromName, MatchesTheTableByPrefixWithoutCase) {
    struct Case {
        const wchar_t* text;
        HKEY expected;
    };
    const Case cases[] = {
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"hkey_local_machine\\software", HKEY_LOCAL_MACHINE},
        {L"HKEY_USERS", HKEY_USERS},
        {L"HKEY_USERS\\S-1-5-18", HKEY_USERS},
        {L"HKEY_USERSX", HKEY_USERS},  // only the name's own length is compared
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {L"Hkey_Current_User\\Software", HKEY_CURRENT_USER},
        {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
        {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
        {L"HKEY_PERFORMANCE_NLSTEXT", HKEY_PERFORMANCE_NLSTEXT},
        {L"HKEY_PERFORMANCE_TEXT", HKEY_PERFORMANCE_TEXT},
        {L"HKEY_CURRENT", nullptr},  // shorter than any name it starts
        {L"HKEY_FOO\\x", nullptr},
        {L"HKLM\\Software", nullptr},  // no short forms
        {L"", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(reg::RootKeyFromName(c.text), c.expected) << c.text;
}

TEST(OpenKeyByPath, OpensLocalKeysAndRoots) {
    test::ScratchKey scratch(L"open");
    ASSERT_TRUE(test::SetDword(scratch.Handle(), L"Sub Key", L"marker", 0x1234));

    // Both paths name the same key: one built from the scratch path, and one with a lower-case
    // root name and a differently cased subkey name.
    for (std::wstring path : {scratch.Path() + L"\\Sub Key",
                              L"hkey_current_user\\" + scratch.Subkey() + L"\\sub key"}) {
        Key key;
        ASSERT_EQ(reg::OpenKeyByPath(path, KEY_READ, key), ERROR_SUCCESS) << path;
        EXPECT_VALUE(key.get(), L"marker", REG_DWORD, (test::Bytes{0x34, 0x12, 0, 0}));
    }

    Key root;
    EXPECT_EQ(reg::OpenKeyByPath(L"HKEY_LOCAL_MACHINE", KEY_READ, root), ERROR_SUCCESS);
    // A bare root name gives back the predefined handle itself rather than a new open.
    EXPECT_EQ(root.get(), HKEY_LOCAL_MACHINE);

    Key missing;
    EXPECT_EQ(reg::OpenKeyByPath(scratch.Path() + L"\\nope", KEY_READ, missing),
              ERROR_FILE_NOT_FOUND);
    // On failure the `Key` is left empty, so callers can test it instead of the code.
    EXPECT_FALSE(missing);
}

// Unknown roots must fail even when the thread's last error is zero, so a zero system error is
// never passed back as success.
TEST(OpenKeyByPath, UnknownRootNeverSucceeds) {
    for (const wchar_t* path : {L"HKEY_FOO\\x", L"HKEY_", L"SERVER\\HKEY_FOO\\x"}) {
        Key key;
        ::SetLastError(0);  // the system usually has nothing to say here
        LONG rc = reg::OpenKeyByPath(path, KEY_READ, key);
        EXPECT_NE(rc, ERROR_SUCCESS) << path;
        EXPECT_FALSE(key) << path;
        ::SetLastError(0);
        EXPECT_NE(reg::CreateKeyByPath(path, 0, KEY_READ, key), ERROR_SUCCESS) << path;
        EXPECT_FALSE(key);
    }
    Key key;
    ::SetLastError(ERROR_ACCESS_DENIED);
    // When the last error is already set, an unknown root reports that error as it stands.
    EXPECT_EQ(reg::OpenKeyByPath(L"HKEY_FOO", KEY_READ, key), ERROR_ACCESS_DENIED);
}

TEST(CreateKeyByPath, CreatesNestedKeysAndReportsDisposition) {
    test::ScratchKey scratch(L"create");
    const std::wstring path = scratch.Path() + L"\\a\\b\\c";
    Key key;
    DWORD disposition = 0;
    // One call creates all three levels a, b and c, and the disposition describes the deepest key.
    ASSERT_EQ(reg::CreateKeyByPath(path, 0, KEY_ALL_ACCESS, key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The handle is closed before the second create, which then reports that it opened the
    // existing key.
    key.reset();
    ASSERT_EQ(reg::CreateKeyByPath(path, 0, KEY_ALL_ACCESS, key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    Key root;
    EXPECT_EQ(reg::CreateKeyByPath(L"HKEY_CURRENT_USER", 0, KEY_READ, root, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(root.get(), HKEY_CURRENT_USER);
}

// A remote machine through the seam: the "connected" root is a real scratch key, so opening a
// subkey under it goes through the real registry.
struct FakeRemote {
    // Each `Connect` reopens this key, so it must be set before the seam is used.
    static inline HKEY connectedRoot = nullptr;
    static inline std::vector<std::wstring> machines;
    static inline std::vector<HKEY> roots;
    static inline std::vector<HKEY> closed;
    // Any value other than success makes `Connect` return at once, after recording its arguments
    // but before opening anything.
    static inline LONG connectResult = ERROR_SUCCESS;

    static LONG WINAPI Connect(LPCWSTR machine, HKEY root, PHKEY out) {
        machines.emplace_back(machine ? machine : L"");
        roots.push_back(root);
        if (connectResult != ERROR_SUCCESS) return connectResult;
        HKEY h = nullptr;
        // A null subkey opens a second handle to the same key, so when the code under test closes
        // what it was given, the scratch key's own handle stays open.
        LONG rc = ::RegOpenKeyExW(connectedRoot, nullptr, 0, KEY_ALL_ACCESS, &h);
        *out = h;
        return rc;
    }
    static LONG WINAPI Close(HKEY h) {
        closed.push_back(h);
        return ::RegCloseKey(h);
    }
    // Clears everything recorded and resets the connect result. Only `ConnectRegistry` and
    // `CloseKey` are replaced; every other member is left as in a default-constructed `reg::Api`.
    static reg::Api Api() {
        machines.clear();
        roots.clear();
        closed.clear();
        connectResult = ERROR_SUCCESS;
        reg::Api api;
        api.ConnectRegistry = &Connect;
        api.CloseKey = &Close;
        return api;
    }
};

TEST(OpenKeyByPath, RemotePathsConnectToTheMachine) {
    test::ScratchKey scratch(L"remote");
    HKEY software = nullptr;
    ::RegCreateKeyExW(scratch.Handle(), L"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &software, nullptr);
    ::RegCloseKey(software);
    FakeRemote::connectedRoot = scratch.Handle();
    reg::ScopedApi seam(FakeRemote::Api());

    {
        Key key;
        // A machine name with no root is refused before any connect is tried, which is why no
        // machine is recorded.
        EXPECT_EQ(reg::OpenKeyByPath(L"SERVER", KEY_READ, key), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(key);
        EXPECT_TRUE(FakeRemote::machines.empty());
    }
    {
        Key key;
        ASSERT_EQ(reg::OpenKeyByPath(L"SERVER\\HKEY_LOCAL_MACHINE", KEY_READ, key), ERROR_SUCCESS);
        ASSERT_EQ(FakeRemote::machines.size(), 1u);
        // A bare machine name gains the two leading backslashes before it reaches
        // `ConnectRegistry`.
        EXPECT_EQ(FakeRemote::machines[0], L"\\\\SERVER");
        EXPECT_EQ(FakeRemote::roots[0], HKEY_LOCAL_MACHINE);
        // With only a root after the machine, the connected handle is itself the result and
        // nothing is closed.
        EXPECT_TRUE(key);  // the connected root itself
        EXPECT_TRUE(FakeRemote::closed.empty());
    }
    FakeRemote::closed.clear();
    {
        Key key;
        ASSERT_EQ(reg::OpenKeyByPath(L"\\\\SERVER\\hkey_users\\SOFTWARE", KEY_READ, key),
                  ERROR_SUCCESS);
        EXPECT_EQ(FakeRemote::machines.back(), L"\\\\SERVER");
        EXPECT_EQ(FakeRemote::roots.back(), HKEY_USERS);
        // With a subkey, the connected root is closed once the subkey is open. `key.reset` then
        // closes the subkey through the same seam, which makes two closes.
        EXPECT_EQ(FakeRemote::closed.size(), 1u);  // the connected root, after the open
        key.reset();
        EXPECT_EQ(FakeRemote::closed.size(), 2u);
    }
    {
        Key key;
        EXPECT_EQ(reg::OpenKeyByPath(L"\\\\SERVER\\HKEY_LOCAL_MACHINE\\missing", KEY_READ, key),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_FALSE(key);
    }
    // A failing connect returns its own code unchanged and leaves no key.
    FakeRemote::connectResult = ERROR_BAD_NETPATH;
    {
        Key key;
        EXPECT_EQ(reg::OpenKeyByPath(L"\\\\SERVER\\HKEY_LOCAL_MACHINE\\x", KEY_READ, key),
                  ERROR_BAD_NETPATH);
        EXPECT_FALSE(key);
    }
}

// No seam is installed here, so the real remote connect runs and an unresolvable host gives
// ERROR_BAD_NETPATH.
TEST(OpenKeyByPath, WineRefusesAnUnknownMachine) {
    Key key;
    EXPECT_EQ(reg::OpenKeyByPath(L"\\\\TARVEX-NO-SUCH-HOST\\HKEY_LOCAL_MACHINE", KEY_READ, key),
              ERROR_BAD_NETPATH);
    EXPECT_FALSE(key);
}


// The network result and the registry result are combined. ERROR_BAD_NETPATH from the registry
// becomes ERROR_SERVICE_DISABLED when the network step succeeded or reported
// ERROR_ALREADY_ASSIGNED. Any other network code matters only when the registry also fails, as
// with ERROR_NO_NETWORK then ERROR_BAD_NETPATH. Each case installs a fresh seam, so exactly one
// connection is recorded.
TEST(ConnectRemoteMachine, MapsNetworkAndRegistryResults) {
    struct Case {
        DWORD network;
        LONG registry;
        LONG expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, ERROR_BAD_NETPATH, ERROR_SERVICE_DISABLED},  // registry service stopped
        {ERROR_ALREADY_ASSIGNED, ERROR_BAD_NETPATH, ERROR_SERVICE_DISABLED},
        {ERROR_ALREADY_EXISTS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {ERROR_DEVICE_ALREADY_REMEMBERED, 0, 0},
        {ERROR_NO_NETWORK, 0, 0},  // other network codes: the registry decides
        {ERROR_NO_NETWORK, ERROR_BAD_NETPATH, ERROR_NO_NETWORK},
    };
    for (const Case& c : cases) {
        reg::ScopedApi seam(test::FakeNetwork::Api(c.network, c.registry));
        EXPECT_EQ(reg::ConnectRemoteMachine(L"SERVER", CONNECT_INTERACTIVE), c.expected)
            << c.network << " / " << c.registry;
        ASSERT_EQ(test::FakeNetwork::added.size(), 1u);
        EXPECT_EQ(test::FakeNetwork::added[0], L"\\\\SERVER");
        EXPECT_EQ(test::FakeNetwork::addFlags[0], static_cast<DWORD>(CONNECT_INTERACTIVE));
        EXPECT_EQ(test::FakeNetwork::scopes[0], static_cast<DWORD>(RESOURCE_GLOBALNET));
        EXPECT_EQ(test::FakeNetwork::types[0], static_cast<DWORD>(RESOURCETYPE_ANY));
    }
}

TEST(ConnectRemoteMachine, MachineTextFormsAndLimits) {
    reg::ScopedApi seam(test::FakeNetwork::Api(0, 0));
    // A name that already has its backslashes is not prefixed a second time.
    EXPECT_EQ(reg::ConnectRemoteMachine(L"\\\\10.0.0.5", 0), ERROR_SUCCESS);
    EXPECT_EQ(test::FakeNetwork::added.back(), L"\\\\10.0.0.5");

    std::wstring longest(257, L'n');  // "\\" + 257 characters + terminator fill 260
    EXPECT_EQ(reg::ConnectRemoteMachine(longest, 0), ERROR_SUCCESS);
    size_t calls = test::FakeNetwork::added.size();
    // One character past the limit is refused before any network call, so the number of recorded
    // connections does not change.
    EXPECT_EQ(reg::ConnectRemoteMachine(longest + L"n", 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(test::FakeNetwork::added.size(), calls);

    // Disconnect adds the same prefix, passes its flags through, and always asks for the
    // connection to be forced closed.
    EXPECT_EQ(reg::DisconnectRemoteMachine(L"SERVER", CONNECT_UPDATE_PROFILE), 0);
    EXPECT_EQ(test::FakeNetwork::cancelled.back(), L"\\\\SERVER");
    EXPECT_EQ(test::FakeNetwork::cancelFlags.back(), static_cast<DWORD>(CONNECT_UPDATE_PROFILE));
    EXPECT_TRUE(test::FakeNetwork::forced.back());
}

TEST(SetProcessPrivilege, SwitchesOnAndOff) {
    // The function returns zero on success and the system's error otherwise, such as
    // ERROR_NO_SUCH_PRIVILEGE for a name the system does not know.
    EXPECT_EQ(reg::SetProcessPrivilege(L"SeBackupPrivilege", true), 0u);
    EXPECT_TRUE(test::PrivilegeEnabled(L"SeBackupPrivilege"));
    EXPECT_EQ(reg::SetProcessPrivilege(L"SeBackupPrivilege", false), 0u);
    EXPECT_FALSE(test::PrivilegeEnabled(L"SeBackupPrivilege"));
    EXPECT_EQ(reg::SetProcessPrivilege(L"SeNoSuchPrivilege", true),
              static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
}

// An empty address, or the local computer name with or without backslashes and in any case, counts
// as Local, and its roots depend on the system. NT 4 and later add three performance roots, NT 3
// adds only PERFORMANCE_DATA, and 9x adds DYN_DATA. Any other plain name is Remote, with one fixed
// list for every version. Text that holds a path or a root name gives None and no names.
TEST(MachineRootList, RootsByMachineAndSystem) {
    OSVERSIONINFOW nt{};
    nt.dwPlatformId = VER_PLATFORM_WIN32_NT;
    nt.dwMajorVersion = 10;
    OSVERSIONINFOW nt3 = nt;
    nt3.dwMajorVersion = 3;
    OSVERSIONINFOW win9x{};
    win9x.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    win9x.dwMajorVersion = 4;

    using Names = std::vector<std::wstring>;
    const Names base = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE",
                        L"HKEY_USERS", L"HKEY_CURRENT_CONFIG"};
    Names ntNames = base;
    ntNames.insert(ntNames.end(), {L"HKEY_PERFORMANCE_DATA", L"HKEY_PERFORMANCE_NLSTEXT",
                                   L"HKEY_PERFORMANCE_TEXT"});
    Names nt3Names = base;
    nt3Names.push_back(L"HKEY_PERFORMANCE_DATA");
    Names names9x = base;
    names9x.push_back(L"HKEY_DYN_DATA");
    const Names remote = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE",
                          L"HKEY_USERS", L"HKEY_PERFORMANCE_DATA", L"HKEY_DYN_DATA"};

    struct Case {
        const wchar_t* address;
        const OSVERSIONINFOW* version;
        reg::MachineKind kind;
        const Names* names;
    };
    const Names none;
    const Case cases[] = {
        {L"", &nt, reg::MachineKind::Local, &ntNames},
        {L"HOME-PC", &nt, reg::MachineKind::Local, &ntNames},
        {L"\\\\home-pc", &nt, reg::MachineKind::Local, &ntNames},
        {L"", &nt3, reg::MachineKind::Local, &nt3Names},
        {L"", &win9x, reg::MachineKind::Local, &names9x},
        {L"\\\\SERVER", &nt, reg::MachineKind::Remote, &remote},
        {L"10.0.0.5", &win9x, reg::MachineKind::Remote, &remote},
        {L"SERVER\\HKEY_LOCAL_MACHINE\\x\\y", &nt, reg::MachineKind::None, &none},
        {L"HKEY_LOCAL_MACHINE", &nt, reg::MachineKind::None, &none},
    };
    for (const Case& c : cases) {
        reg::MachineRoots roots = reg::MachineRootList(c.address, L"HOME-PC", *c.version);
        EXPECT_EQ(roots.kind, c.kind) << c.address;
        EXPECT_EQ(roots.names, *c.names) << c.address;
    }
}

TEST(RemoteMachineList, RoundTripsThroughTheRegistry) {
    test::ScratchKey profile(L"profile");
    reg::RemoteMachineList empty(profile.Path());
    // Loading when the profile has no "remote" subkey yet gives an empty list rather than an
    // error.
    empty.Load();  // no "remote" key yet
    EXPECT_TRUE(empty.Names().empty());

    reg::RemoteMachineList list(profile.Path());
    EXPECT_TRUE(list.Add(L"\\\\SERVER"));
    EXPECT_TRUE(list.Add(L"10.0.0.5"));
    // Leading backslashes are dropped before names are compared, and they are never stored, so
    // names come back as "SERVER".
    EXPECT_FALSE(list.Add(L"SERVER"));  // the same machine, remembered once
    EXPECT_FALSE(list.Add(L"server"));  // nor in other case: the stored value names would clash
    EXPECT_TRUE(list.Add(L"backup-host"));
    list.Save();
    std::vector<std::wstring> stored = test::ValueNames(HKEY_CURRENT_USER, profile.Subkey() + L"\\remote");
    // Each machine becomes one value under the "remote" subkey of the profile, so three accepted
    // names give three values.
    EXPECT_EQ(stored.size(), 3u);

    reg::RemoteMachineList again(profile.Path());
    again.Load();
    std::vector<std::wstring> names = again.Names();
    // The order `Names` returns is not fixed, so the list is sorted before it is compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"10.0.0.5", L"SERVER", L"backup-host"}));

    // Saving rewrites the key: a forgotten machine does not come back.
    EXPECT_TRUE(again.Remove(L"\\\\SERVER"));
    again.Save();
    reg::RemoteMachineList third(profile.Path());
    third.Load();
    EXPECT_FALSE(third.Contains(L"SERVER"));
    EXPECT_EQ(third.Names().size(), 2u);
}

}  // namespace
