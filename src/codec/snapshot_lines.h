// Snapshot and registry script lines: "[key]" and "name=type:hexdata", UTF-16 text with CRLF.
// Plain C++: no Windows header.
//
// A name holding a line feed or a carriage return would split its line, so such a line is
// written in an escaped form that no older writer ever produced: "%" stands before the type
// of a value line ("name=%1:hex") and before the "[" of a key line ("%[path]"), and in the name
// or path of such a line "%0a", "%0d" and "%25" stand for line feed, carriage return and "%".
// Every other line is written, and read, exactly as before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

std::wstring KeyLine(std::wstring_view path);
std::wstring ValueLine(std::wstring_view name, uint32_t type, const uint8_t* data, size_t size);

struct SnapshotLine {
    enum class Kind { Key, Value, Blank, Bad } kind = Kind::Bad;
    std::wstring name;  // the key path, or the value name
    uint32_t type = 0;
    std::vector<uint8_t> data;
};
// A value line is read from its right end: the hex data after the last ":", the type digits
// before it back to "=", and the name is all that comes first, "=" and ":" included. A line
// that reads as a value line is one, also when its name starts with "[" (a key line always
// ends with "]", which is no hex digit).
SnapshotLine ParseSnapshotLine(std::wstring_view line);

// The text of a snapshot file split into lines (CRLF, a lone LF is taken too). The file's
// bytes are UTF-16 LE without byte-order mark (see codec/bytes.h).
std::vector<std::wstring> SplitLines(std::wstring_view text);

// The lines of a UTF-16 LE file as its bytes arrive, so a file never has to be held whole.
// Lines are numbered from 1.
class LineReader {
public:
    using Sink = std::function<bool(std::wstring_view line, size_t number)>;
    explicit LineReader(Sink sink) : sink_(std::move(sink)) {}
    // False once the sink asked to stop.
    bool Feed(std::string_view bytes);
    // The last line (one without its line feed). False when the sink stopped, or when the file
    // ends inside a character (an odd number of bytes): `*oddByte` tells which.
    bool Finish(bool* oddByte = nullptr);
    size_t Lines() const { return number_; }

private:
    bool Emit(size_t end);
    Sink sink_;
    std::wstring partial_;
    size_t number_ = 0;
    int pendingByte_ = -1;
    bool stopped_ = false;
};

}  // namespace codec
