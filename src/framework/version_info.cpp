/*
 * Reads a file's version resource into a byte buffer once, then answers queries for the fixed
 * version numbers and for named texts of the U.S. English Unicode table from that buffer, so Read
 * must succeed before Fixed or Text return anything. ReadFileVersion joins Read and Fixed for a
 * one-off query, while ReadWindowsVersion asks the system directly.
 */
#include "framework/version_info.h"

namespace fw {

bool VersionRecord::Read(const std::wstring& file) {
    // Cleared first so that a failed read leaves the record empty, and Fixed and Text then return
    // false.
    data_.clear();
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return false;
    data_ = std::move(data);
    return true;
}

bool VersionRecord::Fixed(FileVersion& version) const {
    if (data_.empty()) return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The root path "\\" names the fixed part; the length and signature checks reject a block too
    // short or not of that kind.
    if (!::VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != 0xFEEF04BD)
        return false;
    version.ms = info->dwFileVersionMS;
    version.ls = info->dwFileVersionLS;
    return true;
}

bool VersionRecord::Text(const wchar_t* name, std::wstring& text) const {
    if (data_.empty()) return false;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data_.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return false;
    text = value;
    return true;
}

bool ReadFileVersion(const std::wstring& file, FileVersion& version) {
    VersionRecord record;
    return record.Read(file) && record.Fixed(version);
}

bool ReadWindowsVersion(OSVERSIONINFOW& version) {
    version = OSVERSIONINFOW{};
    // The size field must be set before the call, which reads it to tell which structure it was
    // given.
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return ::GetVersionExW(&version) != FALSE;
#pragma GCC diagnostic pop
}

}  // namespace fw
