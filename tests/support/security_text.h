// Key security read and written as text in the system's descriptor language ("O:SYD:(A;CI;KA;;;WD)"),
// straight through the system's functions, never through the code under test.
#pragma once
#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

namespace test {

// A descriptor (or one of its parts) as text; the error as "error N".
inline std::wstring DescriptorText(PSECURITY_DESCRIPTOR sd, SECURITY_INFORMATION parts) {
    LPWSTR text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, parts, &text, nullptr))
        return L"error " + std::to_wstring(::GetLastError());
    std::wstring result = text;
    ::LocalFree(text);
    return result;
}

// The named parts of the security of `subkey` below `root` ("" for the key itself).
inline std::wstring KeySecurityText(HKEY root, const std::wstring& subkey, SECURITY_INFORMATION parts) {
    HKEY key = nullptr;
    REGSAM access = READ_CONTROL | ((parts & SACL_SECURITY_INFORMATION) ? ACCESS_SYSTEM_SECURITY : 0);
    LONG rc = ::RegOpenKeyExW(root, subkey.c_str(), 0, access, &key);
    if (rc != ERROR_SUCCESS) return L"error " + std::to_wstring(rc);
    std::vector<BYTE> buffer(4096);
    DWORD size = static_cast<DWORD>(buffer.size());
    rc = ::RegGetKeySecurity(key, parts, buffer.data(), &size);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return L"error " + std::to_wstring(rc);
    return DescriptorText(buffer.data(), parts);
}

// A descriptor made from its text, freed with the object.
class Descriptor {
public:
    explicit Descriptor(const std::wstring& text) {
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &sd_, nullptr);
    }
    ~Descriptor() { ::LocalFree(sd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    PSECURITY_DESCRIPTOR get() const { return sd_; }
    PACL Dacl() const {
        BOOL present = FALSE, defaulted = FALSE;
        PACL acl = nullptr;
        ::GetSecurityDescriptorDacl(sd_, &present, &acl, &defaulted);
        return present ? acl : nullptr;
    }
    PSID Owner() const {
        BOOL defaulted = FALSE;
        PSID sid = nullptr;
        ::GetSecurityDescriptorOwner(sd_, &sid, &defaulted);
        return sid;
    }

private:
    PSECURITY_DESCRIPTOR sd_ = nullptr;
};

// Writes the named parts of the descriptor the text gives to `subkey` below `root`.
inline LONG SetKeySecurityText(HKEY root, const std::wstring& subkey, const std::wstring& text,
                               SECURITY_INFORMATION parts) {
    Descriptor sd(text);
    if (!sd.get()) return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    REGSAM access = WRITE_DAC | WRITE_OWNER | ((parts & SACL_SECURITY_INFORMATION) ? ACCESS_SYSTEM_SECURITY : 0);
    LONG rc = ::RegOpenKeyExW(root, subkey.c_str(), 0, access, &key);
    if (rc != ERROR_SUCCESS) return rc;
    rc = ::RegSetKeySecurity(key, parts, sd.get());
    ::RegCloseKey(key);
    return rc;
}

}  // namespace test
