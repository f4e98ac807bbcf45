/*
 * Tests the texts shown for registry keys and values: expanded strings, the column layout built
 * from settings, write times, key information, tips for keys and values, and the row texts of one
 * value. Most tests load the language library first because the expected texts come from
 * fw::LoadText resource ids, then read from a scratch key under HKEY_CURRENT_USER. One test swaps
 * GetKeySecurity through reg::ScopedApi to force an owner that cannot be read.
 */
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

TEST(ValueToText, ExpansionFitsItsRoom) {
    // The expected text is built from this process's own SystemRoot, so the test holds on any
    // machine.
    wchar_t root[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    Bytes data = Wide(std::wstring(L"%SystemRoot%\\x\0", 15));
    EXPECT_EQ(reg::ValueToText(REG_EXPAND_SZ, data.data(), data.size(), true),
              std::wstring(root) + L"\\x");

    // Not terminated: the text is terminated before it is expanded.
    Bytes open = Wide(L"%SystemRoot%");
    // The data holds no terminating NUL, yet the variable must still expand in full.
    EXPECT_EQ(reg::ValueToText(REG_EXPAND_SZ, open.data(), open.size(), true), root);

    // An expansion larger than six times the data is cut to that room, never overrun.
    ::SetEnvironmentVariableW(L"TARVEX_HUGE", std::wstring(10000, L'h').c_str());
    Bytes huge = Wide(std::wstring(L"%TARVEX_HUGE%\0", 14));
    std::wstring text = reg::ValueToText(REG_EXPAND_SZ, huge.data(), huge.size(), true);
    // The data is 14 UTF-16 units, or 28 bytes, so the room is 28 × 6 = 168 characters; one is
    // kept for the terminator, leaving 167 'h'.
    EXPECT_EQ(text, std::wstring(huge.size() * 6 - 1, L'h'));
    ::SetEnvironmentVariableW(L"TARVEX_HUGE", nullptr);
}

TEST(ValueColumns, SettingsChooseColumnsAndTakeTheirIndex) {
    reg::ColumnSettings defaults;
    auto columns = reg::BuildValueColumns(defaults);
    // The six columns are Name, the four columns the default settings show (type, changed, length,
    // access) and Data. Owner is -1, which keeps it hidden.
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns.front().column, reg::ValueColumn::Name);
    EXPECT_EQ(columns.back().column, reg::ValueColumn::Data);
    EXPECT_EQ(columns.back().width, 500);
    // BuildValueColumns writes each shown column's position back into the settings it is given.
    EXPECT_EQ(defaults.type, 1);
    EXPECT_EQ(defaults.changed, 2);
    EXPECT_EQ(defaults.length, 3);
    EXPECT_EQ(defaults.access, 4);
    EXPECT_EQ(defaults.owner, -1);

    reg::ColumnSettings withOwner;
    withOwner.owner = 0;
    EXPECT_EQ(reg::BuildValueColumns(withOwner).size(), 7u);
    // Showing the owner puts it after access, at position 5, and makes seven columns.
    EXPECT_EQ(withOwner.owner, 5);

    reg::ColumnSettings bare{-1, -1, -1, -1, -1};
    columns = reg::BuildValueColumns(bare);
    ASSERT_EQ(columns.size(), 2u);
    // With every setting -1, only Name and Data remain.
    EXPECT_EQ(columns[1].column, reg::ValueColumn::Data);

    reg::ColumnSettings someHidden{-1, 7, -1, 0, 0};
    columns = reg::BuildValueColumns(someHidden);
    // Any non-negative setting only marks a column as shown: the 7 and the 0s given become
    // positions 1, 2 and 3 in column order.
    EXPECT_EQ(someHidden.changed, 1);
    EXPECT_EQ(someHidden.access, 2);
    EXPECT_EQ(someHidden.owner, 3);
}

TEST(ChangedText, LocalTimeOrTheFixedTexts) {
    test::UseLanguageLibrary();
    // An all-zero FILETIME gives the no-write-time text rather than a date.
    EXPECT_EQ(reg::ChangedText(FILETIME{0, 0}, false), fw::LoadText(IDS_NO_WRITE_TIME));
    // The fields are year, month, day of week, day, hour, minute, second and milliseconds.
    // SystemTimeToFileTime ignores the day of week.
    SYSTEMTIME local{2026, 12, 1, 14, 9, 5, 7, 0};
    FILETIME localFile, utc;
    ::SystemTimeToFileTime(&local, &localFile);
    ::LocalFileTimeToFileTime(&localFile, &utc);
    // The local time is turned into UTC first, so ChangedText's conversion back gives 12/14/26
    // 09:05:07 in any time zone. A true second argument gives the time-not-kept text instead.
    EXPECT_EQ(reg::ChangedText(utc, false), L"12/14/26 09:05:07");
    EXPECT_EQ(reg::ChangedText(utc, true), fw::LoadText(IDS_TIME_NOT_KEPT));
}

// Creates or opens the subkey with full access and returns its handle, or null on failure; the
// caller closes it.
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
    // "longer name" has 11 characters and 40 bytes of data, so it sets both the longest name and
    // the longest data.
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
    // Even on failure the access text is filled, as "---", and no key handle is kept.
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
    // An owner that cannot be read does not fail the call; the owner field carries the system
    // message for the error instead.
    EXPECT_EQ(reg::ReadKeyInfo(path, reg::kInfoOwner, denied), ERROR_SUCCESS);
    EXPECT_EQ(denied.owner, fw::SystemMessage(ERROR_ACCESS_DENIED));
}

// Finds the first "label: " in the tip and returns what follows up to the next newline or the end,
// or "<missing>" when the label is absent.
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
    // "five" holds only the unnamed default value, so its value-names line shows the default-name
    // text.
    ASSERT_TRUE(test::SetValue(five, L"", L"", REG_SZ, Wide(std::wstring(L"d\0", 2))));
    ::RegCloseKey(five);
    ::RegCloseKey(six);

    std::wstring tip = reg::KeyTipText(scratch.Path() + L"\\five", false);
    EXPECT_EQ(LineOf(tip, IDS_TIP_SUBKEY_NAMES), L"k0, k1, k2, k3, k4");
    EXPECT_EQ(LineOf(tip, IDS_TIP_SUBKEY_COUNT), L"5");
    EXPECT_EQ(LineOf(tip, IDS_TIP_VALUE_NAMES), fw::LoadText(IDS_DEFAULT_VALUE_NAME));
    EXPECT_EQ(LineOf(tip, IDS_COLUMN_NAME), L"five");
    EXPECT_EQ(LineOf(tip, IDS_COLUMN_ACCESS), L"rwe");
    tip = reg::KeyTipText(scratch.Path() + L"\\six", false);
    // "six" has six subkeys: five names are listed, then ", ..." takes the place of the rest.
    EXPECT_EQ(LineOf(tip, IDS_TIP_SUBKEY_NAMES), L"k0, k1, k2, k3, k4, ...");

    tip = reg::KeyTipText(scratch.Path() + L"\\gone", false);
    EXPECT_EQ(LineOf(tip, IDS_TIP_SUBKEY_NAMES), fw::LoadText(IDS_KEY_CANNOT_OPEN));
    EXPECT_EQ(LineOf(tip, IDS_TIP_VALUE_NAMES), fw::LoadText(IDS_KEY_CANNOT_OPEN));
    EXPECT_EQ(LineOf(tip, IDS_COLUMN_ACCESS), L"---");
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
    EXPECT_EQ(LineOf(tip, IDS_COLUMN_LENGTH), L"200 bytes");
    std::wstring hex = reg::ValueToText(REG_BINARY, binary.data(), binary.size(), false);
    // The tip's data line is the first 130 characters of the full hex text of the 200 bytes,
    // followed by " ...".
    EXPECT_EQ(LineOf(tip, IDS_TIP_DATA), hex.substr(0, 130) + L" ...");
    EXPECT_EQ(LineOf(tip, IDS_COLUMN_TYPE), L"REG_BINARY");

    tip = reg::ValueTipText(scratch.Path(), L"big endian", false);
    EXPECT_EQ(LineOf(tip, IDS_TIP_DATA), L"0x0000000a (10)");
    tip = reg::ValueTipText(scratch.Path(), L"expand", false);
    wchar_t root[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    // The expandable string is shown expanded in the tip.
    EXPECT_EQ(LineOf(tip, IDS_TIP_DATA), std::wstring(root) + L"\\x");

    EXPECT_EQ(reg::ValueTipText(scratch.Path(), L"absent", false),
              fw::LoadText(IDS_VALUE_CANNOT_READ));
    // The parent tip names the parent key, or, for a root key, the machine name passed in.
    EXPECT_EQ(reg::ParentTipText(L"HKEY_CURRENT_USER\\Software", L"PC"),
              fw::LoadText(IDS_TIP_PARENT) + L" HKEY_CURRENT_USER");
    EXPECT_EQ(reg::ParentTipText(L"HKEY_CURRENT_USER", L"PC"),
              fw::LoadText(IDS_TIP_PARENT) + L" PC");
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

    // The key's longest data size is passed as the starting size for the read.
    ASSERT_EQ(reg::ReadValue(key.key.get(), L"empty", key.longestData, value), ERROR_SUCCESS);
    EXPECT_EQ(reg::ValueRowTexts(columns, key, value, false)[5], fw::LoadText(IDS_ZERO_LENGTH_VALUE));

    // The row for an unset default value has the default name, REG_SZ, an empty changed column and
    // the not-set text as its data.
    auto unset = reg::UnsetDefaultRowTexts(columns);
    EXPECT_EQ(unset[0], fw::LoadText(IDS_DEFAULT_VALUE_NAME));
    EXPECT_EQ(unset[1], L"REG_SZ");
    EXPECT_EQ(unset[2], L"");
    EXPECT_EQ(unset[5], fw::LoadText(IDS_VALUE_NOT_SET));
}

}  // namespace
