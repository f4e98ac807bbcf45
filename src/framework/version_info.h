// The version reads both programs make: a file's version record and the running system's
// version. Linked into tarvex and trelk alike (the sysinfo library).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace fw {

// The fixed part of a file's version record: most and least significant 32 bits.
struct FileVersion {
    DWORD ms = 0;
    DWORD ls = 0;
};

// A file's version record (its version resource), read whole.
class VersionRecord {
public:
    // False when the file has no version record or it cannot be read.
    bool Read(const std::wstring& file);
    // The file version of the fixed part; false when the record has no valid fixed part.
    bool Fixed(FileVersion& version) const;
    // A text of the record's U.S. English Unicode table (040904b0), such as "ProductVersion",
    // up to its first NUL; false when the record has no such text.
    bool Text(const wchar_t* name, std::wstring& text) const;

private:
    std::vector<BYTE> data_;
};

// The fixed part of a file's version record; false when the file has none.
bool ReadFileVersion(const std::wstring& file, FileVersion& version);

// The running system's version as GetVersionExW reports it (which system it claims depends on
// the program's manifest); false, with the system's last error, when it cannot be read.
bool ReadWindowsVersion(OSVERSIONINFOW& version);

}  // namespace fw
