// Lists read from the registry stop when the key goes away under them (another program deleted
// it): what was read stays, and the reading never spins on the same error.
#include <windows.h>
#include <gtest/gtest.h>

#include "panes/panes.h"
#include "pane_host.h"
#include "registry/enumeration.h"
#include "registry/locations.h"
#include "dialogs/persist_combo.h"
#include "registry/reg_api.h"
#include "test_support.h"

#include <string>
#include <vector>

namespace {

// Index 0 is read for real; every later index finds the key deleted.
struct DeletedAfterFirst {
    // A single counter shared by both hooks. Each test part resets it before installing the table.
    static inline int calls = 0;
    static LONG WINAPI Value(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD size) {
        // Without this cap, a reader that retried forever would hang the test rather than fail it.
        if (++calls > 1000) return ERROR_NO_MORE_ITEMS;  // a spinning loop still ends the test
        // Every index after the first reports that the key was deleted by another program.
        if (index > 0) return ERROR_KEY_DELETED;
        return ::RegEnumValueW(key, index, name, nameLength, reserved, type, data, size);
    }
    static LONG WINAPI Subkey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                              LPWSTR cls, LPDWORD classLength, PFILETIME time) {
        if (++calls > 1000) return ERROR_NO_MORE_ITEMS;
        if (index > 0) return ERROR_KEY_DELETED;
        return ::RegEnumKeyExW(key, index, name, nameLength, reserved, cls, classLength, time);
    }
    // Starts from a default reg::Api and replaces only the value and subkey enumerators.
    static reg::Api Table() {
        reg::Api api;
        api.EnumValue = Value;
        api.EnumKeyEx = Subkey;
        return api;
    }
};

// Each list keeps the one item read at index 0 and stops at the first ERROR_KEY_DELETED.
TEST(Enumeration, AKeyDeletedWhileListedEndsTheList) {
    // The value list: values and subkeys.
    {
        test::PaneHost<panes::CRightView> ui(600, 400);
        test::ScratchKey keys(L"listed");
        // Three named values a, b and c, each holding the text x, are written directly into the
        // scratch key itself.
        for (const wchar_t* n : {L"a", L"b", L"c"}) ASSERT_TRUE(test::SetText(keys.Handle(), L"", n, L"x"));
        for (const wchar_t* n : {L"k1", L"k2"}) ASSERT_TRUE(test::CreateKey(keys.Handle(), n));
        DeletedAfterFirst::calls = 0;
        // The hook goes in after the keys are written and before the view reads them.
        reg::ScopedApi seam(DeletedAfterFirst::Table());
        ui.doc->OpenAddress(keys.Path());
        // Opening the address and updating the views is what makes the right pane read the key.
        ui.doc->UpdateAllViews(nullptr, document::kHintAddress);
        // Under ten calls in total means the reader made no retries at the deleted key. Only the
        // cap of 1000 would end a spinning loop.
        EXPECT_LT(DeletedAfterFirst::calls, 10);
        size_t values = 0, subkeys = 0;
        for (const auto& row : ui.pane->Values().Rows()) {
            // Value rows with an empty name are not counted, so only named values that were read
            // add to the count.
            if (row.kind == panes::ListRow::Kind::Value && !row.valueName.empty()) ++values;
            if (row.kind == panes::ListRow::Kind::Subkey) ++subkeys;
        }
        // One value and one subkey, both from index 0: what was read before the failure stays in
        // the list.
        EXPECT_EQ(values, 1u);
        EXPECT_EQ(subkeys, 1u);
    }
    // The remembered computers and a combo box history.
    {
        test::ScratchKey profile(L"profile");
        // Two remembered computers go under the remote subkey and two history rows under names.
        for (const wchar_t* n : {L"PC1", L"PC2"}) ASSERT_TRUE(test::SetText(profile.Handle(), L"remote", n, L"x"));
        for (const wchar_t* n : {L"row0", L"row1"}) ASSERT_TRUE(test::SetText(profile.Handle(), L"names", n, L"x"));

        DeletedAfterFirst::calls = 0;
        reg::ScopedApi seam(DeletedAfterFirst::Table());
        reg::RemoteMachineList machines(profile.Path());
        machines.Load();
        EXPECT_LT(DeletedAfterFirst::calls, 10);
        // Only the first computer is kept, and the load stops at the deleted key.
        EXPECT_EQ(machines.Names().size(), 1u);

        DeletedAfterFirst::calls = 0;
        HWND combo = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_POPUP | CBS_DROPDOWN, 0, 0, 100, 100, nullptr,
                                       nullptr, nullptr, nullptr);
        dialogs::CPersistComboBox history(profile.Path() + L"\\names", 50);
        // The history is attached to the combo box before Load fills it.
        history.Attach(combo);
        history.Load();
        EXPECT_LT(DeletedAfterFirst::calls, 10);
        // One history entry survives, from index 0.
        EXPECT_EQ(history.Entries().size(), 1u);
        ::DestroyWindow(combo);
    }
}

// The readers' own edge cases. Each key holds "a", a middle item and "z", so the letters read
// show which items came, in the same order whatever order the registry keeps.

std::vector<BYTE> Pattern(DWORD size) {
    // Each byte is i * 7 + 1, wrapped to 8 bits. For example 0 gives 1, 1 gives 8 and 37 gives
    // 260, kept as 4, so any shifted or truncated byte shows up in the comparison.
    std::vector<BYTE> bytes(size);
    for (DWORD i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 1);
    return bytes;
}

TEST(Enumeration, ValuesAtTheLimits) {
    struct Case {
        const char* what;
        size_t nameChars;  // of the middle value, all "m"
        DWORD dataBytes;   // of the middle value
        reg::EnumOptions options;
        LONG result;
        std::string read;
    };
    using reg::Unreadable;
    // 16,383 characters is the longest value name the readers take; 0x40000 is 262,144 bytes. A
    // limit of 63 name characters accepts a 63-character name, so the limit counts no terminator.
    // Past a limit, SkipTooLong passes the value over, while the default stops with
    // ERROR_MORE_DATA after a.
    const Case cases[] = {
        {"a name of 16,383 characters", 16383, 16, {}, ERROR_SUCCESS, "amz"},
        {"data of 0x40000 bytes", 1, 0x40000, {}, ERROR_SUCCESS, "amz"},
        {"both at once", 16383, 0x40000, {}, ERROR_SUCCESS, "amz"},
        {"no data read: the size still comes", 1, 0x40000, {.data = false}, ERROR_SUCCESS, "amz"},
        {"a name at a caller's limit", 63, 16, {.nameChars = 63, .unreadable = Unreadable::SkipTooLong},
         ERROR_SUCCESS, "amz"},
        {"a name beyond it, passed over", 64, 16, {.nameChars = 63, .unreadable = Unreadable::SkipTooLong},
         ERROR_SUCCESS, "az"},
        {"a name beyond it, the end", 64, 16, {.nameChars = 63}, ERROR_MORE_DATA, "a"},
        {"data at a caller's limit", 1, 0x1000, {.dataBytes = 0x1000}, ERROR_SUCCESS, "amz"},
        {"data beyond it, the end", 1, 0x1001, {.dataBytes = 0x1000}, ERROR_MORE_DATA, "a"},
        {"data beyond it, passed over", 1, 0x40000, {.dataBytes = 0x1000, .unreadable = Unreadable::SkipTooLong},
         ERROR_SUCCESS, "az"},
    };
    // Each case gets a fresh key, so no middle value is left over from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchKey key(L"values");
        const std::wstring middle(c.nameChars, L'm');
        const std::vector<BYTE> data = Pattern(c.dataBytes);
        test::SetText(key.Handle(), L"", L"a", L"x");
        // Binary data is written with the system call, since test::SetText writes text.
        ASSERT_EQ(::RegSetValueExW(key.Handle(), middle.c_str(), 0, REG_BINARY, data.data(), c.dataBytes),
                  ERROR_SUCCESS);
        test::SetText(key.Handle(), L"", L"z", L"x");
        std::string read;
        LONG rc = reg::EnumerateValues(key.Handle(), [&](const reg::ValueItem& value) {
            read += static_cast<char>(value.name[0]);
            // Only the middle value, named with m's, gets the detailed checks.
            if (value.name[0] != L'm') return;
            EXPECT_EQ(value.name, middle);
            EXPECT_EQ(value.type, static_cast<DWORD>(REG_BINARY));
            EXPECT_EQ(value.size, c.dataBytes);
            // With data turned off, the reader still reports the size but passes no data pointer.
            if (!c.options.data) {
                EXPECT_EQ(value.data, nullptr);
            } else {
                EXPECT_EQ(std::vector<BYTE>(value.data, value.data + value.size), data);
            }
        }, c.options);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(read, c.read);
    }
}

// A registry of subkey names served through the seam: the system keeps key names far shorter
// than 16,383 characters, but a reader takes any length up to that.
struct ListedSubkeys {
    static inline std::vector<std::wstring> names;
    // Follows the RegEnumKeyEx contract. On entry, nameLength is the room in characters,
    // terminator included; on success it is the name's length without the terminator.
    static LONG WINAPI Subkey(HKEY, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR, LPDWORD,
                              PFILETIME) {
        if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
        const std::wstring& n = names[index];
        // A name needs one more character than its length. The 16,384-character case expects
        // ERROR_MORE_DATA, so the reader offers no more room than a 16,383-character name needs.
        if (*nameLength <= n.size()) return ERROR_MORE_DATA;  // no room for the terminator
        std::copy(n.begin(), n.end(), name);
        name[n.size()] = L'\0';
        *nameLength = static_cast<DWORD>(n.size());
        return ERROR_SUCCESS;
    }
};

TEST(Enumeration, SubkeysAtTheLimits) {
    struct Case {
        const char* what;
        size_t nameChars;  // of the middle key, all "k"
        reg::EnumOptions options;
        LONG result;
        std::string read;
    };
    using reg::Unreadable;
    const Case cases[] = {
        {"a name of 16,383 characters", 16383, {}, ERROR_SUCCESS, "akz"},
        {"one longer than any the system stores", 16384, {}, ERROR_MORE_DATA, "a"},
        {"a name at a caller's limit", 255, {.nameChars = 255}, ERROR_SUCCESS, "akz"},
        {"a name beyond it, passed over", 256, {.nameChars = 255, .unreadable = Unreadable::SkipTooLong},
         ERROR_SUCCESS, "az"},
        {"a name beyond it, the end", 256, {.nameChars = 255}, ERROR_MORE_DATA, "a"},
    };
    // Starts from reg::Calls() and replaces only the subkey enumerator.
    reg::Api api = reg::Calls();
    api.EnumKeyEx = &ListedSubkeys::Subkey;
    reg::ScopedApi seam(api);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names are set before each enumeration; the hook ignores the handle passed to it.
        ListedSubkeys::names = {L"a", std::wstring(c.nameChars, L'k'), L"z"};
        std::string read;
        LONG rc = reg::EnumerateSubkeys(HKEY_CURRENT_USER, [&](const reg::SubkeyItem& item) {
            read += static_cast<char>(item.name[0]);
            if (item.name[0] == L'k') {
                EXPECT_EQ(item.name.size(), c.nameChars);
            }
        }, c.options);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(read, c.read);
    }
}

// Index 1 fails as a key deleted by another program would; the other indexes are read for real.
struct FailingSecond {
    static LONG WINAPI Value(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD size) {
        if (index == 1) return ERROR_KEY_DELETED;
        return ::RegEnumValueW(key, index, name, nameLength, reserved, type, data, size);
    }
    static LONG WINAPI Subkey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                              LPWSTR cls, LPDWORD classLength, PFILETIME time) {
        if (index == 1) return ERROR_KEY_DELETED;
        return ::RegEnumKeyExW(key, index, name, nameLength, reserved, cls, classLength, time);
    }
};

// Index 1 fails for both values and subkeys. Only Skip passes over that failure; SkipTooLong
// passes over only items too long to read.
TEST(Enumeration, AnErrorPartWayStopsUnlessTheCallerPassesItOver) {
    test::ScratchKey key(L"faults");
    // Each letter names both a value and a subkey, so both readers meet the failure at the same
    // index.
    for (const wchar_t* n : {L"a", L"b", L"c"}) {
        test::SetText(key.Handle(), L"", n, L"x");
        HKEY k = nullptr;
        ::RegCreateKeyExW(key.Handle(), n, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        ::RegCloseKey(k);
    }
    reg::Api api = reg::Calls();
    api.EnumValue = &FailingSecond::Value;
    api.EnumKeyEx = &FailingSecond::Subkey;
    reg::ScopedApi seam(api);
    // Stop and SkipTooLong both end with ERROR_KEY_DELETED after a. Skip reads a, passes over
    // index 1, goes on to c and returns ERROR_SUCCESS.
    const struct {
        reg::Unreadable policy;
        LONG result;
        std::string read;
    } cases[] = {
        {reg::Unreadable::Stop, ERROR_KEY_DELETED, "a"},
        {reg::Unreadable::SkipTooLong, ERROR_KEY_DELETED, "a"},
        {reg::Unreadable::Skip, ERROR_SUCCESS, "ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        reg::EnumOptions options;
        options.unreadable = c.policy;
        std::string values, subkeys;
        EXPECT_EQ(reg::EnumerateValues(key.Handle(), [&](const reg::ValueItem& v) { values += char(v.name[0]); },
                                       options),
                  c.result);
        EXPECT_EQ(reg::EnumerateSubkeys(key.Handle(), [&](const reg::SubkeyItem& k) { subkeys += char(k.name[0]); },
                                        options),
                  c.result);
        EXPECT_EQ(values, c.read);
        EXPECT_EQ(subkeys, c.read);
    }
}

// A value another program keeps growing: every read finds it larger than the room given.
struct EverGrowing {
    static inline int calls = 0;
    static LONG WINAPI Value(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD size) {
        // Every index but 1 is read for real.
        if (index != 1) return ::RegEnumValueW(key, index, name, nameLength, reserved, type, data, size);
        if (++calls > 1000) return ERROR_NO_MORE_ITEMS;  // a spinning reader still ends the test
        *size += 1;
        return ERROR_MORE_DATA;
    }
};

TEST(Enumeration, AValueThatKeepsGrowingIsGivenUpAfterBoundedTries) {
    test::ScratchKey key(L"growing");
    for (const wchar_t* n : {L"a", L"b", L"c"}) test::SetText(key.Handle(), L"", n, L"x");
    reg::Api api = reg::Calls();
    api.EnumValue = &EverGrowing::Value;
    reg::ScopedApi seam(api);
    EverGrowing::calls = 0;
    reg::ValueReader reader;
    // Reading index 1 gives up with ERROR_MORE_DATA.
    EXPECT_EQ(reader.Read(key.Handle(), 1), ERROR_MORE_DATA);
    // The hook was called exactly kReadTries times, so the retries are bounded by that constant.
    EXPECT_EQ(EverGrowing::calls, reg::kReadTries);
    // Passed over, it leaves the others to be read.
    std::string read;
    // SkipTooLong treats the ever-growing value like one too long to read and passes it over.
    EXPECT_EQ(reg::EnumerateValues(key.Handle(), [&](const reg::ValueItem& v) { read += char(v.name[0]); },
                                   {.unreadable = reg::Unreadable::SkipTooLong}),
              ERROR_SUCCESS);
    EXPECT_EQ(read, "ac");
}

TEST(Enumeration, TheCallbackAndTheIndexBoundEndAnEnumeration) {
    test::ScratchKey key(L"ending");
    for (const wchar_t* n : {L"a", L"b", L"c"}) test::SetText(key.Handle(), L"", n, L"x");
    std::string read;
    // Builds a callback that records each first letter and returns the fixed answer. read is
    // captured by reference and answer by value. The earlier tests' callbacks return nothing, so
    // both forms are accepted.
    auto onValue = [&](LONG answer) {
        return [&read, answer](const reg::ValueItem& v) {
            read += char(v.name[0]);
            return answer;
        };
    };
    // "No more items" from the callback is a complete enumeration; any other code is its result.
    EXPECT_EQ(reg::EnumerateValues(key.Handle(), onValue(ERROR_NO_MORE_ITEMS)), ERROR_SUCCESS);
    EXPECT_EQ(read, "a");
    read.clear();
    // Any other code from the callback also stops the enumeration after the first value, and that
    // code becomes the result.
    EXPECT_EQ(reg::EnumerateValues(key.Handle(), onValue(ERROR_WRITE_FAULT)), ERROR_WRITE_FAULT);
    EXPECT_EQ(read, "a");
    read.clear();
    // A fourth argument of 2 bounds the indexes read. a and b come, and the enumeration ends with
    // ERROR_SUCCESS.
    EXPECT_EQ(reg::EnumerateValues(key.Handle(), onValue(ERROR_SUCCESS), {}, 2), ERROR_SUCCESS);
    EXPECT_EQ(read, "ab");
}

}  // namespace
