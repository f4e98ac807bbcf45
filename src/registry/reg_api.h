// The Win32 calls the registry subsystem makes, gathered in one process-wide table so that a
// test can put a fault in place of a call (access denied, a remote machine) that Wine cannot
// produce. Production code never changes the table.
#pragma once
#include <windows.h>
#include <winnetwk.h>

namespace reg {

struct Api {
    decltype(&::RegOpenKeyExW) OpenKeyEx = ::RegOpenKeyExW;
    decltype(&::RegCreateKeyExW) CreateKeyEx = ::RegCreateKeyExW;
    decltype(&::RegConnectRegistryW) ConnectRegistry = ::RegConnectRegistryW;
    decltype(&::RegCloseKey) CloseKey = ::RegCloseKey;
    decltype(&::RegDeleteKeyW) DeleteKey = ::RegDeleteKeyW;
    // Enumeration (a key deleted by another program while it is listed).
    decltype(&::RegEnumValueW) EnumValue = ::RegEnumValueW;
    decltype(&::RegEnumKeyExW) EnumKeyEx = ::RegEnumKeyExW;
    // Counting a root's keys (a root that cannot be read).
    decltype(&::RegQueryInfoKeyW) QueryInfoKey = ::RegQueryInfoKeyW;
    decltype(&::WNetAddConnection2W) AddConnection2 = ::WNetAddConnection2W;
    decltype(&::WNetCancelConnection2W) CancelConnection2 = ::WNetCancelConnection2W;
    decltype(&::RegGetKeySecurity) GetKeySecurity = ::RegGetKeySecurity;
    // Writing a key's security (a key that refuses it, a write that fails half-way down a tree).
    decltype(&::RegSetKeySecurity) SetKeySecurity = ::RegSetKeySecurity;
    decltype(&::RegSaveKeyW) SaveKey = ::RegSaveKeyW;
    decltype(&::RegRestoreKeyW) RestoreKey = ::RegRestoreKeyW;
    // Handing a prepared hive file to the system for the next start; Wine answers 0 and does
    // nothing, so its effect is checked after the restart.
    decltype(&::RegReplaceKeyW) ReplaceKey = ::RegReplaceKeyW;
    decltype(&::RegUnLoadKeyW) UnLoadKey = ::RegUnLoadKeyW;
    // Reading an imported file (a disk or network error half-way).
    decltype(&::ReadFile) ReadFile = ::ReadFile;
};

// The table in force.
Api& Calls();

// Swaps the table for the lifetime of the object (tests only).
class ScopedApi {
public:
    explicit ScopedApi(const Api& replacement) : saved_(Calls()) { Calls() = replacement; }
    ~ScopedApi() { Calls() = saved_; }
    ScopedApi(const ScopedApi&) = delete;
    ScopedApi& operator=(const ScopedApi&) = delete;

private:
    Api saved_;
};

class Key;

// Opens or creates the subkey `name` of `parent` through the table. On success `child` holds
// it; on failure `child` is empty and the result is the system's error.
LONG OpenChild(HKEY parent, const wchar_t* name, REGSAM access, Key& child, DWORD options = 0);
LONG CreateChild(HKEY parent, const wchar_t* name, REGSAM access, Key& child, DWORD options = 0,
                 const wchar_t* keyClass = nullptr, DWORD* disposition = nullptr);

// An open key handle; closed through the table. Predefined root handles may be held too:
// closing them is harmless.
class Key {
public:
    Key() = default;
    explicit Key(HKEY h) : h_(h) {}
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key(Key&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Key& operator=(Key&& o) noexcept {
        if (this != &o) { reset(o.h_); o.h_ = nullptr; }
        return *this;
    }
    ~Key() { reset(); }

    HKEY get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    HKEY* put() { reset(); return &h_; }
    HKEY release() { HKEY h = h_; h_ = nullptr; return h; }
    void reset(HKEY h = nullptr) {
        if (h_) Calls().CloseKey(h_);
        h_ = h;
    }

    // The subkey `name` of this key, as the free functions above.
    LONG OpenChild(const wchar_t* name, REGSAM access, Key& child, DWORD options = 0) const {
        return reg::OpenChild(h_, name, access, child, options);
    }
    LONG CreateChild(const wchar_t* name, REGSAM access, Key& child, DWORD options = 0,
                     const wchar_t* keyClass = nullptr, DWORD* disposition = nullptr) const {
        return reg::CreateChild(h_, name, access, child, options, keyClass, disposition);
    }

private:
    HKEY h_ = nullptr;
};

}  // namespace reg
