// The find page and the search results, in the main window over a scratch profile: the page
// driven through its controls, the search it starts filling the result pane, and a hit opened
// in the key tree and the value list.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

#include "app/main_frame.h"
#include "framework/app.h"
#include "panes/find_page.h"
#include "panes/search_output.h"
#include "search/find_form.h"
#include "search/search_worker.h"
#include "main_window_host.h"
#include "test_support.h"

namespace {

std::wstring Cell(HWND list, int row, int column) { return test::ListText(list, row, column); }

int Picture(HWND list, int row) { return fw::ListView(list).ItemImage(row); }

int RowCount(HWND list) { return fw::ListView(list).Count(); }

using test::PumpUntil;

void SetString(HKEY key, const wchar_t* name, const std::wstring& data, DWORD type = REG_SZ) {
    ::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

// A row as the result list shows it: picture, name column, key column.
using ShownRow = std::tuple<int, std::wstring, std::wstring>;

class FindPageTest : public ::testing::Test, protected test::MainWindowHost {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        // Alpha holds a value named with the text, one whose data holds it, the default value
        // holding it, a value of a type above 10 named with it, a number, and a subkey named
        // with it.
        HKEY alpha = nullptr, sub = nullptr;
        ::RegCreateKeyExW(tree.Handle(), L"Alpha", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &alpha, nullptr);
        SetString(alpha, L"needle", L"plain");
        SetString(alpha, L"holder", L"a needle inside");
        SetString(alpha, L"", L"needle");
        SetString(alpha, L"odd needle", L"xyz", 0x40);
        DWORD number = 7;
        ::RegSetValueExW(alpha, L"number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4);
        ::RegCreateKeyExW(alpha, L"Needle Key", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
        ::RegCloseKey(sub);
        ::RegCloseKey(alpha);

        Open();
    }
    void TearDown() override {
        search::StopSearch();
        Close();
    }

    void OpenKey(const std::wstring& path) {
        doc->OpenAddress(path);
        doc->UpdateAllViews(nullptr, document::kHintAddress);
    }
    panes::CFindView* Page() { return dynamic_cast<panes::CFindView*>(frame->Right().Page()); }
    HWND Control(int id) { return ::GetDlgItem(Page()->Hwnd(), id); }
    HWND Results() { return frame->Output().Results().List(); }
    std::wstring Alpha() const { return tree.Path() + L"\\Alpha"; }

    // Opens the page for the scratch tree, enters the text, presses start (or Enter in the text
    // box) and waits for the summary row.
    void Search(const std::wstring& text, const std::function<void()>& prepare = {}, bool enter = false) {
        ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Find:" + tree.Path()));
        ASSERT_NE(Page(), nullptr);
        fw::Control(Control(IDC_FIND_TEXT)).SetText(text);
        if (prepare) prepare();
        if (enter) {
            HWND box = ::FindWindowExW(Control(IDC_FIND_TEXT), nullptr, L"Edit", nullptr);
            ASSERT_NE(box, nullptr);
            ::SendMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
        } else {
            fw::Button(Control(IDOK)).Click();
        }
        // The page closes only once the search has been started: then its summary is awaited.
        ASSERT_TRUE(PumpUntil([&] { return Page() == nullptr; }));
        ASSERT_TRUE(PumpUntil([&] {
            int n = RowCount(Results());
            return n > 0 && Picture(Results(), n - 1) == search::kHitPictureSummary && !search::SearchRunning();
        }));
        PumpUntil([] { return false; }, 100);  // the page's close and the tab's command
    }
    std::set<ShownRow> HitRows() {
        std::set<ShownRow> rows;
        for (int i = 0; i + 1 < RowCount(Results()); ++i)
            rows.emplace(Picture(Results(), i), Cell(Results(), i, 1), Cell(Results(), i, 2));
        return rows;
    }
    std::wstring Summary(const std::wstring& text, unsigned hits) {
        return search::SummaryText(fw::LoadText(IDS_SEARCH_SUMMARY_BEFORE), text, fw::LoadText(IDS_SEARCH_SUMMARY_AFTER),
                                   hits);
    }
    bool InHistory(const std::wstring& section, const std::wstring& text) {
        std::wstring subkey = profile.Subkey() + L"\\" + section;
        for (const std::wstring& name : test::ValueNames(HKEY_CURRENT_USER, subkey)) {
            wchar_t data[600] = {};
            DWORD size = sizeof(data) - sizeof(wchar_t);
            if (::RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) ==
                    ERROR_SUCCESS &&
                text == data)
                return true;
        }
        return false;
    }

    test::ScratchKey tree{L"find"};
};

TEST_F(FindPageTest, OpensWithTheStartPathOfWhereItWasAskedFor) {
    struct Case {
        const char* where;
        std::function<void()> ask;
        std::wstring expected;
    };
    const Case cases[] = {
        {"the key tree's selected key",
         [&] {
             panes::CRegTree& keys = frame->Left().Tree();
             fw::TreeView(keys.Hwnd()).Select(keys.FindItemByPath(Alpha(), true));
             ::SetFocus(keys.Hwnd());
             Command(ID_EDIT_FIND);
         },
         Alpha()},
        {"the key tree's computer item",
         [&] {
             panes::CRegTree& keys = frame->Left().Tree();
             fw::TreeView(keys.Hwnd()).Select(keys.LocalItem());
             ::SetFocus(keys.Hwnd());
             Command(ID_EDIT_FIND);
         },
         L""},
        {"the value list at a key (F3)",
         [&] {
             OpenKey(Alpha());
             ::SetFocus(frame->Right().List());
             Command(ID_EDIT_FIND);
         },
         Alpha()},
        {"the value list at the local computer",
         [&] {
             OpenKey(doc->ComputerName());
             ::SetFocus(frame->Right().List());
             Command(ID_EDIT_FIND);
         },
         L""},
        {"the Tools menu", [&] { Command(ID_TOOLS_SEARCH); }, L""},
        {"a page address", [&] { doc->OpenAddress(L"\\\\.\\Find:HKEY_LOCAL_MACHINE\\SOFTWARE"); },
         L"HKEY_LOCAL_MACHINE\\SOFTWARE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        OpenKey(tree.Path());  // away from any page first
        c.ask();
        ASSERT_EQ(frame->Right().PageKind(), document::kPageFind);
        ASSERT_NE(Page(), nullptr);
        EXPECT_EQ(test::WindowText(Control(IDC_FIND_START_PATH)), c.expected);
    }
    // While the page is shown the main window's own find command opens it for everything.
    fw::Control(Control(IDC_FIND_START_PATH)).SetText(L"HKEY_USERS");
    ::SetFocus(Page()->Hwnd());
    Command(ID_EDIT_FIND);
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(test::WindowText(Control(IDC_FIND_START_PATH)), L"");
}

TEST_F(FindPageTest, NewPageFieldsAndTheBoxesThatSwitchOthers) {
    doc->OpenAddress(L"\\\\.\\Find:" + tree.Path());
    ASSERT_NE(Page(), nullptr);
    // A new page reads back as the fields a search starts with: every kind of match on, case and
    // whole text off, no dates, and nothing to replace (its box disabled).
    search::FindFields fresh;
    fresh.startPath = tree.Path();
    search::FindFields read = Page()->ReadFields();
    EXPECT_EQ(std::make_tuple(read.startPath, read.text, read.keyNames, read.valueNames, read.valueData,
                              read.binaryData, read.expand, read.matchCase, read.wholeText, read.lower.dateSet,
                              read.lower.timeSet, read.upper.dateSet, read.upper.timeSet),
              std::make_tuple(fresh.startPath, fresh.text, fresh.keyNames, fresh.valueNames, fresh.valueData,
                              fresh.binaryData, fresh.expand, fresh.matchCase, fresh.wholeText, false, false, false,
                              false));

    struct Case {
        int box;
        std::vector<int> switched;
        bool enabledAtFirst;
    };
    const Case cases[] = {
        {IDC_FIND_VALUE_DATA, {IDC_FIND_BINARY, IDC_FIND_EXPAND}, true},
        {IDC_FIND_REPLACE, {IDC_FIND_REPLACEMENT}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        for (bool enabled : {c.enabledAtFirst, !c.enabledAtFirst, c.enabledAtFirst}) {
            for (int id : c.switched) EXPECT_EQ(fw::Control(Control(id)).Enabled(), enabled) << id;
            fw::Button(Control(c.box)).Click();
        }
    }
    EXPECT_FALSE(fw::Button(Control(IDC_FIND_VALUE_DATA)).Checked());  // clicked three times
    EXPECT_TRUE(fw::Control(Control(IDC_FIND_KEY_NAMES)).Enabled());
}

TEST_F(FindPageTest, SearchFillsTheResultPaneAndKeepsTheText) {
    EXPECT_FALSE(frame->Output().Results().Shown());
    Search(L"needle");
    // The page closed, and the results tab came up.
    EXPECT_EQ(frame->Right().PageKind(), document::kNoPage);
    EXPECT_TRUE(frame->Output().Results().Shown());
    EXPECT_EQ(frame->Output().Selected(), 1);

    const std::wstring alpha = Alpha();
    const std::set<ShownRow> expected = {
        {search::kHitPictureKey, L"Needle Key", alpha + L"\\Needle Key"},  // a key's own name
        {REG_SZ, L"needle", alpha},                                        // a value's name
        {REG_SZ, L"holder", alpha},                                        // a value's data
        {REG_SZ, fw::LoadText(IDS_DEFAULT_VALUE_NAME), alpha},             // the default value's data
        {11, L"odd needle", alpha},                                        // a type above 10
    };
    EXPECT_EQ(HitRows(), expected);
    // Subkeys first: the key's own name comes before its parent's values.
    EXPECT_EQ(Cell(Results(), 0, 1), L"Needle Key");
    const int last = RowCount(Results()) - 1;
    EXPECT_EQ(Cell(Results(), last, 1), fw::LoadText(IDS_SEARCH_SUMMARY));
    EXPECT_EQ(Cell(Results(), last, 2), Summary(L"needle", 5));
    // The running search's picture left the status bar.
    EXPECT_EQ(::SendMessageW(frame->StatusBar(), SB_GETICON, 3, 0), 0);
    // The text went to the search history; the empty replacement did not.
    EXPECT_TRUE(InHistory(L"search", L"needle"));
    EXPECT_TRUE(test::ValueNames(HKEY_CURRENT_USER, profile.Subkey() + L"\\replace").empty());
}

TEST_F(FindPageTest, EmptyTextAndTextFoundNowhere) {
    struct Case {
        std::wstring text;
        bool hitsWanted;  // the empty text finds everything below the start key
        bool kept;
        bool enter;       // started by Enter in the text box
    };
    const Case cases[] = {{L"", true, false, false}, {L"nowhere 4711", false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Search(c.text, {}, c.enter);
        const int rows = RowCount(Results());
        EXPECT_TRUE(frame->Output().Results().Shown());  // a second start leaves the tab up
        EXPECT_EQ(rows > 1, c.hitsWanted);
        EXPECT_EQ(Picture(Results(), rows - 1), search::kHitPictureSummary);
        EXPECT_EQ(Cell(Results(), rows - 1, 2), Summary(c.text, static_cast<unsigned>(rows - 1)));
        EXPECT_EQ(InHistory(L"search", c.text), c.kept);
    }
    EXPECT_TRUE(test::ValueNames(HKEY_CURRENT_USER, profile.Subkey() + L"\\search").size() == 1);
}

TEST_F(FindPageTest, LowerDateAloneBoundsTheKeysOwnHits) {
    // The keys were written just now: a lower bound of yesterday lets their hits through, one of
    // tomorrow holds them all back (their subkeys are still searched, and hold back as well).
    struct Case {
        int days;
        size_t hits;
    };
    for (const Case& c : {Case{-1, 5}, Case{1, 0}}) {
        SCOPED_TRACE(c.days);
        SYSTEMTIME when{};
        ::GetLocalTime(&when);
        FILETIME ft;
        ::SystemTimeToFileTime(&when, &ft);
        ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
        t.QuadPart += static_cast<LONGLONG>(c.days) * 24 * 3600 * 10000000LL;
        ft = {t.LowPart, t.HighPart};
        ::FileTimeToSystemTime(&ft, &when);
        Search(L"needle", [&] {
            fw::DateTimePicker(Control(IDC_FIND_LOWER_DATE)).Set(when);
            search::FindFields fields = Page()->ReadFields();
            EXPECT_TRUE(fields.lower.dateSet);
            EXPECT_FALSE(fields.lower.timeSet);
            EXPECT_FALSE(fields.upper.dateSet || fields.upper.timeSet);
            EXPECT_EQ(search::OptionsFromFields(fields).dateBounds, search::kLowerBoundGiven);
        });
        EXPECT_EQ(HitRows().size(), c.hits);
        EXPECT_EQ(Cell(Results(), RowCount(Results()) - 1, 2), Summary(L"needle", static_cast<unsigned>(c.hits)));
    }
}

TEST_F(FindPageTest, GoingToAHitSelectsItsKeyAndValue) {
    // A value of the same name one key down, whose key goes away later.
    const std::wstring below = Alpha() + L"\\Needle Key";
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, tree.Subkey() + L"\\Alpha\\Needle Key", L"needle", L"below"));
    Search(L"needle");
    panes::CRegTree& keys = frame->Left().Tree();
    auto treePath = [&] { return keys.ItemPath(fw::TreeView(keys.Hwnd()).Selection()); };
    auto listSelection = [&] {
        panes::CRegList& values = frame->Right().Values();
        std::vector<std::wstring> names;
        for (int i : values.SelectedRows()) names.push_back(values.Rows()[static_cast<size_t>(i)].name);
        return names;
    };
    const std::wstring defaultName = fw::LoadText(IDS_DEFAULT_VALUE_NAME);
    struct Case {
        std::wstring row;  // the name column of the row gone to
        std::wstring key;
        std::vector<std::wstring> selected;
    };
    const Case cases[] = {
        {L"holder", Alpha(), {L"holder"}},
        {defaultName, Alpha(), {defaultName}},
        {L"odd needle", Alpha(), {L"odd needle"}},
        // A key's own name: the key opens, and its list has no row of that name.
        {L"Needle Key", Alpha() + L"\\Needle Key", {}},
        {L"needle", Alpha(), {L"needle"}},
        // The summary row names no key: nothing moves.
        {fw::LoadText(IDS_SEARCH_SUMMARY), Alpha(), {L"needle"}},
    };
    fw::ListView results(Results());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.row));
        int row = -1;
        for (int i = 0; i < results.Count(); ++i)
            if (Cell(Results(), i, 1) == c.row) row = i;
        ASSERT_GE(row, 0);
        results.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_TRUE(frame->CommandEnabled(ID_RESULTS_GO_TO));
        Command(ID_RESULTS_GO_TO);
        EXPECT_EQ(treePath(), c.key);
        EXPECT_EQ(doc->CurrentAddress(), c.key);
        EXPECT_EQ(listSelection(), c.selected);
    }
    // A hit whose key is gone selects nothing, not a row of the same name in the key shown.
    int keyRow = -1, holderRow = -1;
    for (int i = 0; i < results.Count(); ++i) {
        if (Cell(Results(), i, 1) == L"needle" && Cell(Results(), i, 2) == below) keyRow = i;
        if (Cell(Results(), i, 1) == L"holder") holderRow = i;
    }
    ASSERT_GE(keyRow, 0);
    ASSERT_GE(holderRow, 0);
    results.SetItemState(-1, 0, LVIS_SELECTED);
    results.SetItemState(holderRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Command(ID_RESULTS_GO_TO);
    ASSERT_EQ(doc->CurrentAddress(), Alpha());
    ASSERT_EQ(::RegDeleteKeyW(HKEY_CURRENT_USER, (tree.Subkey() + L"\\Alpha\\Needle Key").c_str()), ERROR_SUCCESS);
    results.SetItemState(-1, 0, LVIS_SELECTED);
    results.SetItemState(keyRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Command(ID_RESULTS_GO_TO);
    EXPECT_EQ(doc->CurrentAddress(), Alpha());
    EXPECT_EQ(listSelection(), std::vector<std::wstring>{L"holder"});
    results.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_FALSE(frame->CommandEnabled(ID_RESULTS_GO_TO));
}

}  // namespace
