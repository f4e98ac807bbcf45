// Snapshot and registry script lines: "[key]" and "name=type:hexdata", UTF-16 text with CRLF.
// Plain C++: no Windows header.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

std::wstring KeyLine(std::wstring_view path);
std::wstring ValueLine(std::wstring_view name, uint32_t type, const uint8_t* data, size_t size);

struct SnapshotLine {
    enum class Kind { Key, Value, Blank, Bad } kind = Kind::Bad;
    std::wstring name;  // the key path, or the value name
    uint32_t type = 0;
    std::vector<uint8_t> data;
};
// A value line is read from its right end: the hex data after the last ":", the type digits
// before it back to "=", and the name is all that comes first, "=" and ":" included.
SnapshotLine ParseSnapshotLine(std::wstring_view line);

// The text of a snapshot file split into lines (CRLF, a lone LF is taken too).
std::vector<std::wstring> SplitLines(std::wstring_view text);
// Bytes of a UTF-16 LE file without byte-order mark, and back.
std::wstring FromUtf16Bytes(std::string_view bytes);
std::string ToUtf16Bytes(std::wstring_view text);

}  // namespace journal
