// The security of keys: reading and writing a key's descriptor, writing parts of it down a
// key's subtree, and the descriptor a new key would receive.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/reg_api.h"

namespace reg {

// A security descriptor in one self-relative block.
using SecurityBytes = std::vector<BYTE>;

// The four parts a descriptor write can name; the protection flags ride along with them.
constexpr SECURITY_INFORMATION kDescriptorParts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                                  DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION;

// How generic rights map onto key rights.
const GENERIC_MAPPING& KeyGenericMapping();

// The rights an open key needs to write these parts: write owner for the owner and the group,
// write DAC for the DACL, system security for the SACL.
REGSAM AccessToWrite(SECURITY_INFORMATION parts);

// The named parts of the key's descriptor. 0 or the error.
LONG ReadKeySecurity(HKEY key, SECURITY_INFORMATION parts, SecurityBytes& descriptor);

// Writes exactly the named parts of `descriptor` (absolute or self-relative) to the key; the
// other parts of the key's descriptor stay as they are. A DACL or SACL is written protected
// when the parts say so (PROTECTED_...), unprotected when they say that, else as the
// descriptor's own control flags have it.
LONG WriteKeySecurity(HKEY key, SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor);

// A fresh name for the key ReadDefaultKeySecurity creates: never the same twice in a process.
std::wstring ScratchKeyName();

// The named parts of the descriptor a new key below `parent` receives, read from a key created
// there for that purpose and deleted again. A key that already exists under a drawn name is left
// alone (another name is drawn), so no key of the user's is ever deleted. `names` gives the
// names to try, in order.
LONG ReadDefaultKeySecurity(HKEY parent, SECURITY_INFORMATION parts, SecurityBytes& descriptor,
                            const std::function<std::wstring()>& names = ScratchKeyName);

// The list a subkey inherits from its key's list: the entries that pass down to subkeys, marked
// inherited, with generic rights mapped. Null gives an empty list.
SecurityBytes InheritedAcl(const ACL* acl);

// What a write down a subtree did: keys written, keys that could not be opened or written, the
// first error met.
struct SubtreeOutcome {
    unsigned written = 0;
    unsigned failed = 0;
    LONG firstError = ERROR_SUCCESS;
};

// Makes `owner` the owner of every key below the key `name` of `parent` (at every depth); an
// empty name means `parent` itself.
SubtreeOutcome WriteOwnerBelow(HKEY parent, const std::wstring& name, PSID owner);

// Gives every key below the key `name` of `parent` (at every depth) the DACL or SACL (`part`) it
// inherits from `keyList`, the key's own list, and nothing of its own: unprotected, inherited
// entries only. A key whose inherited DACL would hold no entry at all (which would lock
// everybody out) keeps the DACL it has and counts as failed with ERROR_NO_INHERITANCE.
SubtreeOutcome ResetListBelow(HKEY parent, const std::wstring& name, SECURITY_INFORMATION part,
                              const ACL* keyList);

// A key whose security is edited: the key, its parent, and the names the system's security
// editor shows.
struct SecurityTarget {
    Key key;        // read control at least
    Key parentKey;  // empty for a root key: the key is its own parent
    std::wstring objectName;  // "\name" on this machine, "name" on a remote one, a root's own name
    std::wstring serverName;  // "\\computer", empty on this machine
    std::wstring keyName;     // the key's name below its parent; empty for a root key
    HKEY Parent() const { return parentKey ? parentKey.get() : key.get(); }
};

// Opens a key by its path for editing its security: "HKEY_..." on this machine, "\\computer\..."
// on another ("computer\..." is taken as that). A remote path without a key part is refused with
// ERROR_INVALID_PARAMETER.
LONG OpenSecurityTarget(std::wstring_view path, SecurityTarget& target);

// Switches named privileges of the process on while it lives, then puts each back as it was
// (one that was on before stays on). A privilege the account lacks is passed over.
class PrivilegesOn {
public:
    PrivilegesOn(const wchar_t* const* names, size_t count);
    ~PrivilegesOn();
    PrivilegesOn(const PrivilegesOn&) = delete;
    PrivilegesOn& operator=(const PrivilegesOn&) = delete;

private:
    HANDLE token_ = nullptr;
    std::vector<BYTE> previous_;  // TOKEN_PRIVILEGES of those this object changed
};

}  // namespace reg
