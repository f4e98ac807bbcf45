/*
 * Makes the user the process runs as the owner of a key. TakeKeyOwnership switches three
 * privileges on, and SetOwner writes the token user's SID as the key's owner. The privileges are
 * then switched off whatever the result.
 */
#include "registry/ownership.h"

#include <vector>

#include "framework/handles.h"
#include "registry/locations.h"

namespace reg {
namespace {

const wchar_t* const kOwnerPrivileges[3] = {L"SeSecurityPrivilege", L"SeAuditPrivilege",
                                            L"SeTakeOwnershipPrivilege"};

DWORD SetOwner(const std::wstring& path) {
    // The owner is the account the process runs as, taken from its token, not looked up by name.
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return ::GetLastError();
    fw::Handle token(raw);
    // The first call only reports the size of the TOKEN_USER block, which holds the SID too. `sid`
    // points into `user`, so the vector must live until the write.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (!::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return ::GetLastError();
    PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    Key key;
    LONG rc = OpenKeyByPath(path, WRITE_OWNER, key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    // The descriptor holds only the owner. With OWNER_SECURITY_INFORMATION, the key's group, DACL
    // and SACL are left as they are.
    SECURITY_DESCRIPTOR sd;
    ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    ::SetSecurityDescriptorOwner(&sd, sid, FALSE);
    return static_cast<DWORD>(::RegSetKeySecurity(key.get(), OWNER_SECURITY_INFORMATION, &sd));
}

}  // namespace

DWORD TakeKeyOwnership(const std::wstring& path) {
    SwitchPrivileges(kOwnerPrivileges, 3, true);
    DWORD rc = SetOwner(path);
    SwitchPrivileges(kOwnerPrivileges, 3, false);
    return rc;
}

}  // namespace reg
