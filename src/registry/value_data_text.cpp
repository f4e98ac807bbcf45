/*
 * Turns registry value types and raw value bytes into display text without any Windows calls.
 * ValueTypeName and ValueTypeImage map type numbers to names and list images, treating every
 * number above the last known type as custom. ValueDataText chooses a rendering for each type,
 * using the helpers for NUL-ended text and 4-byte numbers. DwordText reformats the 8-digit hex
 * string that this rendering produces for the number types.
 */
#include "registry/value_data_text.h"

#include <cstdio>

#include "codec/bytes.h"
#include "codec/value_types.h"

namespace reg {
namespace {

// Indexed by type number from 0 to 10, so the order must match the numbering.
const wchar_t* const kTypeNames[] = {
    L"REG_NONE",          L"REG_SZ",        L"REG_EXPAND_SZ",
    L"REG_BINARY",        L"REG_DWORD",     L"REG_DWORD_BIG_ENDIAN",
    L"REG_LINK",          L"REG_MULTI_SZ",  L"REG_RESOURCE_LIST",
    L"REG_FULL_RESOURCE_DESCRIPTOR", L"REG_RESOURCE_REQUIREMENTS_LIST"};

// Characters of the data, up to its first NUL (odd trailing byte ignored).
std::wstring TextUpToNul(const uint8_t* data, size_t size) {
    std::wstring text = codec::FromUtf16Bytes(data, size);
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

uint32_t Number(const uint8_t* data, size_t size, bool bigEndian) {
    uint8_t bytes[4] = {0, 0, 0, 0};  // short data reads as zero-filled, never past its end
    for (size_t i = 0; i < 4 && i < size; ++i) bytes[i] = data[i];
    // Example: bytes 01 02 03 04 read as 0x01020304 big-endian and 0x04030201 little-endian; the
    // two bytes 0A 00 read little-endian as 0x0000000A.
    if (bigEndian) return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return (uint32_t(bytes[3]) << 24) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
}

std::wstring Hex8(uint32_t n) {
    std::wstring text;
    codec::AppendHex(text, n, 8);
    return text;
}

}  // namespace

std::wstring ValueTypeName(uint32_t type) {
    if (type <= codec::kTypeResourceRequirementsList) return kTypeNames[type];
    wchar_t text[32];
    // Example: type 20 gives "CUSTOM TYPE - 20".
    std::swprintf(text, 32, L"CUSTOM TYPE - %d", static_cast<int>(type));
    return text;
}

int ValueTypeImage(uint32_t type) {
    return type <= codec::kTypeResourceRequirementsList ? static_cast<int>(type) : kImageCustomType;
}

std::wstring ValueDataText(uint32_t type, const uint8_t* data, size_t size) {
    if (size == 0 || !data) return {};
    switch (type) {
    case codec::kTypeSz:
    case codec::kTypeExpandSz:
    case codec::kTypeLink:
        return TextUpToNul(data, size);
    case codec::kTypeDword:
        return Hex8(Number(data, size, false));
    case codec::kTypeDwordBigEndian:
        return Hex8(Number(data, size, true));
    case codec::kTypeMultiSz: {
        std::wstring text = codec::FromUtf16Bytes(data, size);
        // The list ends with two NULs; data that lacks them is taken as far as it goes.
        for (int i = 0; i < 2 && !text.empty() && text.back() == L'\0'; ++i) text.pop_back();
        for (wchar_t& c : text)
            if (c == L'\0') c = L';';
        return text;
    }
    default: {
        std::wstring text;
        // Three characters per byte, two hex digits and a space, so the text keeps a trailing
        // space.
        text.reserve(size * 3);
        for (size_t i = 0; i < size; ++i) {
            codec::AppendHex(text, data[i], 2);
            text += L' ';
        }
        return text;
    }
    }
}

std::wstring DwordText(std::wstring_view hexDigits) {
    unsigned long long n = 0;
    size_t used = 0;
    for (wchar_t c : hexDigits) {
        // Only the first 8 hex digits count, and parsing stops at the first non-digit. "0000000a"
        // gives "0x0000000a (10)"; empty or non-hex input gives "0x00000000 (0)".
        if (used == 8) break;
        int d = codec::HexDigitValue(c);
        if (d < 0) break;
        n = n * 16 + static_cast<unsigned>(d);
        ++used;
    }
    wchar_t text[40];
    std::swprintf(text, 40, L"0x%08x (%u)", static_cast<unsigned>(n), static_cast<unsigned>(n));
    return text;
}

}  // namespace reg
