// Registry files of the system's registry editor (".reg"): writing the "Windows Registry Editor
// Version 5.00" form (UTF-16 LE with byte-order mark, CRLF) and reading it and "REGEDIT4".
// Plain C++: no Windows header.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace reg {

using RegBytes = std::vector<uint8_t>;

// Writes the text of a .reg file piece by piece; the caller sends the bytes on.
class RegFileWriter {
public:
    // The byte-order mark and the header line.
    static std::string Header();
    static std::string KeyLine(std::wstring_view path);
    static std::string ValueLine(std::wstring_view name, uint32_t type, const RegBytes& data);
    static std::string BlankLine();
    // Text of a value line without its encoding (for tests and for the writer itself).
    static std::wstring ValueText(std::wstring_view name, uint32_t type, const RegBytes& data);
};

struct RegFileEvent {
    enum class Kind { Key, DeleteKey, Value, DeleteValue } kind = Kind::Key;
    std::wstring path;  // the key of the event
    std::wstring name;  // the value's name (empty for the default value "@")
    uint32_t type = 0;
    RegBytes data;
    size_t line = 0;    // where it stands in the file, from 1
};

struct RegFileError {
    size_t line = 0;    // 0: no error
    std::wstring what;
};

// 8-bit text of a "REGEDIT4" file, in the system's code page.
using AnsiDecoder = std::function<std::wstring(std::string_view)>;

// Calls `event` for every key and value in file order; stops at the first line that makes no
// sense and says where (nothing after it is reported). `event` returns false to stop early.
RegFileError ParseRegFile(std::string_view bytes, const std::function<bool(const RegFileEvent&)>& event,
                          const AnsiDecoder& decode = nullptr);

}  // namespace reg
