// Registry files of the system's registry editor (".reg"): writing the "Windows Registry Editor
// Version 5.00" form (UTF-16 LE with byte-order mark, CRLF) and reading every form (see below).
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
    // A key name holding a line break has no form in these files (the system's tools have none
    // either): its line breaks, and the reader refuses the file at that line.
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

// Reads a .reg file as its bytes arrive, so a large file never has to be held whole.
// Three forms are read: "Windows Registry Editor Version 5.00", "REGEDIT4" (UTF-16 LE with its
// byte-order mark, or 8-bit text in the system's code page), and the Windows 3.1 form "REGEDIT"
// with "HKEY_CLASSES_ROOT\path = text" lines. Lines end with CR, LF or CR LF.
// Key lines start with "[", value lines with '"' or "@"; every other line is ignored. A key or
// value line that cannot be read stops the reading with its line number.
class RegFileReader {
public:
    RegFileReader(std::function<bool(const RegFileEvent&)> event, AnsiDecoder decode = nullptr);
    // The next bytes of the file, in pieces of any size; false once reading has stopped (a
    // damaged line, or the event asked to stop).
    bool Feed(std::string_view bytes);
    // The end of the file: what is left is read, and the error, if any, returned.
    RegFileError Finish();

private:
    enum class Form { Unknown, Version4, Version5, Windows31 };
    bool Line(const std::wstring& line);
    bool Header(const std::wstring& line);
    bool KeyLine(const std::wstring& line, size_t at);
    bool ValueLine(const std::wstring& line, size_t at);
    bool OldFormLine(const std::wstring& line);
    // One line's share of a hex list, from `at`; sets `more_` when it goes on in the next line.
    bool HexPart(const std::wstring& line, size_t at, bool continuation);
    bool EndHexValue();
    bool Fail(size_t line, const wchar_t* what);
    bool Emit(const RegFileEvent& e);
    bool DecodeWide();

    std::function<bool(const RegFileEvent&)> event_;
    AnsiDecoder decode_;
    std::string pending_;     // bytes not yet turned into text
    std::wstring partial_;    // text of a line not yet ended (8-bit: the line being read)
    size_t lineNo_ = 0;
    bool encodingKnown_ = false, wide_ = false, afterCr_ = false;
    Form form_ = Form::Unknown;
    bool stopped_ = false;
    std::wstring key_;
    bool haveKey_ = false;    // a key line was read (values go into key_)
    bool keyDeleted_ = false; // the last key line deleted its key: its value lines are not used
    bool more_ = false;       // a hex list goes on in the next line
    RegFileEvent hex_;        // the hex value being read
    RegFileError error_;
};

// Calls `event` for every key and value in file order; stops at the first line that makes no
// sense and says where (nothing after it is reported). `event` returns false to stop early.
RegFileError ParseRegFile(std::string_view bytes, const std::function<bool(const RegFileEvent&)>& event,
                          const AnsiDecoder& decode = nullptr);

}  // namespace reg
