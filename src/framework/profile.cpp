/*
 * Maps each section onto a subkey of the profile key under HKEY_CURRENT_USER. Every call opens its
 * key anew, and nothing is cached between calls. Reads give the default on any failure. Writes
 * create the key chain as needed and report success as a bool. Deletions count a value or key that
 * is already absent as success.
 */
#include "framework/profile.h"

#include <vector>

#include "framework/handles.h"

namespace fw {

// An empty section gives the profile key itself; the section "Window" gives subkey_ + "\Window".
std::wstring Profile::SectionKey(const std::wstring& section) const {
    return section.empty() ? subkey_ : subkey_ + L"\\" + section;
}

std::wstring Profile::SectionPath(const std::wstring& section) const {
    return L"HKEY_CURRENT_USER\\" + SectionKey(section);
}

// RRF_RT_REG_DWORD accepts only a DWORD; a missing key, a missing value or another type gives
// defaultValue.
UINT Profile::GetInt(const std::wstring& section, const std::wstring& entry,
                     UINT defaultValue) const {
    DWORD value = 0, type = 0, size = sizeof(value);
    LONG rc = ::RegGetValueW(HKEY_CURRENT_USER, SectionKey(section).c_str(), entry.c_str(),
                             RRF_RT_REG_DWORD, &type, &value, &size);
    return rc == ERROR_SUCCESS ? value : defaultValue;
}

bool Profile::WriteInt(const std::wstring& section, const std::wstring& entry,
                       UINT value) const {
    RegKey key;
    // Opens the section key, or creates it with any missing parents; RegKey closes it on every
    // return.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, 0,
                          KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    DWORD data = value;
    LONG rc = ::RegSetValueExW(key.get(), entry.c_str(), 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&data), sizeof(data));
    return rc == ERROR_SUCCESS;
}

// The first try uses a one-character buffer. ERROR_MORE_DATA leaves the needed byte count in
// `bytes`, so a value needing 20 bytes gets an 11-character buffer on the next try. RRF_NOEXPAND
// returns REG_EXPAND_SZ text as stored.
std::wstring Profile::GetString(const std::wstring& section, const std::wstring& entry,
                                const std::wstring& defaultValue) const {
    DWORD size = 0;
    const std::wstring key = SectionKey(section);
    // The value may change between the two calls: retry a few times on a short buffer.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
        DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        LONG rc = ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), entry.c_str(),
                                 RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                                 buffer.data(), &bytes);
        // Built from the pointer, so the text stops at the first null character.
        if (rc == ERROR_SUCCESS) return std::wstring(buffer.data());
        if (rc != ERROR_MORE_DATA) return defaultValue;
        size = bytes;
    }
    return defaultValue;
}

bool Profile::WriteString(const std::wstring& section, const std::wstring& entry,
                          const std::wstring& value) const {
    RegKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, 0,
                          KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    // The byte count includes the terminating null.
    LONG rc = ::RegSetValueExW(key.get(), entry.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    return rc == ERROR_SUCCESS;
}

bool Profile::DeleteEntry(const std::wstring& section, const std::wstring& entry) const {
    const LONG rc = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, SectionKey(section).c_str(), entry.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool Profile::DeleteSection(const std::wstring& section) const {
    // An empty section is refused, so the profile key itself is never deleted; RegDeleteKeyW also
    // fails on a key that has subkeys.
    if (section.empty()) return false;
    const LONG rc = ::RegDeleteKeyW(HKEY_CURRENT_USER, SectionKey(section).c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace fw
