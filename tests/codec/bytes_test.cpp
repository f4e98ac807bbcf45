// The helpers the byte codecs share. Plain C++: also built natively.
#include "codec/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodecBytes, HexDigitsBothWays) {
    struct Case {
        wchar_t c;
        int value;
    };
    // The digits at both ends of each range, and the characters right beside them.
    const Case cases[] = {
        {L'0', 0},  {L'9', 9},   {L'a', 10}, {L'f', 15}, {L'A', 10},   {L'F', 15},
        {L'/', -1}, {L':', -1},  {L'`', -1}, {L'g', -1}, {L'@', -1},   {L'G', -1},
        {L' ', -1}, {L'\0', -1}, {0xFF10, -1},  // a full-width digit is no hex digit
    };
    for (const Case& c : cases) EXPECT_EQ(codec::HexDigitValue(c.c), c.value) << static_cast<int>(c.c);

    std::wstring wide;
    codec::AppendHex(wide, 0xAB, 2);
    codec::AppendHex(wide, 0xD83D, 4, codec::HexCase::Upper);
    codec::AppendHex(wide, 5, 8);
    EXPECT_EQ(wide, L"abD83D00000005");
    std::string narrow;
    codec::AppendHex(narrow, 0x1F, 2, codec::HexCase::Upper);
    codec::AppendHex(narrow, 0x123, 2);  // only the lowest digits
    EXPECT_EQ(narrow, "1F23");
}

TEST(CodecBytes, Utf16BytesAndEightBitText) {
    // Bytes with the high bit set must not spread into the other byte of the unit.
    const std::wstring text = L"a\u00e9\u20ac\xffff";
    const std::string bytes("a\0\xe9\0\xac\x20\xff\xff", 8);
    EXPECT_EQ(codec::Utf16Bytes(text), bytes);
    EXPECT_EQ(codec::FromUtf16Bytes(bytes), text);
    EXPECT_EQ(codec::Utf16Unit("\xfe\xff"), static_cast<wchar_t>(0xFFFE));
    const uint8_t unit[] = {0x80, 0x7f};
    EXPECT_EQ(codec::Utf16Unit(unit), static_cast<wchar_t>(0x7F80));

    std::vector<uint8_t> appended = {1};
    codec::AppendUtf16Bytes(appended, std::wstring(L"\0\u0102", 2));
    EXPECT_EQ(appended, (std::vector<uint8_t>{1, 0, 0, 2, 1}));
    // An odd last byte is no unit.
    EXPECT_EQ(codec::FromUtf16Bytes(std::string("a\0b", 3)), L"a");
    EXPECT_EQ(codec::FromUtf16Bytes(appended.data() + 1, 3), std::wstring(1, L'\0'));

    EXPECT_EQ(codec::Latin1Text(std::string("A\x80\xff\0", 4)), std::wstring(L"A\u0080\u00ff\0", 4));
}

TEST(CodecBytes, Utf8OfEveryLengthAndOfBrokenSurrogates) {
    struct Case {
        std::wstring units;
        std::string utf8;
    };
    const Case cases[] = {
        {L"a~", "a~"},
        {L"\u00e9", "\xc3\xa9"},
        {L"\u07ff\u0800", "\xdf\xbf\xe0\xa0\x80"},
        {L"\u20ac", "\xe2\x82\xac"},
        {{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xf0\x9f\x98\x80"},
        {{wchar_t(0xDBFF), wchar_t(0xDFFF)}, "\xf4\x8f\xbf\xbf"},
        // A surrogate without its partner: U+FFFD, and the next unit stays itself.
        {{wchar_t(0xD83D), L'a'}, "\xef\xbf\xbd" "a"},
        {{wchar_t(0xDE00), wchar_t(0xD83D)}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {{L'x', wchar_t(0xD800)}, "x\xef\xbf\xbd"},
    };
    for (const Case& c : cases) EXPECT_EQ(codec::Utf8Bytes(c.units), c.utf8) << c.utf8;
}

}  // namespace
