// The backup file: a header of UTF-16 LE text lines, each ended by a single line feed (no
// byte-order mark, no carriage return): the entry count, then each entry's hive file name and
// its size in bytes; then the entries' bytes, back to back in header order, to the end of the
// file. Plain C++: no Windows header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

// A hive file name has at most this many characters.
constexpr size_t kHiveNameChars = 259;
// Sizes are written as signed 32-bit numbers: a hive file must be smaller than 2 GiB.
constexpr uint64_t kMaxHiveFileBytes = 0x7FFFFFFF;
// More entries than any machine has top-level keys; a count beyond it is damage.
constexpr uint32_t kMaxBackupEntries = 4096;
// The longest header those limits allow, in bytes: what a reader takes from a file's start.
constexpr size_t kMaxBackupHeaderBytes = 2 * (11 + kMaxBackupEntries * (kHiveNameChars + 1 + 11 + 1));

struct BackupEntry {
    std::wstring name;
    uint32_t size = 0;
    bool operator==(const BackupEntry&) const = default;
};

// The header's bytes for these entries.
std::string BackupHeaderBytes(const std::vector<BackupEntry>& entries);

enum class BackupHeaderError {
    None,
    BadCount,     // the first line is not a decimal count, or the count is beyond the limit
    Truncated,    // the header ends before its last line feed
    BadName,      // a name line that is not a hive file name of the accepted form
    BadSize,      // a size line that is not a number from 0 to kMaxHiveFileBytes
    SizeMismatch, // the sizes do not add up to exactly the bytes after the header
    DuplicateName, // two entries of one name (letter case aside): the second would overwrite the first
};

struct BackupHeader {
    std::vector<BackupEntry> entries;
    uint64_t dataOffset = 0;  // where the first entry's bytes begin
};

// Reads the header from the first bytes of a file of `fileLength` bytes (`prefix` holds the
// file's start, up to kMaxBackupHeaderBytes of it). Every name is checked with
// IsSafeHiveFileName and every size against the file's length before anything is accepted.
BackupHeaderError ParseBackupHeader(std::string_view prefix, uint64_t fileLength, BackupHeader& header);

// A name of the form root prefix ("hku", "hklm" or "hkcu", any case), a dot, and a key name:
// the key name is not empty, not "." or "..", holds no path separator, colon, control
// character or wildcard, does not end in a dot or a space, and the whole is at most
// kHiveNameChars long. "hku..DEFAULT" (the key .DEFAULT) is such a name. A name ending in ".bkp"
// is none: a restore gives each hive's previous file its name followed by ".bkp", so such an
// entry would land on another entry's previous file.
bool IsSafeHiveFileName(std::wstring_view name);

// The 17 digits of a backup file's name: year, month, day, hour, minute, second (two digits
// each after the four of the year) and milliseconds (three).
std::wstring BackupTimeName(int year, int month, int day, int hour, int minute, int second, int milliseconds);

}  // namespace codec
