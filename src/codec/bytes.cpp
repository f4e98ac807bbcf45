/*
 * Converts between texts of UTF-16 units and their byte forms: Latin-1 widening, UTF-8 output,
 * UTF-16 LE bytes in both directions, and one-line escaping. Utf8Bytes joins each surrogate pair
 * into one code point before AppendUtf8 writes it, so a pair becomes one four-byte sequence rather
 * than two three-byte ones.
 */
#include "codec/bytes.h"

namespace codec {
namespace {

// Writes the shortest UTF-8 form: one byte below 0x80, two below 0x800, three below 0x10000, else
// four; for example U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::wstring Latin1Text(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (unsigned char c : bytes) text += static_cast<wchar_t>(c);
    return text;
}

std::string Utf8Bytes(std::wstring_view text) {
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each unit of a pair carries ten bits above 0x10000: 0xD83D 0xDE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(utf8, c);
    }
    return utf8;
}

void AppendUtf16Bytes(std::string& out, std::wstring_view text) {
    size_t at = out.size();
    // Sizing the buffer once and writing by index avoids growing it unit by unit; only the low 16
    // bits of each unit are written.
    out.resize(at + text.size() * 2);
    for (wchar_t c : text) {
        out[at++] = static_cast<char>(c & 0xFF);
        out[at++] = static_cast<char>((c >> 8) & 0xFF);
    }
}

void AppendUtf16Bytes(std::vector<uint8_t>& out, std::wstring_view text) {
    size_t at = out.size();
    out.resize(at + text.size() * 2);
    for (wchar_t c : text) {
        out[at++] = static_cast<uint8_t>(c & 0xFF);
        out[at++] = static_cast<uint8_t>((c >> 8) & 0xFF);
    }
}

std::string Utf16Bytes(std::wstring_view text) {
    std::string bytes;
    AppendUtf16Bytes(bytes, text);
    return bytes;
}

std::wstring FromUtf16Bytes(std::string_view bytes) {
    // Integer division drops an odd last byte: five bytes give two units.
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = Utf16Unit(bytes.data() + 2 * i);
    return text;
}

std::wstring FromUtf16Bytes(const uint8_t* bytes, size_t size) {
    std::wstring text(size / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = Utf16Unit(bytes + 2 * i);
    return text;
}

void AppendLineEscaped(std::wstring& line, std::wstring_view text, std::wstring_view alsoEscaped) {
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        // A proper pair stays as it is; only a surrogate without its partner is escaped, as "%u"
        // and four digits, so a lone 0xD800 becomes "%uD800".
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            line += c;
            line += text[++i];
        } else if (high || low) {
            line += L"%u";
            AppendHex(line, static_cast<uint32_t>(c), 4, HexCase::Upper);
        } else if (c < 0x20 || c == L'%' || alsoEscaped.find(c) != std::wstring_view::npos) {
            line += L'%';
            AppendHex(line, static_cast<uint32_t>(c), 2, HexCase::Upper);
        } else {
            line += c;
        }
    }
}

}  // namespace codec
