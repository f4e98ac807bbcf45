// The little helpers every byte codec needs: 8-bit text, hex digits and UTF-16 LE bytes.
// Plain C++: no Windows header.
//
// Texts hold UTF-16 units. Where wchar_t is wider (a native build on Linux), a text holds the
// same units and nothing above 0xFFFF is ever written or read by these helpers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

// 8-bit text when no code page is known: each byte is the character of that number.
std::wstring Latin1Text(std::string_view bytes);

// The value of a hex digit in either case, or -1.
inline int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

enum class HexCase { Lower, Upper };

// The lowest `digits` hex digits of `value`, most significant first, to a std::string or a
// std::wstring.
template <typename Text>
void AppendHex(Text& out, uint32_t value, int digits, HexCase letters = HexCase::Lower) {
    const char* set = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += static_cast<typename Text::value_type>(set[(value >> shift) & 15]);
}

// UTF-16 units as UTF-8 bytes; a surrogate without its partner becomes U+FFFD, which has a
// UTF-8 form.
std::string Utf8Bytes(std::wstring_view text);

// One UTF-16 LE unit from its two bytes.
inline wchar_t Utf16Unit(const char* bytes) {
    return static_cast<wchar_t>(static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8));
}
inline wchar_t Utf16Unit(const uint8_t* bytes) { return static_cast<wchar_t>(bytes[0] | (bytes[1] << 8)); }

// The units of a text as UTF-16 LE bytes, without byte-order mark or terminator.
void AppendUtf16Bytes(std::string& out, std::wstring_view text);
void AppendUtf16Bytes(std::vector<uint8_t>& out, std::wstring_view text);
std::string Utf16Bytes(std::wstring_view text);

// UTF-16 LE bytes as text; an odd last byte is no unit and is left out.
std::wstring FromUtf16Bytes(std::string_view bytes);
std::wstring FromUtf16Bytes(const uint8_t* bytes, size_t size);

// Appends `text` so that it stays on one line and reads back exactly: "%", control characters,
// lone surrogates and every character of `alsoEscaped` are written as "%XX" or "%uXXXX"
// (upper-case hexadecimal code).
void AppendLineEscaped(std::wstring& line, std::wstring_view text, std::wstring_view alsoEscaped = {});

}  // namespace codec
