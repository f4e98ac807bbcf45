#include "registry/key_security.h"

#include <atomic>
#include <cstddef>

#include "registry/locations.h"

namespace reg {
namespace {

// Key names are at most 255 characters; the listing takes 256 and its terminator.
constexpr DWORD kSubkeyNameChars = 256;
// Names drawn for the key that shows the default descriptor before giving up.
constexpr int kScratchNameAttempts = 8;
// A descriptor that grows between asking for its size and reading it is asked for again, a
// few times at most.
constexpr int kReadAttempts = 4;

const SECURITY_DESCRIPTOR_CONTROL kDaclControl = SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;
const SECURITY_DESCRIPTOR_CONTROL kSaclControl = SE_SACL_PROTECTED | SE_SACL_AUTO_INHERITED;

// The control bits a list is written with: the protection the parts ask for, else the
// descriptor's own.
SECURITY_DESCRIPTOR_CONTROL ListControl(SECURITY_DESCRIPTOR_CONTROL source, SECURITY_INFORMATION parts,
                                        bool sacl) {
    const SECURITY_DESCRIPTOR_CONTROL protectedBit = sacl ? SE_SACL_PROTECTED : SE_DACL_PROTECTED;
    SECURITY_DESCRIPTOR_CONTROL bits = source & (sacl ? kSaclControl : kDaclControl);
    const SECURITY_INFORMATION protect = sacl ? PROTECTED_SACL_SECURITY_INFORMATION : PROTECTED_DACL_SECURITY_INFORMATION;
    const SECURITY_INFORMATION unprotect = sacl ? UNPROTECTED_SACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
    if (parts & protect) bits |= protectedBit;
    else if (parts & unprotect) bits &= static_cast<SECURITY_DESCRIPTOR_CONTROL>(~protectedBit);
    return bits;
}

LONG LastError() {
    DWORD code = ::GetLastError();
    return code != 0 ? static_cast<LONG>(code) : ERROR_INVALID_SECURITY_DESCR;
}

// Writes one list to a key as inherited from above: unprotected, marked auto-inherited.
LONG WriteInheritedList(HKEY key, bool sacl, const SecurityBytes& list) {
    SECURITY_DESCRIPTOR sd;
    ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    PACL acl = reinterpret_cast<PACL>(const_cast<BYTE*>(list.data()));
    BOOL ok = sacl ? ::SetSecurityDescriptorSacl(&sd, TRUE, acl, FALSE) : ::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
    if (!ok) return LastError();
    ::SetSecurityDescriptorControl(&sd, sacl ? kSaclControl : kDaclControl,
                                   sacl ? SE_SACL_AUTO_INHERITED : SE_DACL_AUTO_INHERITED);
    return WriteKeySecurity(key, sacl ? SACL_SECURITY_INFORMATION : DACL_SECURITY_INFORMATION, &sd);
}

// Visits every key below a listed key, at every depth, and writes to each what `write` gives
// for its depth (0 for the direct subkeys).
class SubtreeWalk {
public:
    SubtreeWalk(REGSAM access, std::function<LONG(HKEY, size_t)> write) : access_(access), write_(std::move(write)) {}

    SubtreeOutcome Run(HKEY parent, const std::wstring& name) {
        Key top;
        LONG rc = OpenChild(parent, name.c_str(), KEY_ENUMERATE_SUB_KEYS, top);
        if (rc != ERROR_SUCCESS) Failed(rc);
        else Walk(top.get(), 0);
        return outcome_;
    }

private:
    void Failed(LONG rc) {
        ++outcome_.failed;
        if (outcome_.firstError == ERROR_SUCCESS) outcome_.firstError = rc;
    }
    void Wrote(LONG rc) {
        if (rc == ERROR_SUCCESS) ++outcome_.written;
        else Failed(rc);
    }

    void Walk(HKEY listing, size_t depth) {
        for (DWORD index = 0;; ++index) {
            wchar_t name[kSubkeyNameChars + 1] = {};
            DWORD length = kSubkeyNameChars + 1;
            LONG rc = Calls().EnumKeyEx(listing, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) return;
            if (rc != ERROR_SUCCESS) {
                // The listing broke off (the key went away meanwhile): what is left is not reached.
                Failed(rc);
                return;
            }
            Key sub;
            rc = OpenChild(listing, name, access_ | KEY_ENUMERATE_SUB_KEYS, sub);
            if (rc == ERROR_SUCCESS) {
                Wrote(write_(sub.get(), depth));
            } else {
                // A key may grant the right to change its security but not to list it: write
                // first, then ask to list it on its own.
                Key only;
                rc = OpenChild(listing, name, access_, only);
                if (rc != ERROR_SUCCESS) {
                    Failed(rc);
                    continue;
                }
                Wrote(write_(only.get(), depth));
                only.reset();
                rc = OpenChild(listing, name, KEY_ENUMERATE_SUB_KEYS, sub);
                if (rc != ERROR_SUCCESS) {
                    Failed(rc);
                    continue;
                }
            }
            Walk(sub.get(), depth + 1);
        }
    }

    REGSAM access_;
    std::function<LONG(HKEY, size_t)> write_;
    SubtreeOutcome outcome_;
};

// Whether an allow entry of the list applies to the key itself.
bool GrantsOnTheKey(const SecurityBytes& acl) {
    if (acl.size() < sizeof(ACL)) return false;
    const ACL* list = reinterpret_cast<const ACL*>(acl.data());
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* raw = nullptr;
        if (!::GetAce(const_cast<ACL*>(list), i, &raw)) break;
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && !(ace->Header.AceFlags & INHERIT_ONLY_ACE) && ace->Mask)
            return true;
    }
    return false;
}

// An allow or deny entry with another trustee, the rest kept.
SecurityBytes WithSid(const ACCESS_ALLOWED_ACE* ace, PSID sid, BYTE flags) {
    const DWORD sidSize = ::GetLengthSid(sid);
    SecurityBytes entry(offsetof(ACCESS_ALLOWED_ACE, SidStart) + sidSize, 0);
    auto* copy = reinterpret_cast<ACCESS_ALLOWED_ACE*>(entry.data());
    copy->Header.AceType = ace->Header.AceType;
    copy->Header.AceFlags = flags;
    copy->Header.AceSize = static_cast<WORD>(entry.size());
    copy->Mask = ace->Mask;
    ::CopySid(sidSize, &copy->SidStart, sid);
    return entry;
}

// The inherited list as it applies to one key: an entry for the creator owner or creator group
// that reaches the key becomes an entry for the key's own owner or group, and passes on
// unchanged (for the keys below) only where it still would.
SecurityBytes ForKey(HKEY key, const SecurityBytes& inherited) {
    const ACL* list = reinterpret_cast<const ACL*>(inherited.data());
    SecurityBytes own;
    PSID owner = nullptr, group = nullptr;
    if (ReadKeySecurity(key, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, own) == ERROR_SUCCESS) {
        BOOL defaulted = FALSE;
        ::GetSecurityDescriptorOwner(own.data(), &owner, &defaulted);
        ::GetSecurityDescriptorGroup(own.data(), &group, &defaulted);
    }
    SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
    BYTE ownerBytes[SECURITY_MAX_SID_SIZE], groupBytes[SECURITY_MAX_SID_SIZE];
    PSID creatorOwner = ownerBytes, creatorGroup = groupBytes;
    ::InitializeSid(creatorOwner, &creator, 1);
    *::GetSidSubAuthority(creatorOwner, 0) = SECURITY_CREATOR_OWNER_RID;
    ::InitializeSid(creatorGroup, &creator, 1);
    *::GetSidSubAuthority(creatorGroup, 0) = SECURITY_CREATOR_GROUP_RID;

    std::vector<SecurityBytes> entries;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        void* raw = nullptr;
        if (!::GetAce(const_cast<ACL*>(list), i, &raw)) break;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        const BYTE* bytes = static_cast<const BYTE*>(raw);
        SecurityBytes entry(bytes, bytes + header->AceSize);
        const bool kind = header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE;
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        PSID trustee = kind ? const_cast<DWORD*>(&ace->SidStart) : nullptr;
        const bool forOwner = trustee && ::EqualSid(trustee, creatorOwner);
        const bool forGroup = trustee && ::EqualSid(trustee, creatorGroup);
        if ((!forOwner && !forGroup) || (header->AceFlags & INHERIT_ONLY_ACE)) {
            entries.push_back(std::move(entry));
            continue;
        }
        // The key's own owner or group gets the rights on the key; unknown, nobody does.
        PSID actual = forOwner ? owner : group;
        if (actual) entries.push_back(WithSid(ace, actual, INHERITED_ACE));
        if (header->AceFlags & CONTAINER_INHERIT_ACE) {
            reinterpret_cast<ACE_HEADER*>(entry.data())->AceFlags |= INHERIT_ONLY_ACE;
            entries.push_back(std::move(entry));
        }
    }
    DWORD size = sizeof(ACL);
    for (const SecurityBytes& e : entries) size += static_cast<DWORD>(e.size());
    size = (size + 3) & ~DWORD(3);
    SecurityBytes out(size, 0);
    PACL result = reinterpret_cast<PACL>(out.data());
    ::InitializeAcl(result, size, list && list->AclRevision >= ACL_REVISION ? list->AclRevision : ACL_REVISION);
    for (SecurityBytes& e : entries) ::AddAce(result, result->AclRevision, MAXDWORD, e.data(), static_cast<DWORD>(e.size()));
    return out;
}

}  // namespace

const GENERIC_MAPPING& KeyGenericMapping() {
    static const GENERIC_MAPPING mapping = {0x20019, 0x30006, 0x20019, 0xF003F};
    return mapping;
}

REGSAM AccessToWrite(SECURITY_INFORMATION parts) {
    REGSAM access = 0;
    if (parts & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) access |= WRITE_OWNER;
    if (parts & DACL_SECURITY_INFORMATION) access |= WRITE_DAC;
    if (parts & SACL_SECURITY_INFORMATION) access |= ACCESS_SYSTEM_SECURITY;
    return access;
}

LONG ReadKeySecurity(HKEY key, SECURITY_INFORMATION parts, SecurityBytes& descriptor) {
    descriptor.assign(256, 0);
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        DWORD size = static_cast<DWORD>(descriptor.size());
        LONG rc = Calls().GetKeySecurity(key, parts & kDescriptorParts, descriptor.data(), &size);
        if (rc == ERROR_SUCCESS) {
            descriptor.resize(::GetSecurityDescriptorLength(descriptor.data()));
            return ERROR_SUCCESS;
        }
        if (rc != ERROR_INSUFFICIENT_BUFFER || size <= descriptor.size()) {
            descriptor.clear();
            return rc;
        }
        descriptor.assign(size, 0);
    }
    descriptor.clear();
    return ERROR_INSUFFICIENT_BUFFER;
}

LONG WriteKeySecurity(HKEY key, SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR source) {
    const SECURITY_INFORMATION named = parts & kDescriptorParts;
    if (named == 0) return ERROR_SUCCESS;
    if (!source) return ERROR_INVALID_SECURITY_DESCR;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(source, &control, &revision)) return LastError();

    // A descriptor of its own that holds the named parts and nothing else, so a part the
    // editor did not name can never be written along with them.
    SECURITY_DESCRIPTOR sd;
    ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SECURITY_DESCRIPTOR_CONTROL mask = 0, bits = 0;
    BOOL defaulted = FALSE, present = FALSE;
    if (named & OWNER_SECURITY_INFORMATION) {
        PSID owner = nullptr;
        if (!::GetSecurityDescriptorOwner(source, &owner, &defaulted)) return LastError();
        if (!owner) return ERROR_INVALID_OWNER;
        ::SetSecurityDescriptorOwner(&sd, owner, FALSE);
    }
    if (named & GROUP_SECURITY_INFORMATION) {
        PSID group = nullptr;
        if (!::GetSecurityDescriptorGroup(source, &group, &defaulted)) return LastError();
        if (!group) return ERROR_INVALID_PRIMARY_GROUP;
        ::SetSecurityDescriptorGroup(&sd, group, FALSE);
    }
    if (named & DACL_SECURITY_INFORMATION) {
        PACL acl = nullptr;
        if (!::GetSecurityDescriptorDacl(source, &present, &acl, &defaulted)) return LastError();
        ::SetSecurityDescriptorDacl(&sd, present, acl, FALSE);
        mask |= kDaclControl;
        bits |= ListControl(control, parts, false);
    }
    if (named & SACL_SECURITY_INFORMATION) {
        PACL acl = nullptr;
        if (!::GetSecurityDescriptorSacl(source, &present, &acl, &defaulted)) return LastError();
        ::SetSecurityDescriptorSacl(&sd, present, acl, FALSE);
        mask |= kSaclControl;
        bits |= ListControl(control, parts, true);
    }
    if (mask) ::SetSecurityDescriptorControl(&sd, mask, bits);
    return Calls().SetKeySecurity(key, named, &sd);
}

std::wstring ScratchKeyName() {
    static std::atomic<unsigned> counter{0};
    wchar_t name[96];
    swprintf(name, 96, L"Tarvex default security %08lX-%016llX-%u", ::GetCurrentProcessId(),
             static_cast<unsigned long long>(::GetTickCount64()), ++counter);
    return name;
}

LONG ReadDefaultKeySecurity(HKEY parent, SECURITY_INFORMATION parts, SecurityBytes& descriptor,
                            const std::function<std::wstring()>& names) {
    descriptor.clear();
    REGSAM access = READ_CONTROL | ((parts & SACL_SECURITY_INFORMATION) ? ACCESS_SYSTEM_SECURITY : 0);
    LONG rc = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < kScratchNameAttempts; ++attempt) {
        std::wstring name = names();
        if (name.empty()) break;
        Key scratch;
        DWORD disposition = 0;
        // Volatile: should the program end before deleting it, the key is gone at the next start
        // of the system.
        rc = CreateChild(parent, name.c_str(), access, scratch, REG_OPTION_VOLATILE, nullptr, &disposition);
        if (rc != ERROR_SUCCESS) continue;
        if (disposition != REG_CREATED_NEW_KEY) {
            // Somebody's key of that name: neither read nor deleted.
            rc = ERROR_ALREADY_EXISTS;
            continue;
        }
        rc = ReadKeySecurity(scratch.get(), parts, descriptor);
        scratch.reset();
        LONG gone = Calls().DeleteKey(parent, name.c_str());
        if (rc == ERROR_SUCCESS) rc = gone;
        if (rc != ERROR_SUCCESS) descriptor.clear();
        return rc;
    }
    return rc;
}

SecurityBytes InheritedAcl(const ACL* acl) {
    std::vector<SecurityBytes> entries;
    BYTE revision = ACL_REVISION;
    if (acl) {
        revision = acl->AclRevision;
        for (DWORD i = 0; i < acl->AceCount; ++i) {
            void* raw = nullptr;
            if (!::GetAce(const_cast<ACL*>(acl), i, &raw)) break;
            const ACE_HEADER* header = static_cast<const ACE_HEADER*>(raw);
            // Keys hold no objects but keys: only what passes to containers reaches a subkey.
            if (!(header->AceFlags & CONTAINER_INHERIT_ACE)) continue;
            const BYTE* bytes = static_cast<const BYTE*>(raw);
            SecurityBytes entry(bytes, bytes + header->AceSize);
            ACE_HEADER* copy = reinterpret_cast<ACE_HEADER*>(entry.data());
            BYTE audit = header->AceFlags & (SUCCESSFUL_ACCESS_ACE_FLAG | FAILED_ACCESS_ACE_FLAG);
            if (header->AceFlags & NO_PROPAGATE_INHERIT_ACE)
                copy->AceFlags = INHERITED_ACE | audit;  // this level only, passes on no further
            else
                copy->AceFlags = static_cast<BYTE>((header->AceFlags & ~INHERIT_ONLY_ACE) | INHERITED_ACE);
            // The mask of the common entry kinds follows the header in every one of them.
            if (copy->AceType == ACCESS_ALLOWED_ACE_TYPE || copy->AceType == ACCESS_DENIED_ACE_TYPE ||
                copy->AceType == SYSTEM_AUDIT_ACE_TYPE) {
                ACCESS_MASK* mask = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(entry.data())->Mask;
                ::MapGenericMask(mask, const_cast<GENERIC_MAPPING*>(&KeyGenericMapping()));
            }
            entries.push_back(std::move(entry));
        }
    }
    DWORD size = sizeof(ACL);
    for (const SecurityBytes& e : entries) size += static_cast<DWORD>(e.size());
    size = (size + 3) & ~DWORD(3);
    SecurityBytes out(size, 0);
    PACL list = reinterpret_cast<PACL>(out.data());
    ::InitializeAcl(list, size, revision >= ACL_REVISION ? revision : ACL_REVISION);
    for (SecurityBytes& e : entries)
        ::AddAce(list, list->AclRevision, MAXDWORD, e.data(), static_cast<DWORD>(e.size()));
    return out;
}

SubtreeOutcome WriteOwnerBelow(HKEY parent, const std::wstring& name, PSID owner) {
    SECURITY_DESCRIPTOR sd;
    ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    ::SetSecurityDescriptorOwner(&sd, owner, FALSE);
    SubtreeWalk walk(WRITE_OWNER, [&](HKEY key, size_t) {
        return WriteKeySecurity(key, OWNER_SECURITY_INFORMATION, &sd);
    });
    return walk.Run(parent, name);
}

SubtreeOutcome ResetListBelow(HKEY parent, const std::wstring& name, SECURITY_INFORMATION part,
                              const ACL* keyList) {
    const bool sacl = (part & SACL_SECURITY_INFORMATION) != 0;
    // The list of each depth, made when the walk first gets there.
    std::vector<SecurityBytes> lists{InheritedAcl(keyList)};
    SubtreeWalk walk(sacl ? ACCESS_SYSTEM_SECURITY : WRITE_DAC | READ_CONTROL, [&](HKEY key, size_t depth) -> LONG {
        while (lists.size() <= depth)
            lists.push_back(InheritedAcl(reinterpret_cast<const ACL*>(lists.back().data())));
        if (sacl) return WriteInheritedList(key, sacl, lists[depth]);
        // The creator's entries stand for this key's own owner and group, as the system makes
        // them on a new key; a list that then grants nobody anything on the key would close it
        // to everybody: such a key keeps the list it has.
        const SecurityBytes list = ForKey(key, lists[depth]);
        if (!GrantsOnTheKey(list)) return ERROR_NO_INHERITANCE;
        return WriteInheritedList(key, sacl, list);
    });
    return walk.Run(parent, name);
}

LONG OpenSecurityTarget(std::wstring_view given, SecurityTarget& target) {
    target = SecurityTarget{};
    std::wstring path(given);
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    if (!IsLocalPath(path) && !StartsWithNoCase(path, L"\\\\")) path = L"\\\\" + path;

    const bool local = IsLocalPath(path);
    size_t machineEnd = 0;  // where the key part of a remote path starts (at its backslash)
    if (!local) {
        machineEnd = path.find(L'\\', 2);
        if (machineEnd == std::wstring::npos || machineEnd + 1 >= path.size()) return ERROR_INVALID_PARAMETER;
        target.serverName = MachineText(std::wstring_view(path).substr(0, machineEnd));
        if (target.serverName.empty()) return ERROR_INVALID_PARAMETER;
    }

    LONG rc = OpenKeyByPath(path, READ_CONTROL | WRITE_DAC | ACCESS_SYSTEM_SECURITY, target.key);
    if (rc != ERROR_SUCCESS) rc = OpenKeyByPath(path, READ_CONTROL, target.key);
    if (rc != ERROR_SUCCESS) return rc;

    size_t slash = path.find_last_of(L'\\');
    const bool root = local ? slash == std::wstring::npos : slash == machineEnd;
    if (root) {
        target.objectName = local ? path : path.substr(machineEnd + 1);
        return ERROR_SUCCESS;
    }
    target.keyName = path.substr(slash + 1);
    target.objectName = local ? path.substr(slash) : target.keyName;
    const std::wstring parentPath = path.substr(0, slash);
    // The parent makes the key that shows the default descriptor and reopens the key for the
    // writes down its subtree.
    rc = OpenKeyByPath(parentPath, READ_CONTROL | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS, target.parentKey);
    if (rc != ERROR_SUCCESS) rc = OpenKeyByPath(parentPath, READ_CONTROL, target.parentKey);
    if (rc != ERROR_SUCCESS) {
        target.key.reset();
        return rc;
    }
    return ERROR_SUCCESS;
}

PrivilegesOn::PrivilegesOn(const wchar_t* const* names, size_t count) {
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token_)) {
        token_ = nullptr;
        return;
    }
    std::vector<LUID_AND_ATTRIBUTES> wanted;
    for (size_t i = 0; i < count; ++i) {
        LUID_AND_ATTRIBUTES p{};
        if (::LookupPrivilegeValueW(nullptr, names[i], &p.Luid)) {
            p.Attributes = SE_PRIVILEGE_ENABLED;
            wanted.push_back(p);
        }
    }
    if (wanted.empty()) return;
    const DWORD size = static_cast<DWORD>(sizeof(TOKEN_PRIVILEGES) + wanted.size() * sizeof(LUID_AND_ATTRIBUTES));
    std::vector<BYTE> state(size, 0);
    auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(state.data());
    privileges->PrivilegeCount = static_cast<DWORD>(wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) privileges->Privileges[i] = wanted[i];
    previous_.assign(size, 0);
    DWORD length = 0;
    // The previous state lists only the privileges the call changed: putting it back leaves
    // those that were on before as they are.
    if (!::AdjustTokenPrivileges(token_, FALSE, privileges, size, reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data()),
                                 &length))
        previous_.clear();
}

PrivilegesOn::~PrivilegesOn() {
    if (!token_) return;
    if (!previous_.empty() && reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data())->PrivilegeCount > 0)
        ::AdjustTokenPrivileges(token_, FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data()), 0, nullptr,
                                nullptr);
    ::CloseHandle(token_);
}

}  // namespace reg
