// Opening large keys in the value list and the key tree, beside a bare enumeration of the same key (the floor).
// Prints the times and their ratio. Pin it and the wineserver to one core (see PLATFORM notes).
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "panes/panes.h"
#include "bench_support.h"
#include "framework/app.h"

namespace {

using bench::Seconds;

const wchar_t* kBase = L"Software\\TarvexBench";

// Creates or opens the key and adds only what is missing. Names run from the current count upward,
// so a key that already holds 60,000 values gets "value 60000" to "value 99999" added, and a full
// key gets nothing. The data length counts the terminating null at two bytes per character.
void Prepare(const std::wstring& sub, DWORD values, DWORD keys) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    DWORD have = 0, haveKeys = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &haveKeys, nullptr, nullptr, &have, nullptr, nullptr, nullptr, nullptr);
    for (DWORD i = have; i < values; ++i) {
        std::wstring name = L"value " + std::to_wstring(i);
        std::wstring data = L"some text of value " + std::to_wstring(i);
        ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * 2));
    }
    for (DWORD i = haveKeys; i < keys; ++i) {
        HKEY sub2 = nullptr;
        ::RegCreateKeyExW(key, (L"key " + std::to_wstring(i)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub2, nullptr);
        ::RegCloseKey(sub2);
    }
    ::RegCloseKey(key);
}

// The time includes opening and closing the key, so it covers the same work the panes must do to
// reach the key's contents.
double BareEnumeration(const std::wstring& sub) {
    auto start = std::chrono::steady_clock::now();
    HKEY key = nullptr;
    ::RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &key);
    bench::Enumerate(key, false);
    ::RegCloseKey(key);
    return Seconds(start);
}

}  // namespace

int wmain() {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    // Cuts the path at the last backslash, leaving the folder that holds the executable.
    folder.resize(folder.find_last_of(L'\\'));
    // The language library is found relative to the executable's folder, in the build's dist\lang
    // folder.
    HMODULE language = ::LoadLibraryW((folder + L"\\..\\dist\\lang\\rcenu.dll").c_str());
    if (!language) {
        std::printf("the language library of the build is missing\n");
        return 1;
    }
    // The resource module is set before the document and panes are created.
    fw::SetResourceModule(language);
    // ICC_WIN95_CLASSES registers the list view and tree view classes that the panes' controls
    // need.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);

    const std::wstring values = std::wstring(kBase) + L"\\values", keys = std::wstring(kBase) + L"\\keys";
    // Gives one key 100,000 values and no subkeys, and another key 20,000 subkeys and no values.
    Prepare(values, 100000, 0);
    Prepare(keys, 0, 20000);

    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    document::CTarvexDoc doc(fw::Profile(std::wstring(kBase) + L"\\profile"), temp);
    doc.Create();
    // A hidden popup, sized like the pane, serves only as the panes' parent.
    HWND host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 900, 700, nullptr, nullptr, nullptr, nullptr);
    panes::CRightView pane(doc);
    pane.CreateView(host);
    ::MoveWindow(pane.Hwnd(), 0, 0, 900, 700, TRUE);

    for (const std::wstring& sub : {values, keys}) {
        // The floor is measured just before each timed open, so both times see the same state of
        // the registry.
        double floor = BareEnumeration(sub);
        // The timed span covers opening the address, notifying the views and reading the cells of
        // the first 40 rows.
        auto start = std::chrono::steady_clock::now();
        doc.OpenAddress(L"HKEY_CURRENT_USER\\" + sub);
        doc.UpdateAllViews(nullptr, document::kHintAddress);
        // The first screen of rows, as the list draws it.
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < pane.Values().ColumnCount(); ++column) pane.Values().CellText(row, column);
        double shown = Seconds(start);
        // A ratio of 3.00 means the list took three times the floor, for example 0.150 s against
        // 0.050 s.
        std::printf("%ls: %zu rows, bare enumeration %.3f s, value list %.3f s, ratio %.2f\n", sub.c_str(),
                    pane.Values().Rows().size(), floor, shown, shown / floor);
        bench::Figure(sub == values ? "value_list_100000_values" : "value_list_20000_keys", shown, "s",
                      "bare_enumeration", floor);
    }
    // The key tree: expanding the key of 20,000 subkeys.
    panes::CLeftView left(doc);
    left.CreateView(host);
    {
        // The item lookup stays outside the timed span, so only the expansion itself is timed.
        double floor = BareEnumeration(keys);
        HTREEITEM item = left.Tree().FindItemByPath(L"HKEY_CURRENT_USER\\" + keys, true);
        auto start = std::chrono::steady_clock::now();
        ::SendMessageW(left.Tree().Hwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        double shown = Seconds(start);
        std::printf("key tree, %ls expanded: bare enumeration %.3f s, tree %.3f s, ratio %.2f\n", keys.c_str(),
                    floor, shown, shown / floor);
        bench::Figure("key_tree_expand_20000", shown, "s", "bare_enumeration", floor);
    }
    // The keys are left in place, so the next run's Prepare finds them full and adds nothing.
    std::printf("(the bench keys stay under HKEY_CURRENT_USER\\%ls for the next run)\n", kBase);
    return 0;
}
