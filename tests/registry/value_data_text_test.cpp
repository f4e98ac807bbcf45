// Value type names and value data as text. Plain C++: also built natively.
#include "registry/value_data_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/bytes.h"
#include "codec/value_types.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes of a text's UTF-16 units, NULs included as written.
Bytes Wide(const std::wstring& text) {
    Bytes bytes;
    codec::AppendUtf16Bytes(bytes, text);
    return bytes;
}

// Each case gives a type, raw bytes and the expected text. For example, the short DWORD {0x34,
// 0x12} is read little-endian and padded to eight digits as 00001234, while the big-endian {0, 0,
// 0, 10} gives 0000000a. Hex types end every byte with a space.
TEST(ValueDataText, EveryTypeAndTheBrokenShapes) {
    struct Case {
        const char* what;
        uint32_t type;
        Bytes data;
        std::wstring expected;
    };
    // Text of odd size keeps only whole UTF-16 units: the five bytes {'a',0,'b',0,'c'} hold two
    // units, so the last byte is dropped and the result is "ab".
    const Case cases[] = {
        {"none is hex", codec::kTypeNone, {1, 171}, L"01 ab "},
        {"text", codec::kTypeSz, Wide(std::wstring(L"abc\0", 4)), L"abc"},
        {"text ends at the first NUL", codec::kTypeSz, Wide(std::wstring(L"ab\0cd\0", 6)), L"ab"},
        {"text without NUL", codec::kTypeSz, Wide(L"abc"), L"abc"},
        {"text of odd size", codec::kTypeSz, {'a', 0, 'b', 0, 'c'}, L"ab"},
        {"one byte of text", codec::kTypeSz, {'a'}, L""},
        {"expandable, not expanded", codec::kTypeExpandSz, Wide(std::wstring(L"%SystemRoot%\\x\0", 15)),
         L"%SystemRoot%\\x"},
        {"binary", codec::kTypeBinary, {0, 0x7f, 0xff}, L"00 7f ff "},
        {"number", codec::kTypeDword, {10, 0, 0, 0}, L"0000000a"},
        {"number 0xffffffff", codec::kTypeDword, {0xff, 0xff, 0xff, 0xff}, L"ffffffff"},
        {"short number", codec::kTypeDword, {0x34, 0x12}, L"00001234"},
        {"big-endian number", codec::kTypeDwordBigEndian, {0, 0, 0, 10}, L"0000000a"},
        {"link", codec::kTypeLink, Wide(std::wstring(L"\\Registry\\x\0", 12)), L"\\Registry\\x"},
        {"multi-string", codec::kTypeMultiSz, Wide(std::wstring(L"a\0b\0\0", 5)), L"a;b"},
        {"multi-string, empty list", codec::kTypeMultiSz, Wide(std::wstring(L"\0\0", 2)), L""},
        {"multi-string, one string", codec::kTypeMultiSz, Wide(std::wstring(L"x\0\0", 3)), L"x"},
        {"multi-string, empty string inside", codec::kTypeMultiSz, Wide(std::wstring(L"a\0\0b\0\0", 6)),
         L"a;;b"},
        {"multi-string without terminators", codec::kTypeMultiSz, Wide(std::wstring(L"a\0b", 3)), L"a;b"},
        {"multi-string with one terminator", codec::kTypeMultiSz, Wide(std::wstring(L"a\0b\0", 4)), L"a;b"},
        {"multi-string of one character", codec::kTypeMultiSz, Wide(L"z"), L"z"},
        {"multi-string of one NUL", codec::kTypeMultiSz, Wide(std::wstring(L"\0", 1)), L""},
        {"multi-string of one byte", codec::kTypeMultiSz, {'q'}, L""},
        {"multi-string of odd size", codec::kTypeMultiSz, {'a', 0, 0, 0, 0, 0, 'b'}, L"a"},
        {"resource list", codec::kTypeResourceList, {0x10}, L"10 "},
        {"full resource descriptor", codec::kTypeFullResourceDescriptor, {0x11}, L"11 "},
        {"requirements list", codec::kTypeResourceRequirementsList, {0x12}, L"12 "},
        {"64-bit number is a custom type", codec::kTypeQword, {1, 0, 0, 0, 0, 0, 0, 0},
         L"01 00 00 00 00 00 00 00 "},
        {"custom type", 0x20000, {0xab}, L"ab "},
        {"empty data", codec::kTypeSz, {}, L""},
        {"empty number", codec::kTypeDword, {}, L""},
    };
    // Data goes in as a pointer and a byte count, so the empty cases pass a size of 0.
    for (const Case& c : cases)
        EXPECT_EQ(reg::ValueDataText(c.type, c.data.data(), c.data.size()), c.expected) << c.what;
}

TEST(ValueTypeName, NamesImagesAndCustomTypes) {
    const wchar_t* names[] = {L"REG_NONE", L"REG_SZ", L"REG_EXPAND_SZ", L"REG_BINARY",
                              L"REG_DWORD", L"REG_DWORD_BIG_ENDIAN", L"REG_LINK",
                              L"REG_MULTI_SZ", L"REG_RESOURCE_LIST",
                              L"REG_FULL_RESOURCE_DESCRIPTOR", L"REG_RESOURCE_REQUIREMENTS_LIST"};
    // Types 0 to 10 each have their own name, and an image index equal to the type number.
    for (uint32_t t = 0; t <= 10; ++t) {
        EXPECT_EQ(reg::ValueTypeName(t), names[t]);
        EXPECT_EQ(reg::ValueTypeImage(t), static_cast<int>(t));
    }
    // Any type above 10 is named "CUSTOM TYPE - " followed by the decimal number: 0x20000 is
    // 131072.
    EXPECT_EQ(reg::ValueTypeName(11), L"CUSTOM TYPE - 11");
    EXPECT_EQ(reg::ValueTypeImage(11), reg::kImageCustomType);
    EXPECT_EQ(reg::ValueTypeName(0x20000), L"CUSTOM TYPE - 131072");
    EXPECT_EQ(reg::ValueTypeImage(0x20000), reg::kImageCustomType);
}

// Hex digits are read in either case, printed in lowercase with 0x, and followed by their decimal
// value: FFFFFFFE is 4294967294.
TEST(DwordText, DecoratesEightHexDigits) {
    EXPECT_EQ(reg::DwordText(L"0000000a"), L"0x0000000a (10)");
    EXPECT_EQ(reg::DwordText(L"ffffffff"), L"0xffffffff (4294967295)");
    EXPECT_EQ(reg::DwordText(L"FFFFFFFE"), L"0xfffffffe (4294967294)");
    EXPECT_EQ(reg::DwordText(L"123456789"), L"0x12345678 (305419896)");  // at most 8 read
}

}  // namespace
