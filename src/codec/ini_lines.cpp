/*
 * Reads an INI file's bytes into lines and writes them back so that unchanged lines keep their
 * exact bytes. ReadIni picks the encoding from a signature or from GuessEncoding, splits the bytes
 * at line-feed units, decodes each line and parses it with ParseIniLine; each line's ending and
 * any run of blank lines before it are kept as raw bytes beside it. WriteIni restores the
 * signature, then writes each line's kept blanks, its raw bytes or its text re-encoded from
 * IniLineText, and its ending. IniLabelAllowed checks edited labels so they parse back to the same
 * kind, check and text.
 */
#include "codec/ini_lines.h"

#include "codec/bytes.h"

namespace codec {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

size_t SkipBlanks(std::wstring_view text, size_t at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// Where a section line's "[" stands in a text after the comment mark, or npos for a row.
size_t SectionOpen(std::wstring_view body) {
    // The "[" may follow blanks but needs a "]" somewhere after it; "[Main" without one is a row.
    const size_t open = SkipBlanks(body, 0);
    if (open >= body.size() || body[open] != L'[') return std::wstring_view::npos;
    return body.find(L']', open + 1) == std::wstring_view::npos ? std::wstring_view::npos : open;
}

bool HasHighByte(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80) return true;
    return false;
}

bool IsUtf16(IniEncoding e) {
    return e == IniEncoding::Utf16Signed || e == IniEncoding::Utf16BeSigned || e == IniEncoding::Utf16 ||
           e == IniEncoding::Utf16Be;
}

bool IsBigEndian(IniEncoding e) { return e == IniEncoding::Utf16BeSigned || e == IniEncoding::Utf16Be; }

// The code units of one encoding: one byte, or two for UTF-16.
size_t UnitSize(IniEncoding e) { return IsUtf16(e) ? 2 : 1; }

bool UnitIs(std::string_view bytes, size_t at, IniEncoding e, char c) {
    // For UTF-16 the character must sit in the low byte and the other byte must be zero, in the
    // encoding's byte order; callers keep `at` on a unit boundary, so `at + 1` is in range.
    if (UnitSize(e) == 1) return bytes[at] == c;
    if (IsBigEndian(e)) return bytes[at] == 0 && bytes[at + 1] == c;
    return bytes[at] == c && bytes[at + 1] == 0;
}

std::string SwapPairs(std::string_view bytes) {
    std::string swapped(bytes);
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

// A file without signature: zero bytes mean UTF-16 when they stand on one side of the pairs
// only and are at least half of them (the high bytes of mostly Latin text, as INI files
// hold); zero bytes in any other pattern leave the encoding unknown.
IniEncoding GuessEncoding(std::string_view bytes) {
    // Zero bytes are counted by position. "A\0B\0" has two zeros at odd indices over two pairs, so
    // it is taken as UTF-16 LE. With no zero at all, high bytes that decode as UTF-8 mean UTF-8;
    // otherwise the text is treated as the ANSI code page.
    size_t zeroEven = 0, zeroOdd = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == 0) ++(i % 2 ? zeroOdd : zeroEven);
    if (zeroEven == 0 && zeroOdd == 0) {
        std::wstring ignored;
        return HasHighByte(bytes) && DecodeUtf8(bytes, ignored) ? IniEncoding::Utf8 : IniEncoding::Ansi;
    }
    const size_t pairs = bytes.size() / 2;
    if (zeroEven == 0 && zeroOdd * 2 >= pairs) return IniEncoding::Utf16;
    if (zeroOdd == 0 && zeroEven * 2 >= pairs) return IniEncoding::Utf16Be;
    return IniEncoding::Unknown;
}

std::wstring Decode(std::string_view bytes, IniEncoding e, const AnsiCodePage& ansi) {
    switch (e) {
    case IniEncoding::Utf16Signed:
    case IniEncoding::Utf16: return FromUtf16Bytes(bytes);
    case IniEncoding::Utf16BeSigned:
    case IniEncoding::Utf16Be: return FromUtf16Bytes(SwapPairs(bytes));
    case IniEncoding::Unknown: return Latin1Text(bytes);
    case IniEncoding::Utf8:
    case IniEncoding::Utf8Signed: {
        std::wstring text;
        if (DecodeUtf8(bytes, text)) return text;
        // A damaged line of a UTF-8 file still shows; it is written back as read unless edited.
        return Latin1Text(bytes);
    }
    case IniEncoding::Ansi: break;
    }
    // With no code page converter, each byte is its own character.
    return ansi.decode ? ansi.decode(bytes) : Latin1Text(bytes);
}

bool Encode(std::wstring_view text, IniEncoding e, const AnsiCodePage& ansi, std::string& out) {
    switch (e) {
    case IniEncoding::Utf16Signed:
    case IniEncoding::Utf16: AppendUtf16Bytes(out, text); return true;
    case IniEncoding::Utf16BeSigned:
    case IniEncoding::Utf16Be: out += SwapPairs(Utf16Bytes(text)); return true;
    // An unknown encoding cannot be written again, so an edited line of such a file makes WriteIni
    // fail.
    case IniEncoding::Unknown: return false;
    case IniEncoding::Utf8:
    case IniEncoding::Utf8Signed: out += Utf8Bytes(text); return true;
    case IniEncoding::Ansi: break;
    }
    if (ansi.encode) {
        std::string bytes;
        if (!ansi.encode(text, bytes)) return false;
        out += bytes;
        return true;
    }
    // Without a converter, only characters up to 0xFF can be stored, one byte each; anything
    // higher fails.
    for (wchar_t c : text) {
        if (static_cast<unsigned>(c) > 0xFF) return false;
        out += static_cast<char>(c);
    }
    return true;
}

std::string_view Signature(IniEncoding e) {
    switch (e) {
    case IniEncoding::Utf8Signed: return "\xEF\xBB\xBF";
    case IniEncoding::Utf16Signed: return std::string_view("\xFF\xFE", 2);
    case IniEncoding::Utf16BeSigned: return std::string_view("\xFE\xFF", 2);
    default: return {};
    }
}

}  // namespace

bool DecodeUtf8(std::string_view bytes, std::wstring& text) {
    text.clear();
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        char32_t c;
        size_t more;
        if (lead < 0x80) {
            c = lead;
            more = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            c = lead & 0x1F;
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            c = lead & 0x0F;
            more = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07;
            more = 3;
        } else {
            return false;
        }
        // All continuation bytes must lie inside the text; a sequence cut off at the end fails the
        // whole decode.
        if (i + more >= bytes.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        // Code points above 0xFFFF are stored as a surrogate pair, the reverse of what Utf8Bytes
        // does.
        if (c >= 0x10000) {
            c -= 0x10000;
            text += static_cast<wchar_t>(0xD800 + (c >> 10));
            text += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            text += static_cast<wchar_t>(c);
        }
        i += more + 1;
    }
    return true;
}

IniLine ParseIniLine(std::wstring_view line) {
    IniLine out;
    // Leading blanks are the indent, and a ";" right after them marks the line unchecked without
    // being part of the label. For "  ;[Main] x" the indent is two blanks, checked is false, the
    // label is "Main" and the tail is " x".
    const size_t start = SkipBlanks(line, 0);
    out.indent = std::wstring(line.substr(0, start));
    std::wstring_view body = line.substr(start);
    out.checked = body.empty() || body[0] != L';';
    if (!out.checked) body.remove_prefix(1);
    const size_t open = SectionOpen(body);
    if (open != std::wstring_view::npos) {
        const size_t close = body.find(L']', open + 1);
        out.kind = IniLine::Kind::Section;
        out.label = std::wstring(body.substr(open + 1, close - open - 1));
        out.tail = std::wstring(body.substr(close + 1));
    } else {
        out.kind = IniLine::Kind::Row;
        out.label = std::wstring(body);
    }
    out.readLabel = out.label;
    out.readChecked = out.checked;
    return out;
}

// With an indent of blanks and a label that IniLabelAllowed accepts, the rebuilt text parses back
// into the same indent, check, kind, label and tail.
std::wstring IniLineText(const IniLine& line) {
    std::wstring text = line.indent;
    if (!line.checked) text += L';';
    if (line.kind == IniLine::Kind::Section) {
        text += L'[';
        text += line.label;
        text += L']';
        text += line.tail;
    } else {
        text += line.label;
    }
    return text;
}

bool IniLabelAllowed(IniLine::Kind kind, std::wstring_view label) {
    // A line break would split the line on reading, and an empty row would read back as a blank
    // line.
    if (label.empty() || label.find_first_of(L"\r\n") != std::wstring_view::npos) return false;
    if (kind == IniLine::Kind::Section) return label.find(L']') == std::wstring_view::npos;
    // A row whose text starts with ";" would come back unchecked, one that reads as a section
    // line as a section, and blanks in front of a checked row's text come back as its indent.
    const std::wstring_view body = label.substr(SkipBlanks(label, 0));
    return body.size() == label.size() && !body.empty() && body[0] != L';' &&
           SectionOpen(body) == std::wstring_view::npos;
}

IniText ReadIni(std::string_view bytes, const AnsiCodePage& ansi) {
    IniText text;
    // The UTF-16 LE signature is tested first; the three-byte UTF-8 signature is only looked for
    // when neither two-byte signature is present.
    if (bytes.substr(0, 2) == Signature(IniEncoding::Utf16Signed)) {
        text.encoding = IniEncoding::Utf16Signed;
    } else if (bytes.substr(0, 2) == Signature(IniEncoding::Utf16BeSigned)) {
        text.encoding = IniEncoding::Utf16BeSigned;
    } else if (bytes.substr(0, 3) == Signature(IniEncoding::Utf8Signed)) {
        text.encoding = IniEncoding::Utf8Signed;
    } else {
        text.encoding = GuessEncoding(bytes);
    }
    const size_t unit = UnitSize(text.encoding);
    std::string_view rest = bytes.substr(Signature(text.encoding).size());
    // An odd byte left over in a UTF-16 file is no unit; it is set aside in `odd` and written back
    // last.
    if (rest.size() % unit) {
        text.odd = std::string(rest.substr(rest.size() - 1));
        rest.remove_suffix(1);
    }
    bool endKnown = false;
    std::string blanks;
    size_t at = 0;
    while (at < rest.size()) {
        size_t stop = at;
        while (stop < rest.size() && !UnitIs(rest, stop, text.encoding, '\n')) stop += unit;
        size_t contentEnd = stop;
        // A carriage return counts as part of the ending only when it stands right before the line
        // feed: "a\r\n" gives content "a" and end "\r\n". The last line may have an empty end.
        if (contentEnd > at && UnitIs(rest, contentEnd - unit, text.encoding, '\r')) contentEnd -= unit;
        const size_t next = stop < rest.size() ? stop + unit : stop;
        const std::string_view content = rest.substr(at, contentEnd - at);
        const std::string_view end = rest.substr(contentEnd, next - contentEnd);
        // The first ending seen becomes the file's ending for lines that have none.
        if (!endKnown && !end.empty()) {
            text.lineEnd = std::string(end);
            endKnown = true;
        }
        const std::wstring decoded = Decode(content, text.encoding, ansi);
        // A line of only blanks becomes no line: its bytes, ending included, wait in `blanks` and
        // go in front of the next line, or into `after` at the end.
        if (SkipBlanks(decoded, 0) == decoded.size()) {
            blanks += rest.substr(at, next - at);
        } else {
            IniLine line = ParseIniLine(decoded);
            line.fromFile = true;
            line.raw = std::string(content);
            line.end = std::string(end);
            line.before = std::move(blanks);
            blanks.clear();
            text.lines.push_back(std::move(line));
        }
        at = next;
    }
    // A file with no line feed at all gets CRLF in its own encoding, or as plain bytes when that
    // encoding cannot encode it.
    if (!endKnown) {
        text.lineEnd.clear();
        if (!Encode(L"\r\n", text.encoding, ansi, text.lineEnd)) text.lineEnd = "\r\n";
    }
    text.after = std::move(blanks);
    return text;
}

bool WriteIni(const IniText& text, std::string& bytes, const AnsiCodePage& ansi) {
    bytes = std::string(Signature(text.encoding));
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const IniLine& line = text.lines[i];
        const bool last = i + 1 == text.lines.size();
        bytes += line.before;
        // An untouched line is copied from its raw bytes, so it needs no encoding and comes back
        // exactly as read.
        if (line.Untouched()) {
            bytes += line.raw;
        } else if (!Encode(IniLineText(line), text.encoding, ansi, bytes)) {
            return false;
        }
        // For "a\r\nb", line b keeps no ending while it is still the last line read from the file
        // with nothing after it.
        if (!line.end.empty()) {
            bytes += line.end;
        } else if (!last || !line.fromFile || !text.after.empty()) {
            // A former last line that now has lines after it, or a new line.
            bytes += text.lineEnd;
        }
    }
    // Trailing blank lines come next, then the odd byte that stood at the file's very end.
    bytes += text.after;
    bytes += text.odd;
    return true;
}

}  // namespace codec
