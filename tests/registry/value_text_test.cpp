#include "registry/value_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/app.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Wide(const std::wstring& text) { return test::WideBytes(text); }

TEST(ValueToText, EveryTypeAndTheBrokenShapes) {
    struct Case {
        const char* what;
        DWORD type;
        Bytes data;
        std::wstring expected;
    };
    const Case cases[] = {
        {"none is hex", REG_NONE, {1, 171}, L"01 ab "},
        {"text", REG_SZ, Wide(std::wstring(L"abc\0", 4)), L"abc"},
        {"text ends at the first NUL", REG_SZ, Wide(std::wstring(L"ab\0cd\0", 6)), L"ab"},
        {"text without NUL", REG_SZ, Wide(L"abc"), L"abc"},
        {"text of odd size", REG_SZ, {'a', 0, 'b', 0, 'c'}, L"ab"},
        {"one byte of text", REG_SZ, {'a'}, L""},
        {"expandable, not expanded", REG_EXPAND_SZ, Wide(std::wstring(L"%SystemRoot%\\x\0", 15)),
         L"%SystemRoot%\\x"},
        {"binary", REG_BINARY, {0, 0x7f, 0xff}, L"00 7f ff "},
        {"number", REG_DWORD, {10, 0, 0, 0}, L"0000000a"},
        {"number 0xffffffff", REG_DWORD, {0xff, 0xff, 0xff, 0xff}, L"ffffffff"},
        {"short number", REG_DWORD, {0x34, 0x12}, L"00001234"},
        {"big-endian number", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 10}, L"0000000a"},
        {"link", REG_LINK, Wide(std::wstring(L"\\Registry\\x\0", 12)), L"\\Registry\\x"},
        {"multi-string", REG_MULTI_SZ, Wide(std::wstring(L"a\0b\0\0", 5)), L"a;b"},
        {"multi-string, empty list", REG_MULTI_SZ, Wide(std::wstring(L"\0\0", 2)), L""},
        {"multi-string, one string", REG_MULTI_SZ, Wide(std::wstring(L"x\0\0", 3)), L"x"},
        {"multi-string, empty string inside", REG_MULTI_SZ, Wide(std::wstring(L"a\0\0b\0\0", 6)),
         L"a;;b"},
        {"multi-string without terminators", REG_MULTI_SZ, Wide(std::wstring(L"a\0b", 3)), L"a;b"},
        {"multi-string with one terminator", REG_MULTI_SZ, Wide(std::wstring(L"a\0b\0", 4)), L"a;b"},
        {"multi-string of one character", REG_MULTI_SZ, Wide(L"z"), L"z"},
        {"multi-string of one NUL", REG_MULTI_SZ, Wide(std::wstring(L"\0", 1)), L""},
        {"multi-string of one byte", REG_MULTI_SZ, {'q'}, L""},
        {"multi-string of odd size", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0, 'b'}, L"a"},
        {"resource list", REG_RESOURCE_LIST, {0x10}, L"10 "},
        {"full resource descriptor", REG_FULL_RESOURCE_DESCRIPTOR, {0x11}, L"11 "},
        {"requirements list", REG_RESOURCE_REQUIREMENTS_LIST, {0x12}, L"12 "},
        {"64-bit number is a custom type", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0},
         L"01 00 00 00 00 00 00 00 "},
        {"custom type", 0x20000, {0xab}, L"ab "},
        {"empty data", REG_SZ, {}, L""},
        {"empty number", REG_DWORD, {}, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reg::ValueToText(c.type, c.data.data(), c.data.size(), false), c.expected)
            << c.what;
}

TEST(ValueToText, ExpansionFitsItsRoom) {
    wchar_t root[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    Bytes data = Wide(std::wstring(L"%SystemRoot%\\x\0", 15));
    EXPECT_EQ(reg::ValueToText(REG_EXPAND_SZ, data.data(), data.size(), true),
              std::wstring(root) + L"\\x");

    // Not terminated: the text is terminated before it is expanded.
    Bytes open = Wide(L"%SystemRoot%");
    EXPECT_EQ(reg::ValueToText(REG_EXPAND_SZ, open.data(), open.size(), true), root);

    // An expansion larger than six times the data is cut to that room, never overrun.
    ::SetEnvironmentVariableW(L"TARVEX_HUGE", std::wstring(10000, L'h').c_str());
    Bytes huge = Wide(std::wstring(L"%TARVEX_HUGE%\0", 14));
    std::wstring text = reg::ValueToText(REG_EXPAND_SZ, huge.data(), huge.size(), true);
    EXPECT_EQ(text, std::wstring(huge.size() * 6 - 1, L'h'));
    ::SetEnvironmentVariableW(L"TARVEX_HUGE", nullptr);
}

TEST(ValueTypeName, NamesImagesAndCustomTypes) {
    const wchar_t* names[] = {L"REG_NONE", L"REG_SZ", L"REG_EXPAND_SZ", L"REG_BINARY",
                              L"REG_DWORD", L"REG_DWORD_BIG_ENDIAN", L"REG_LINK",
                              L"REG_MULTI_SZ", L"REG_RESOURCE_LIST",
                              L"REG_FULL_RESOURCE_DESCRIPTOR", L"REG_RESOURCE_REQUIREMENTS_LIST"};
    for (DWORD t = 0; t <= 10; ++t) {
        EXPECT_EQ(reg::ValueTypeName(t), names[t]);
        EXPECT_EQ(reg::ValueTypeImage(t), static_cast<int>(t));
    }
    EXPECT_EQ(reg::ValueTypeName(11), L"CUSTOM TYPE - 11");
    EXPECT_EQ(reg::ValueTypeImage(11), reg::kImageCustomType);
    EXPECT_EQ(reg::ValueTypeName(0x20000), L"CUSTOM TYPE - 131072");
    EXPECT_EQ(reg::ValueTypeImage(0x20000), reg::kImageCustomType);
}

TEST(DwordText, DecoratesEightHexDigits) {
    EXPECT_EQ(reg::DwordText(L"0000000a"), L"0x0000000a (10)");
    EXPECT_EQ(reg::DwordText(L"ffffffff"), L"0xffffffff (4294967295)");
    EXPECT_EQ(reg::DwordText(L"FFFFFFFE"), L"0xfffffffe (4294967294)");
    EXPECT_EQ(reg::DwordText(L"123456789"), L"0x12345678 (305419896)");  // at most 8 read
}

TEST(ValueColumns, SettingsChooseColumnsAndTakeTheirIndex) {
    reg::ColumnSettings defaults;
    auto columns = reg::BuildValueColumns(defaults);
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns.front().column, reg::ValueColumn::Name);
    EXPECT_EQ(columns.back().column, reg::ValueColumn::Data);
    EXPECT_EQ(columns.back().width, 500);
    EXPECT_EQ(defaults.type, 1);
    EXPECT_EQ(defaults.changed, 2);
    EXPECT_EQ(defaults.length, 3);
    EXPECT_EQ(defaults.access, 4);
    EXPECT_EQ(defaults.owner, -1);

    reg::ColumnSettings withOwner;
    withOwner.owner = 0;
    EXPECT_EQ(reg::BuildValueColumns(withOwner).size(), 7u);
    EXPECT_EQ(withOwner.owner, 5);

    reg::ColumnSettings bare{-1, -1, -1, -1, -1};
    columns = reg::BuildValueColumns(bare);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].column, reg::ValueColumn::Data);

    reg::ColumnSettings someHidden{-1, 7, -1, 0, 0};
    columns = reg::BuildValueColumns(someHidden);
    EXPECT_EQ(someHidden.changed, 1);
    EXPECT_EQ(someHidden.access, 2);
    EXPECT_EQ(someHidden.owner, 3);
}

TEST(ChangedText, LocalTimeOrTheFixedTexts) {
    test::UseLanguageLibrary();
    EXPECT_EQ(reg::ChangedText(FILETIME{0, 0}, false), fw::LoadText(reg::kTextNoWriteTime));
    SYSTEMTIME local{2026, 12, 1, 14, 9, 5, 7, 0};
    FILETIME localFile, utc;
    ::SystemTimeToFileTime(&local, &localFile);
    ::LocalFileTimeToFileTime(&localFile, &utc);
    EXPECT_EQ(reg::ChangedText(utc, false), L"12/14/26 09:05:07");
    EXPECT_EQ(reg::ChangedText(utc, true), fw::LoadText(reg::kTextWin9xDate));
}

HKEY Sub(HKEY parent, const std::wstring& name) {
    HKEY h = nullptr;
    ::RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    return h;
}

TEST(ReadKeyInfo, CountsAccessOwnerAndClass) {
    test::UseLanguageLibrary();
    test::ScratchKey scratch(L"info");
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(scratch.Handle(), L"Keyed", 0, const_cast<wchar_t*>(L"MyClass"), 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    for (int i = 0; i < 3; ++i) ::RegCloseKey(Sub(key, L"sub" + std::to_wstring(i)));
    ASSERT_TRUE(test::SetValue(key, L"", L"a", REG_SZ, Wide(std::wstring(L"hello\0", 6))));
    ASSERT_TRUE(test::SetValue(key, L"", L"longer name", REG_BINARY, Bytes(40, 1)));
    ::RegCloseKey(key);

    reg::KeyInfo info;
    const std::wstring path = scratch.Path() + L"\\Keyed";
    ASSERT_EQ(reg::ReadKeyInfo(path, reg::kInfoOwner | reg::kInfoGroup | reg::kInfoClass |
                                         reg::kInfoName, info), ERROR_SUCCESS);
    EXPECT_EQ(info.name, L"Keyed");
    EXPECT_EQ(info.access, L"rwe");
    EXPECT_EQ(info.subkeys, 3u);
    EXPECT_EQ(info.values, 2u);
    EXPECT_EQ(info.longestValueName, 11u);
    EXPECT_EQ(info.longestData, 40u);
    EXPECT_TRUE(info.lastWrite.dwLowDateTime || info.lastWrite.dwHighDateTime);
    EXPECT_EQ(info.keyClass, L"MyClass");
    EXPECT_FALSE(info.owner.empty());
    EXPECT_EQ(info.owner.find(L'\\'), std::wstring::npos);  // the account name alone

    reg::KeyInfo missing;
    EXPECT_EQ(reg::ReadKeyInfo(scratch.Path() + L"\\nope", reg::kInfoName, missing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.access, L"---");
    EXPECT_FALSE(missing.key);

    // An owner that cannot be read shows the system's text for the reason.
    struct Denied {
        static LONG WINAPI Security(HKEY, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, LPDWORD) {
            return ERROR_ACCESS_DENIED;
        }
    };
    reg::Api api;
    api.GetKeySecurity = &Denied::Security;
    reg::ScopedApi seam(api);
    reg::KeyInfo denied;
    EXPECT_EQ(reg::ReadKeyInfo(path, reg::kInfoOwner, denied), ERROR_SUCCESS);
    EXPECT_EQ(denied.owner, fw::SystemMessage(ERROR_ACCESS_DENIED));
}

std::wstring LineOf(const std::wstring& text, UINT label) {
    std::wstring prefix = fw::LoadText(label) + L": ";
    size_t at = text.find(prefix);
    if (at == std::wstring::npos) return L"<missing>";
    size_t end = text.find(L'\n', at);
    return text.substr(at + prefix.size(), end == std::wstring::npos ? std::wstring::npos
                                                                     : end - at - prefix.size());
}

TEST(InformationTips, KeyRowListsFiveNamesThenEllipsis) {
    test::UseLanguageLibrary();
    test::ScratchKey scratch(L"tips");
    HKEY five = Sub(scratch.Handle(), L"five");
    HKEY six = Sub(scratch.Handle(), L"six");
    for (int i = 0; i < 5; ++i) {
        ::RegCloseKey(Sub(five, L"k" + std::to_wstring(i)));
        ::RegCloseKey(Sub(six, L"k" + std::to_wstring(i)));
    }
    ::RegCloseKey(Sub(six, L"k5"));
    ASSERT_TRUE(test::SetValue(five, L"", L"", REG_SZ, Wide(std::wstring(L"d\0", 2))));
    ::RegCloseKey(five);
    ::RegCloseKey(six);

    std::wstring tip = reg::KeyTipText(scratch.Path() + L"\\five", false);
    EXPECT_EQ(LineOf(tip, reg::kTextLabelSubkeyNames), L"k0, k1, k2, k3, k4");
    EXPECT_EQ(LineOf(tip, reg::kTextLabelSubkeyCount), L"5");
    EXPECT_EQ(LineOf(tip, reg::kTextLabelValueNames), fw::LoadText(reg::kTextDefaultValueName));
    EXPECT_EQ(LineOf(tip, reg::kTextColumnName), L"five");
    EXPECT_EQ(LineOf(tip, reg::kTextColumnAccess), L"rwe");
    tip = reg::KeyTipText(scratch.Path() + L"\\six", false);
    EXPECT_EQ(LineOf(tip, reg::kTextLabelSubkeyNames), L"k0, k1, k2, k3, k4, ...");

    tip = reg::KeyTipText(scratch.Path() + L"\\gone", false);
    EXPECT_EQ(LineOf(tip, reg::kTextLabelSubkeyNames), fw::LoadText(reg::kTextKeyCannotOpen));
    EXPECT_EQ(LineOf(tip, reg::kTextLabelValueNames), fw::LoadText(reg::kTextKeyCannotOpen));
    EXPECT_EQ(LineOf(tip, reg::kTextColumnAccess), L"---");
}

TEST(InformationTips, ValueRowCutsLongDataAndGivesItsSize) {
    test::UseLanguageLibrary();
    test::ScratchKey scratch(L"tips");
    Bytes binary(200);
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<BYTE>(i);
    ASSERT_TRUE(test::SetValue(scratch.Handle(), L"", L"blob", REG_BINARY, binary));
    ASSERT_TRUE(test::SetValue(scratch.Handle(), L"", L"big endian", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 10}));
    ASSERT_TRUE(test::SetValue(scratch.Handle(), L"", L"expand", REG_EXPAND_SZ,
                               Wide(std::wstring(L"%SystemRoot%\\x\0", 15))));

    std::wstring tip = reg::ValueTipText(scratch.Path(), L"blob", false);
    EXPECT_EQ(LineOf(tip, reg::kTextColumnLength), L"200 bytes");
    std::wstring hex = reg::ValueToText(REG_BINARY, binary.data(), binary.size(), false);
    EXPECT_EQ(LineOf(tip, reg::kTextLabelData), hex.substr(0, 130) + L" ...");
    EXPECT_EQ(LineOf(tip, reg::kTextColumnType), L"REG_BINARY");

    tip = reg::ValueTipText(scratch.Path(), L"big endian", false);
    EXPECT_EQ(LineOf(tip, reg::kTextLabelData), L"0x0000000a (10)");
    tip = reg::ValueTipText(scratch.Path(), L"expand", false);
    wchar_t root[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    EXPECT_EQ(LineOf(tip, reg::kTextLabelData), std::wstring(root) + L"\\x");

    EXPECT_EQ(reg::ValueTipText(scratch.Path(), L"absent", false),
              fw::LoadText(reg::kTextValueCannotRead));
    EXPECT_EQ(reg::ParentTipText(L"HKEY_CURRENT_USER\\Software", L"PC"),
              fw::LoadText(reg::kTextLabelParent) + L" HKEY_CURRENT_USER");
    EXPECT_EQ(reg::ParentTipText(L"HKEY_CURRENT_USER", L"PC"),
              fw::LoadText(reg::kTextLabelParent) + L" PC");
}

TEST(ValueRows, ColumnTextsOfARealValue) {
    test::UseLanguageLibrary();
    test::ScratchKey scratch(L"rows");
    ASSERT_TRUE(test::SetValue(scratch.Handle(), L"", L"n", REG_DWORD, {0xff, 0xff, 0xff, 0xff}));
    ASSERT_TRUE(test::SetValue(scratch.Handle(), L"", L"empty", REG_BINARY, {}));
    reg::KeyInfo key;
    ASSERT_EQ(reg::ReadKeyInfo(scratch.Path(), reg::kInfoOwner, key), ERROR_SUCCESS);
    reg::ColumnSettings settings;
    auto columns = reg::BuildValueColumns(settings);

    reg::ValueData value;
    ASSERT_EQ(reg::ReadValue(key.key.get(), L"n", 0, value), ERROR_SUCCESS);  // grows from 5
    auto texts = reg::ValueRowTexts(columns, key, value, false);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], L"n");
    EXPECT_EQ(texts[1], L"REG_DWORD");
    EXPECT_EQ(texts[2], reg::ChangedText(key.lastWrite, false));
    EXPECT_EQ(texts[3], L"4");
    EXPECT_EQ(texts[4], L"rwe");
    EXPECT_EQ(texts[5], L"0xffffffff (4294967295)");

    ASSERT_EQ(reg::ReadValue(key.key.get(), L"empty", key.longestData, value), ERROR_SUCCESS);
    EXPECT_EQ(reg::ValueRowTexts(columns, key, value, false)[5], fw::LoadText(reg::kTextEmptyData));

    auto unset = reg::UnsetDefaultRowTexts(columns);
    EXPECT_EQ(unset[0], fw::LoadText(reg::kTextDefaultValueName));
    EXPECT_EQ(unset[1], L"REG_SZ");
    EXPECT_EQ(unset[2], L"");
    EXPECT_EQ(unset[5], fw::LoadText(reg::kTextDefaultValueNotSet));
}

}  // namespace
