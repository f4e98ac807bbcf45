// Settings access: numbers and texts in sections (subkeys) of the profile key under
// HKEY_CURRENT_USER. An empty section name means the profile key itself.
#pragma once
#include <windows.h>
#include <string>

namespace fw {

// Numbers and texts in sections below a settings key of HKEY_CURRENT_USER.
class Profile {
public:
    explicit Profile(std::wstring subkey) : subkey_(std::move(subkey)) {}

    const std::wstring& Subkey() const { return subkey_; }
    // The key as a registry path ("HKEY_CURRENT_USER\...").
    std::wstring Path() const { return L"HKEY_CURRENT_USER\\" + subkey_; }
    std::wstring SectionPath(const std::wstring& section) const;

    UINT GetInt(const std::wstring& section, const std::wstring& entry, UINT defaultValue) const;
    bool WriteInt(const std::wstring& section, const std::wstring& entry, UINT value) const;
    std::wstring GetString(const std::wstring& section, const std::wstring& entry,
                           const std::wstring& defaultValue = {}) const;
    bool WriteString(const std::wstring& section, const std::wstring& entry,
                     const std::wstring& value) const;
    // Removes one value; true when it is gone (or was never there).
    bool DeleteEntry(const std::wstring& section, const std::wstring& entry) const;
    // Removes a section that holds values only; true when it is gone (or was never there).
    bool DeleteSection(const std::wstring& section) const;

private:
    std::wstring SectionKey(const std::wstring& section) const;
    std::wstring subkey_;
};

}  // namespace fw
