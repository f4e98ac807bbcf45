// Helpers and the written forms shared by the .reg file tests: those that read the bytes
// back themselves (reg_file_forms_test.cpp, plain C++) and those that go through the registry
// and the system's editor (reg_file_test.cpp).
#pragma once
#include <string>
#include <vector>

#include "codec/bytes.h"
#include "codec/value_types.h"
#include "registry/reg_file.h"

namespace reg_file_test {

// 8-bit text as a UTF-16 file with its byte-order mark (each byte the character of that number).
inline std::string WideFile(const std::string& text) {
    return "\xFF\xFE" + codec::Utf16Bytes(codec::Latin1Text(text));
}

inline std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// The bytes of a text's UTF-16 units, NULs included as written.
inline reg::RegBytes Text(const std::wstring& text) {
    reg::RegBytes bytes;
    codec::AppendUtf16Bytes(bytes, text);
    return bytes;
}

struct Written {
    std::wstring name;
    uint32_t type;
    reg::RegBytes data;
};

// Every form the writer produces, with names the file syntax has to escape.
inline std::vector<Written> EveryWrittenForm() {
    return {
        {L"", codec::kTypeSz, Text(std::wstring(L"default\0", 8))},
        {L"@", codec::kTypeSz, Text(std::wstring(L"not the default\0", 16))},
        {L"a=b:c[d]@", codec::kTypeBinary, {1, 2, 3}},
        {L"quote\"and\\back\\", codec::kTypeSz, Text(std::wstring(L"x\"y\\z\\\0", 7))},
        {L"line\nfeed", codec::kTypeSz, Text(std::wstring(L"one\ntwo\r\nthree\0", 15))},
        {L"\rcr", codec::kTypeExpandSz, Text(std::wstring(L"%TEMP%\n\0", 8))},
        {L"\u00e9t\u00e9 \u03a9", codec::kTypeMultiSz, Text(std::wstring(L"\u20ac\0line\nfeed\0\0", 13))},
        {L"empty text", codec::kTypeSz, {}},
        {L"empty string", codec::kTypeSz, {0, 0}},
        {L"empty multi", codec::kTypeMultiSz, {0, 0, 0, 0}},
        {L"empty", codec::kTypeBinary, {}},
        {L"odd", codec::kTypeBinary, {0xab, 0xcd, 0xef}},
        {L"huge", codec::kTypeBinary, reg::RegBytes(20000, 0x5a)},
        {L"dw", codec::kTypeDword, {0xff, 0xff, 0xff, 0xfe}},
        {L"short dw", codec::kTypeDword, {1}},
        {L"big endian", codec::kTypeDwordBigEndian, {0, 0, 0, 1}},
        {L"qw", codec::kTypeQword, {1, 2, 3, 4, 5, 6, 7, 8}},
        {L"none", codec::kTypeNone, {}},
        {L"custom", 0xffff0004, {9}},
        {L"inner nul", codec::kTypeSz, Text(std::wstring(L"a\0b\0", 4))},
    };
}

}  // namespace reg_file_test
