// Lists read from the registry stop when the key goes away under them (another program deleted
// it): what was read stays, and the reading never spins on the same error.
#include <windows.h>
#include <gtest/gtest.h>

#include "panes/panes.h"
#include "pane_host.h"
#include "registry/locations.h"
#include "dialogs/persist_combo.h"
#include "registry/reg_api.h"
#include "test_support.h"

namespace {

// Index 0 is read for real; every later index finds the key deleted.
struct DeletedAfterFirst {
    static inline int calls = 0;
    static LONG WINAPI Value(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD size) {
        if (++calls > 1000) return ERROR_NO_MORE_ITEMS;  // a spinning loop still ends the test
        if (index > 0) return ERROR_KEY_DELETED;
        return ::RegEnumValueW(key, index, name, nameLength, reserved, type, data, size);
    }
    static LONG WINAPI Subkey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                              LPWSTR cls, LPDWORD classLength, PFILETIME time) {
        if (++calls > 1000) return ERROR_NO_MORE_ITEMS;
        if (index > 0) return ERROR_KEY_DELETED;
        return ::RegEnumKeyExW(key, index, name, nameLength, reserved, cls, classLength, time);
    }
    static reg::Api Table() {
        reg::Api api;
        api.EnumValue = Value;
        api.EnumKeyEx = Subkey;
        return api;
    }
};

TEST(Enumeration, AKeyDeletedWhileListedEndsTheList) {
    // The value list: values and subkeys.
    {
        test::PaneHost<panes::CRightView> ui(600, 400);
        test::ScratchKey keys(L"listed");
        for (const wchar_t* n : {L"a", L"b", L"c"}) ASSERT_TRUE(test::SetText(keys.Handle(), L"", n, L"x"));
        for (const wchar_t* n : {L"k1", L"k2"}) ASSERT_TRUE(test::CreateKey(keys.Handle(), n));
        DeletedAfterFirst::calls = 0;
        reg::ScopedApi seam(DeletedAfterFirst::Table());
        ui.doc->OpenAddress(keys.Path());
        ui.doc->UpdateAllViews(nullptr, document::kHintAddress);
        EXPECT_LT(DeletedAfterFirst::calls, 10);
        size_t values = 0, subkeys = 0;
        for (const auto& row : ui.pane->Values().Rows()) {
            if (row.kind == panes::ListRow::Kind::Value && !row.valueName.empty()) ++values;
            if (row.kind == panes::ListRow::Kind::Subkey) ++subkeys;
        }
        EXPECT_EQ(values, 1u);
        EXPECT_EQ(subkeys, 1u);
    }
    // The remembered computers and a combo box history.
    {
        test::ScratchKey profile(L"profile");
        for (const wchar_t* n : {L"PC1", L"PC2"}) ASSERT_TRUE(test::SetText(profile.Handle(), L"remote", n, L"x"));
        for (const wchar_t* n : {L"row0", L"row1"}) ASSERT_TRUE(test::SetText(profile.Handle(), L"names", n, L"x"));

        DeletedAfterFirst::calls = 0;
        reg::ScopedApi seam(DeletedAfterFirst::Table());
        reg::RemoteMachineList machines(profile.Path());
        machines.Load();
        EXPECT_LT(DeletedAfterFirst::calls, 10);
        EXPECT_EQ(machines.Names().size(), 1u);

        DeletedAfterFirst::calls = 0;
        HWND combo = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_POPUP | CBS_DROPDOWN, 0, 0, 100, 100, nullptr,
                                       nullptr, nullptr, nullptr);
        dialogs::CPersistComboBox history(profile.Path() + L"\\names", 50);
        history.Attach(combo);
        history.Load();
        EXPECT_LT(DeletedAfterFirst::calls, 10);
        EXPECT_EQ(history.Entries().size(), 1u);
        ::DestroyWindow(combo);
    }
}

}  // namespace
