/*
 * Converts registry value bytes to the text the string and number editors show, and back, without
 * touching any window. Text data is read as UTF-16 units. A multi-string becomes CR LF separated
 * lines and is split back into its non-empty strings. MergeEdit undoes a rich edit box's rewriting
 * of line breaks so that only the span the user changed replaces the original. Numbers are read
 * from and written as four bytes, swapped when big-endian, and are parsed from decimal or hex
 * text.
 */
#include "editors/value_editing.h"

#include <cstring>
#include <cwchar>

namespace editors {

// An odd last byte is dropped by the halving; e.g. units a,NUL,b,NUL,NUL lose their two trailing
// NULs and become "a\r\nb".
std::wstring MultiStringToText(const std::vector<BYTE>& data) {
    std::wstring chars(data.size() / 2, L'\0');
    if (!chars.empty()) std::memcpy(chars.data(), data.data(), chars.size() * 2);
    // The list ends with two NULs; what lacks them is taken as far as it goes.
    for (int i = 0; i < 2 && !chars.empty() && chars.back() == L'\0'; ++i) chars.pop_back();
    std::wstring text;
    for (wchar_t c : chars) {
        // Each remaining NUL becomes a line break, so an inner empty string survives as a blank
        // line: a,NUL,NUL,b gives "a\r\n\r\nb".
        if (c == L'\0') text += L"\r\n";
        else text += c;
    }
    return text;
}

std::vector<std::wstring> SplitMultiStringText(const std::wstring& text) {
    std::vector<std::wstring> strings;
    std::wstring current;
    // The loop runs one step past the end so that a last line with no CR LF is still flushed;
    // "x\r\n\r\ny\rz" gives "x" and "y\rz".
    for (size_t i = 0; i <= text.size(); ++i) {
        bool end = i == text.size() || (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n');
        if (!end) {
            current += text[i];
            continue;
        }
        if (!current.empty()) strings.push_back(current);
        current.clear();
        // Skipping the CR here lets the loop's own increment skip the LF.
        if (i < text.size() && text[i] == L'\r') ++i;  // past the line feed
    }
    return strings;
}

std::wstring MergeEdit(const std::wstring& original, const std::wstring& shown, const std::wstring& edited) {
    // Where each place between two shown characters lies in the original: a shown CR LF made
    // from one original CR or LF is one step, with no place inside it.
    constexpr size_t kInside = static_cast<size_t>(-1);
    // at[j] is the original index for shown position j, or kInside for the place between the CR
    // and LF of a break that the box expanded; a lone original break consumes one original and two
    // shown characters.
    std::vector<size_t> at(shown.size() + 1, kInside);
    size_t i = 0, j = 0;
    while (i < original.size() || j < shown.size()) {
        at[j] = i;
        bool loneBreak = i < original.size() &&
                         (original[i] == L'\n' ||
                          (original[i] == L'\r' && !(i + 1 < original.size() && original[i + 1] == L'\n')));
        if (loneBreak && j + 1 < shown.size() && shown[j] == L'\r' && shown[j + 1] == L'\n') {
            ++i, j += 2;
        } else if (i < original.size() && j < shown.size() && original[i] == shown[j]) {
            ++i, ++j;
        } else {
            // This also covers one text ending before the other, since the loop keeps going while
            // either has characters left.
            return edited;  // the box changed more than line breaks: its text is all there is
        }
    }
    at[shown.size()] = original.size();
    // The common prefix and suffix of shown and edited bound the changed span; the suffix is
    // capped so the two never overlap.
    size_t prefix = 0;
    while (prefix < shown.size() && prefix < edited.size() && shown[prefix] == edited[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < shown.size() - prefix && suffix < edited.size() - prefix &&
           shown[shown.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;
    while (at[prefix] == kInside) --prefix;
    while (at[shown.size() - suffix] == kInside) --suffix;
    // E.g. original "a\nb", shown "a\r\nb", at = 0,1,inside,2,3; typing X at the end gives prefix
    // 4 and suffix 0, so the result is "a\nb" + "X" + "" and the lone LF is kept.
    return original.substr(0, at[prefix]) + edited.substr(prefix, edited.size() - suffix - prefix) +
           original.substr(at[shown.size() - suffix]);
}

// Each string gets its NUL and the list one more: {"a","b"} becomes a,NUL,b,NUL,NUL (10 bytes); an
// empty list gives a single NUL.
std::vector<BYTE> MultiStringBytes(const std::vector<std::wstring>& strings) {
    std::wstring all;
    for (const std::wstring& s : strings) {
        all += s;
        all += L'\0';
    }
    all += L'\0';
    std::vector<BYTE> bytes(all.size() * 2);
    std::memcpy(bytes.data(), all.data(), bytes.size());
    return bytes;
}

std::wstring StringDataToText(const std::vector<BYTE>& data) {
    std::wstring text(data.size() / 2, L'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
    // Text after the first NUL is not kept.
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

std::vector<BYTE> StringBytes(const std::wstring& text) {
    // The zero-filled vector supplies the terminator: "ab" gives 6 bytes.
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

namespace {
// Reverses the byte order: 0x11223344 becomes 0x44332211.
DWORD Swapped(DWORD n) { return (n >> 24) | ((n >> 8) & 0xFF00) | ((n << 8) & 0xFF0000) | (n << 24); }
}  // namespace

DWORD NumberFromData(const std::vector<BYTE>& data, bool bigEndian) {
    // The zeroed array fills missing bytes: one byte 0x01 reads as 1, or as 0x01000000 when
    // big-endian.
    BYTE b[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < data.size(); ++i) b[i] = data[i];
    DWORD n;
    std::memcpy(&n, b, 4);
    return bigEndian ? Swapped(n) : n;
}

std::vector<BYTE> NumberBytes(DWORD n, bool bigEndian) {
    if (bigEndian) n = Swapped(n);
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &n, 4);
    return bytes;
}

bool ParseDecimal32(const std::wstring& text, DWORD& n) {
    // Twenty characters allow leading zeros; the check after each digit keeps the 64-bit value
    // from wrapping, so "4294967296" fails on its last digit.
    if (text.empty() || text.size() > 20) return false;
    unsigned long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
        if (value > 0xFFFFFFFFull) return false;
    }
    n = static_cast<DWORD>(value);
    return true;
}

DWORD ParseHex32(const std::wstring& text) {
    DWORD n = 0;
    size_t count = text.size() < 8 ? text.size() : 8;
    for (size_t i = 0; i < count; ++i) {
        wchar_t c = text[i];
        // A character that is not a hex digit counts as 0: "1G" gives 0x10; "123456789" gives
        // 0x12345678.
        DWORD d = (c >= L'0' && c <= L'9') ? c - L'0'
                  : (c >= L'A' && c <= L'F') ? c - L'A' + 10
                  : (c >= L'a' && c <= L'f') ? c - L'a' + 10
                                             : 0;
        n = (n << 4) | d;
    }
    return n;
}

bool ParseHexText(const std::wstring& text, DWORD& n) {
    if (text.empty() || text.find_first_not_of(L"0123456789ABCDEFabcdef") != std::wstring::npos) return false;
    n = ParseHex32(text);
    return true;
}

std::wstring HexText(DWORD n) {
    wchar_t text[16];
    // Uppercase with no prefix or leading zeros; at most eight digits, which fit the buffer.
    std::swprintf(text, 16, L"%X", static_cast<unsigned>(n));
    return text;
}

}  // namespace editors
