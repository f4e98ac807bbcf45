// INI and INF files as the INI editor shows them: section lines and row lines, each active or
// commented out with a leading ";". Plain C++: no Windows header.
//
// A save must never change a line the user did not touch, so every line keeps the bytes it was
// read from, and only a line whose text or check state changed is written anew. Blank lines
// travel with the line after them (or stay at the end of the file); the file's encoding, its
// signature and its line ends are kept.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

enum class IniEncoding {
    Ansi,        // the system's 8-bit code page
    Utf8,        // UTF-8 without signature
    Utf8Signed,  // UTF-8 after EF BB BF
    Utf16Signed,    // UTF-16 LE after FF FE
    Utf16BeSigned,  // UTF-16 BE after FE FF
    Utf16,          // UTF-16 LE without signature, known by its zero high bytes
    Utf16Be,        // UTF-16 BE without signature
    // Zero bytes in no pattern of UTF-16: shown as 8-bit text, never written anew (a changed
    // line fails the write).
    Unknown
};

// Whether the editor may write the file anew in its encoding.
inline bool IniEncodingKnown(IniEncoding e) { return e != IniEncoding::Unknown; }

// The system's 8-bit code page, which only the window layer knows. Without it a byte is the
// character of its number (Latin-1), which is also what the native tests use.
struct AnsiCodePage {
    std::function<std::wstring(std::string_view)> decode;
    // False when the text holds a character the code page has no byte for.
    std::function<bool(std::wstring_view, std::string&)> encode;
};

struct IniLine {
    enum class Kind { Section, Row };
    Kind kind = Kind::Row;
    // What the editor shows: a section's name without its brackets, a row's whole text
    // without the comment mark.
    std::wstring label;
    // Unchecked: commented out with a leading ";".
    bool checked = true;

    // As read from the file; a line the user added has none of these.
    bool fromFile = false;
    std::string raw;           // the line's bytes without its line end
    std::string end;           // its line end's bytes, empty for a last line without one
    std::string before;        // the blank lines just above it, bytes with their ends
    std::wstring indent;       // white space in front of the line
    std::wstring tail;         // of a section: whatever follows its "]" (a comment)
    std::wstring readLabel;
    bool readChecked = true;

    // Untouched lines are written from the bytes they were read from.
    bool Untouched() const { return fromFile && label == readLabel && checked == readChecked; }
};

struct IniText {
    IniEncoding encoding = IniEncoding::Ansi;
    // The line end of new lines and of a former last line: the file's first line end.
    std::string lineEnd = "\r\n";
    std::vector<IniLine> lines;
    // Blank lines after the last line.
    std::string after;
    // The odd last byte of a UTF-16 file: no character, no line end, kept as it was.
    std::string odd;
};

// A line as the editor understands it: after optional white space and an optional ";", a line
// whose text starts with "[" and holds a "]" later is a section line; any other line is a row.
// A row with a ";" after its text (a trailing comment) stays checked; a "]" inside a row's value
// keeps it a row.
IniLine ParseIniLine(std::wstring_view line);
// The text written for a line the user changed or added.
std::wstring IniLineText(const IniLine& line);
// Whether a text the user typed can stand as the label of that kind of line without reading
// back as something else: not empty, no line break, no "]" in a section name, and a row's
// text neither starts with ";" (the comment mark is the check box's) or a blank (a row's
// leading blanks are its indent) nor looks like a section line.
bool IniLabelAllowed(IniLine::Kind kind, std::wstring_view label);

IniText ReadIni(std::string_view bytes, const AnsiCodePage& ansi = {});
// The whole file. False (and `bytes` unusable) when a changed line holds a character that
// the file's code page cannot hold.
bool WriteIni(const IniText& text, std::string& bytes, const AnsiCodePage& ansi = {});

// Strict UTF-8 (no overlong forms, no surrogates) into UTF-16 units; false when not valid.
bool DecodeUtf8(std::string_view bytes, std::wstring& text);

}  // namespace codec
