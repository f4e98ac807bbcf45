// The value list in a right-hand pane of its own, over real scratch keys.
#include "panes/value_list.h"

#include <gtest/gtest.h>

#include <functional>

#include "panes/panes.h"
#include "framework/app.h"
#include "pane_host.h"
#include "registry/export_import.h"
#include "registry/reg_api.h"
#include "fake_network.h"
#include "test_support.h"

namespace {

// Each test gets a 900 by 500 host window holding a document and a right pane, plus a fresh
// scratch key. The tests below reach that key's values through HKEY_CURRENT_USER and
// keys.Subkey().
class ValueListTest : public ::testing::Test {
protected:
    // Stops the test at once if the host window could not be created, since every helper below
    // talks to its windows.
    void SetUp() override { ASSERT_TRUE(ui.created); }
    void Open(const std::wstring& path) {
        // Changing the address is followed by the address hint, so the pane's list reloads before
        // the caller reads any rows.
        doc->OpenAddress(path);
        doc->UpdateAllViews(nullptr, document::kHintAddress);
    }
    panes::CRegList& List() { return pane->Values(); }
    // Reads the text the list-view control shows, not the row model, so it checks what a person
    // would see.
    std::wstring Text(int row, int column) { return test::ListText(List().Hwnd(), row, column); }
    // Does a linear, exact-match search of the row model. It returns -1 when no row has the name,
    // and tests use that with EXPECT_LT(..., 0) to show a row is gone.
    int Row(const std::wstring& name) {
        for (size_t i = 0; i < List().Rows().size(); ++i)
            if (List().Rows()[i].name == name) return static_cast<int>(i);
        return -1;
    }
    void Select(int row) {
        // Index -1 clears the selection on every item first. Passing row -1 leaves nothing
        // selected, as the tests do before new key and paste.
        ListView_SetItemState(List().Hwnd(), -1, 0, LVIS_SELECTED);
        if (row >= 0) ListView_SetItemState(List().Hwnd(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Ends the list's label editor as a person would (see test::EndLabelEdit), starting it on
    // `row` first unless one is open already.
    ::testing::AssertionResult EndEdit(int row, const wchar_t* text) {
        // A zero result means no label editor is open. After ID_EDIT_NEW_KEY one is usually open
        // on the fresh row already, so it is not restarted.
        if (!::SendMessageW(List().Hwnd(), LVM_GETEDITCONTROL, 0, 0)) {
            ::SetFocus(List().Hwnd());
            ::SendMessageW(List().Hwnd(), LVM_EDITLABELW, row, 0);
        }
        // A null text cancels the edit (see the new key test), and the helper's assertion result
        // is passed straight back.
        return test::EndLabelEdit(List().Hwnd(), text);
    }

    test::PaneHost<panes::CRightView> ui{900, 500};
    // These bind to the host's owned document and pane. That works because ui is declared, and so
    // built, before them.
    std::unique_ptr<document::CTarvexDoc>& doc = ui.doc;
    std::unique_ptr<panes::CRightView>& pane = ui.pane;
    test::ScratchKey keys{L"list"};
};

TEST_F(ValueListTest, RowsOfAKeyWithoutValues) {
    // The child key gives the list one key row besides the parent link and the default value,
    // three rows in all.
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"child"));
    Open(keys.Path());
    ASSERT_EQ(::SendMessageW(List().Hwnd(), LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Text(0, 0), L"../");
    EXPECT_EQ(Text(0, 1), fw::LoadText(IDS_PARENT_KEY));
    EXPECT_EQ(Text(1, 0), fw::LoadText(IDS_DEFAULT_VALUE_NAME));
    EXPECT_EQ(Text(1, 1), L"REG_SZ");
    EXPECT_EQ(Text(1, 5), fw::LoadText(IDS_VALUE_NOT_SET));
    EXPECT_EQ(Text(2, 0), L"child");
    EXPECT_EQ(Text(2, 1), fw::LoadText(IDS_KEY_WORD));
    EXPECT_EQ(Text(2, 4), L"rwe");

    // Without keys: only the unset default value.
    doc->CurrentSettings().showKeys = 0;
    // The setting is applied by calling Refresh directly, with no hint broadcast.
    List().Refresh();
    // The parent link goes away with the key rows: the three rows above drop to this one.
    EXPECT_EQ(List().Rows().size(), 1u);
    // A key that cannot be opened: one error row.
    Open(keys.Path() + L"\\missing");
    ASSERT_EQ(List().Rows().size(), 1u);
    EXPECT_EQ(List().Rows()[0].image, reg::kImageError);
    // An unopenable key shows the system's text for ERROR_FILE_NOT_FOUND in the name column.
    EXPECT_EQ(Text(0, 0), fw::SystemMessage(ERROR_FILE_NOT_FOUND));
    // The machine level lists its roots.
    Open(doc->ComputerName());
    EXPECT_GE(Row(L"HKEY_LOCAL_MACHINE"), 0);
}

TEST_F(ValueListTest, CustomTypesKeepTheirTypeWhenOpened) {
    // Types outside the standard ones: 0x20000 shows in decimal as 131072 in the type column
    // below.
    test::SetValue(keys.Handle(), L"", L"odd", 0x20000, {1, 2});
    test::SetValue(keys.Handle(), L"", L"small", 0x1234, {1, 2});
    Open(keys.Path());
    int odd = Row(L"odd");
    ASSERT_GE(odd, 0);
    EXPECT_EQ(Text(odd, 1), L"CUSTOM TYPE - 131072");
    EXPECT_EQ(List().Rows()[static_cast<size_t>(odd)].image, reg::kImageCustomType);
    Select(Row(L"small"));
    List().OnCommand(ID_EDIT_OPEN);
    EXPECT_EQ(doc->Page().kind, document::kPageEdit);
    EXPECT_EQ(doc->Page().number, 0x1234u);  // the type, not the image 11
    // Opening the value moved the document to the edit page, so the key is opened again before the
    // next selection.
    Open(keys.Path());
    Select(Row(L"odd"));
    List().OnCommand(ID_EDIT_OPEN);
    EXPECT_EQ(doc->Page().valueName, L"odd");
    EXPECT_EQ(doc->Page().number, 0xFFFFu);  // too wide for the address: the editor reads it
    // The unset default value opens the new-value editor for text.
    Open(keys.Path());
    Select(Row(fw::LoadText(IDS_DEFAULT_VALUE_NAME)));
    List().OnCommand(ID_EDIT_OPEN);
    EXPECT_EQ(doc->Page().kind, document::kPageNewValue);
    // 1 is REG_SZ, the text type the new-value editor starts with.
    EXPECT_EQ(doc->Page().number, 1u);
}

TEST_F(ValueListTest, ColumnsHideAndShow) {
    Open(keys.Path());
    // Six columns are shown by default. Toggling the type column off stores -1 in the settings and
    // leaves five.
    EXPECT_EQ(List().ColumnCount(), 6);
    List().OnCommand(ID_COLUMNS_TYPE);
    EXPECT_EQ(doc->CurrentSettings().columns.type, -1);
    EXPECT_EQ(List().ColumnCount(), 5);
    List().OnCommand(ID_COLUMNS_TYPE);
    ASSERT_EQ(List().ColumnCount(), 6);
    // Shown again, the type column returns to index 1 with a width of 65 pixels.
    EXPECT_EQ(List().Columns()[1].column, reg::ValueColumn::Type);
    EXPECT_EQ(::SendMessageW(List().Hwnd(), LVM_GETCOLUMNWIDTH, 1, 0), 65);
    List().OnCommand(ID_COLUMNS_OWNER);
    EXPECT_EQ(List().ColumnCount(), 7);
    EXPECT_EQ(doc->CurrentSettings().columns.owner, 5);
    bool enabled = false, checked = false;
    // CommandState reports whether the list handles the id, filling the enabled and checked flags
    // used for menu state.
    ASSERT_TRUE(List().CommandState(ID_COLUMNS_OWNER, enabled, checked));
    EXPECT_TRUE(checked);
}

TEST_F(ValueListTest, NewKeyRenameAndDeleteAreJournaled) {
    test::SetDword(keys.Handle(), L"", L"a", 1);
    test::SetDword(keys.Handle(), L"", L"b", 1);
    Open(keys.Path());
    Select(-1);
    List().OnCommand(ID_EDIT_NEW_KEY);
    // New keys get numbered default names: the first is N#1 and the next N#2.
    int fresh = Row(L"New Key N#1");
    ASSERT_GE(fresh, 0);
    ASSERT_TRUE(EndEdit(fresh, nullptr));  // a cancelled edit keeps the default name
    ASSERT_TRUE(test::KeyExists(keys.Handle(), L"New Key N#1"));
    Select(-1);
    List().OnCommand(ID_EDIT_NEW_KEY);
    EXPECT_GE(Row(L"New Key N#2"), 0);
    ASSERT_TRUE(EndEdit(Row(L"New Key N#2"), L"Named"));
    ASSERT_TRUE(test::KeyExists(keys.Handle(), L"Named"));
    // Two creates give two actions: naming a key while it is being created adds no rename action
    // of its own.
    ASSERT_EQ(doc->Journal().Actions().size(), 2u);

    // Renaming onto another row's name is refused with a warning.
    std::wstring warned;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            warned = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        // "B" clashes with the existing "b", so the name check ignores case, as registry names do.
        ASSERT_TRUE(EndEdit(Row(L"a"), L"B"));
    }
    EXPECT_EQ(warned, fw::LoadText(IDS_NAME_TAKEN));
    // After the refusal the row still has its old name "a", and a free name goes through.
    ASSERT_TRUE(EndEdit(Row(L"a"), L"c"));
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey(), L"c"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey(), L"a"));

    Select(Row(L"c"));
    List().OnCommand(ID_EDIT_DELETE);
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey(), L"c"));
    EXPECT_LT(Row(L"c"), 0);
    Select(Row(L"Named"));
    List().OnCommand(ID_EDIT_DELETE);
    EXPECT_FALSE(test::KeyExists(keys.Handle(), L"Named"));
    EXPECT_LT(Row(L"Named"), 0);
    EXPECT_EQ(doc->Journal().Actions().size(), 5u);  // 2 creates, rename, 2 deletes
    // Undo puts them back, and the list follows the hints.
    {
        // Each undo asks for confirmation, and the watcher presses OK on it. The two newest
        // actions are the key delete and then the value delete, undone in that order.
        test::ModalWatcher yes([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return false;
        });
        EXPECT_TRUE(doc->UndoNewest());
        EXPECT_TRUE(doc->UndoNewest());
    }
    EXPECT_GE(Row(L"Named"), 0);
    EXPECT_GE(Row(L"c"), 0);
}

TEST_F(ValueListTest, CopyCutAndPasteThroughTheCommands) {
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"from\\sub"));
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"to"));
    test::SetDword(keys.Handle(), L"from", L"three", 3);
    Open(keys.Path() + L"\\from");
    Select(Row(L"three"));
    ASSERT_TRUE(List().OnCommand(ID_EDIT_COPY));
    Select(Row(L"sub"));
    ASSERT_TRUE(List().OnCommand(ID_EDIT_CUT));
    // A cut row stays in the list, marked, until it is pasted elsewhere.
    EXPECT_TRUE(List().Rows()[static_cast<size_t>(Row(L"sub"))].cut);
    Open(keys.Path() + L"\\to");
    Select(-1);
    // With nothing selected, the paste goes into the shown key, and the cut turns it into a move.
    ASSERT_TRUE(List().OnCommand(ID_EDIT_PASTE));
    EXPECT_GE(Row(L"sub"), 0);  // the list follows the paste's hints
    ASSERT_TRUE(test::KeyExists(keys.Handle(), L"to\\sub"));
    EXPECT_FALSE(test::KeyExists(keys.Handle(), L"from\\sub"));
    // The copied value went before the cut replaced the clipboard; copy it again and paste.
    Open(keys.Path() + L"\\from");
    Select(Row(L"three"));
    List().OnCommand(ID_EDIT_COPY);
    Open(keys.Path() + L"\\to");
    Select(-1);
    List().OnCommand(ID_EDIT_PASTE);
    EXPECT_GE(Row(L"three"), 0);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\from", L"three"));  // a copy
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\to", L"three"));
}

TEST_F(ValueListTest, AFailedOrRefusedItemLeavesNoRow) {
    // A value paste whose value went missing after the copy: an error, and no blank row.
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"to"));
    // Writing the value creates the "from" key as well.
    test::SetDword(keys.Handle(), L"from", L"three", 3);
    Open(keys.Path() + L"\\from");
    Select(Row(L"three"));
    ASSERT_TRUE(List().OnCommand(ID_EDIT_COPY));
    ::RegDeleteKeyValueW(keys.Handle(), L"from", L"three");
    Open(keys.Path() + L"\\to");
    // The row count is taken before the paste, so both the row model and the control can be
    // checked against it.
    const size_t rows = List().Rows().size();
    Select(-1);
    {
        test::ModalWatcher error([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        List().OnCommand(ID_EDIT_PASTE);
        // Done confirms the error dialog really appeared.
        EXPECT_TRUE(error.Done());
    }
    EXPECT_EQ(List().Rows().size(), rows);
    EXPECT_EQ(::SendMessageW(List().Hwnd(), LVM_GETITEMCOUNT, 0, 0), static_cast<LRESULT>(rows));

    // A new key typed as "a\b" is refused: no key, no row, nothing recorded.
    List().OnCommand(ID_EDIT_NEW_KEY);
    {
        test::ModalWatcher error([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        ASSERT_TRUE(EndEdit(Row(L"New Key N#1"), L"a\\b"));
        EXPECT_TRUE(error.Done());
    }
    EXPECT_FALSE(test::KeyExists(keys.Handle(), L"to\\a"));
    EXPECT_EQ(List().Rows().size(), rows);
    // Neither the failed paste nor the refused key left a journal action.
    EXPECT_TRUE(doc->Journal().Actions().empty());
}

TEST_F(ValueListTest, RowColoursAlternateInReportViewOnly) {
    test::SetDword(keys.Handle(), L"", L"a", 1);
    doc->CurrentSettings().rowColors = 1;
    Open(keys.Path());
    // Builds a custom-draw notification for the list and sends it through OnNotify. It returns the
    // list's answer and stores the background colour the list chose.
    auto draw = [&](DWORD stage, DWORD_PTR row, COLORREF& background) {
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.hdr.hwndFrom = List().Hwnd();
        cd.nmcd.hdr.code = NM_CUSTOMDRAW;
        cd.nmcd.dwDrawStage = stage;
        cd.nmcd.dwItemSpec = row;
        LRESULT result = 0;
        List().OnNotify(&cd.nmcd.hdr, result);
        background = cd.clrTextBk;
        return result;
    };
    COLORREF bg = 0;
    // Row colours need item-level notifications, so prepaint asks for them.
    EXPECT_EQ(draw(CDDS_PREPAINT, 0, bg), CDRF_NOTIFYITEMDRAW);
    draw(CDDS_ITEMPREPAINT, 0, bg);
    // Rows 0 and 1 take the first and second configured backgrounds.
    EXPECT_EQ(bg, doc->CurrentSettings().itemBackground[0]);
    draw(CDDS_ITEMPREPAINT, 1, bg);
    EXPECT_EQ(bg, doc->CurrentSettings().itemBackground[1]);
    List().OnCommand(ID_VIEW_LIST);
    // In list view the prepaint stage does default drawing, so rows are not coloured.
    EXPECT_EQ(draw(CDDS_PREPAINT, 0, bg), CDRF_DODEFAULT);
}

}  // namespace

namespace {

// The unload hook is a plain function with no context, so it finds the list through this pointer.
const panes::CRegList* g_holder = nullptr;
// The system refuses to unload a hive while a handle inside it is open; Wine does not check.
LONG WINAPI UnloadUnlessHeld(HKEY root, LPCWSTR name) {
    // A non-null held key means the list still has a handle open inside the hive. The unload is
    // refused then, as the system does.
    if (g_holder && g_holder->HeldKey()) return ERROR_ACCESS_DENIED;
    return ::RegUnLoadKeyW(root, name);
}

TEST_F(ValueListTest, UnloadingTheShownHiveClosesTheListsKey) {
    test::TempFolder files;
    test::SetText(keys.Handle(), L"", L"inside", L"x");
    // The scratch key is exported to a hive file, which is then loaded under HKEY_USERS with the
    // document's address there.
    ASSERT_EQ(reg::ExportHiveFile(keys.Path(), files / L"list.hiv"), 0u);
    doc->OpenAddress(L"HKEY_USERS");
    ASSERT_EQ(doc->LoadHive(files / L"list.hiv", L"TarvexListHive"), 0u);
    Open(L"HKEY_USERS\\TarvexListHive");
    ASSERT_NE(List().HeldKey(), nullptr);
    ASSERT_GE(Row(L"inside"), 0);
    g_holder = &List();
    // Only the unload call is replaced, and only inside the braces that follow.
    reg::Api api;
    api.UnLoadKey = UnloadUnlessHeld;
    {
        reg::ScopedApi seam(api);
        // A zero result means the unload succeeded, which the hook allows only after the list has
        // let go of its key.
        EXPECT_EQ(doc->UnloadHive(), 0u);
    }
    // Cleared so the pointer does not outlive the fixture that owns the list.
    g_holder = nullptr;
    EXPECT_FALSE(test::KeyExists(HKEY_USERS, L"TarvexListHive"));
}

}  // namespace

namespace {

// A window that counts the dropped keys it is asked to take, with a child to be under the pointer.
struct DropHolder {
    // The counter is shared by every holder and is reset before each drag case.
    static inline int drops = 0;
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == panes::kMessageDropKey) ++drops;
        return ::DefWindowProcW(w, m, wp, lp);
    }
    DropHolder(HWND parent, int x, int y) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = L"TestDropHolder";
        ::RegisterClassW(&wc);
        // A holder with a parent is a child of that window; without one it is a top-level popup.
        DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
        // The edit child fills the 100 by 100 client area, so a drop lands on the child rather
        // than on the holder.
        holder = ::CreateWindowExW(0, L"TestDropHolder", L"", style, x, y, 100, 100, parent, nullptr, nullptr, nullptr);
        ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, holder, nullptr, nullptr, nullptr);
        ::SetWindowPos(holder, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ~DropHolder() { ::DestroyWindow(holder); }
    POINT Centre() const {
        // The middle of the 100 by 100 client area, in screen coordinates.
        POINT p{50, 50};
        ::ClientToScreen(holder, &p);
        return p;
    }
    HWND holder = nullptr;
};

}  // namespace

TEST_F(ValueListTest, AKeyDragEndsOnEscapeOrCaptureLossAndDropsOnlyInThisWindow) {
    ASSERT_TRUE(test::CreateKey(keys.Handle(), L"dragged"));
    ::ShowWindow(ui.host, SW_SHOWNA);
    Open(keys.Path());
    DropHolder own(pane->Hwnd(), 300, 100);
    DropHolder foreign(nullptr, 1000, 100);
    // Sends the begin-drag notification for the "dragged" row. It reports whether the pane took
    // the mouse capture, which marks a drag as under way.
    auto startDrag = [&] {
        NMLISTVIEW begin{};
        begin.hdr.hwndFrom = List().Hwnd();
        begin.hdr.code = LVN_BEGINDRAG;
        begin.iItem = Row(L"dragged");
        LRESULT result = 0;
        List().OnNotify(&begin.hdr, result);
        return ::GetCapture() == pane->Hwnd();
    };
    struct Case {
        const char* name;
        std::function<void()> between;  // what happens between the drag start and the release
        POINT at;
        int drops;
    };
    // Only a release over a window inside this pane delivers a drop. Escape, a lost capture and a
    // foreign top-level window each end the drag with none.
    const Case cases[] = {
        {"dropped on a child of this window", [] {}, own.Centre(), 1},
        {"escape", [&] { ::SendMessageW(List().Hwnd(), WM_KEYDOWN, VK_ESCAPE, 0); }, own.Centre(), 0},
        {"capture lost", [] { ::ReleaseCapture(); }, own.Centre(), 0},
        {"dropped on another top-level window", [] {}, foreign.Centre(), 0},
    };
    for (const Case& c : cases) {
        DropHolder::drops = 0;
        ASSERT_TRUE(startDrag()) << c.name;
        c.between();
        List().OnMouse(WM_LBUTTONUP, c.at);
        EXPECT_EQ(DropHolder::drops, c.drops) << c.name;
        // Every case ends with no window holding the capture.
        EXPECT_EQ(::GetCapture(), nullptr) << c.name;
    }
}

TEST_F(ValueListTest, KeyHintsTouchOnlyTheRowsOfTheKeyTheyName) {
    for (const wchar_t* sub : {L"a\\x", L"b\\x"}) ASSERT_TRUE(test::CreateKey(keys.Handle(), sub));
    const std::wstring a = keys.Path() + L"\\a", b = keys.Path() + L"\\b";
    Open(a);
    // Another key's subkey of the same name is renamed, or a subkey added to another key.
    fw::ChangeNotice renamedThere{b + L"\\x", b + L"\\y", L""};
    doc->UpdateAllViews(nullptr, document::kHintKeyRenamed, &renamedThere);
    fw::ChangeNotice addedThere{b, L"z", L""};
    doc->UpdateAllViews(nullptr, document::kHintKeyAdded, &addedThere);
    EXPECT_GE(Row(L"x"), 0);
    EXPECT_LT(Row(L"y"), 0);
    EXPECT_LT(Row(L"z"), 0);
    // The same hints for this key change its rows.
    fw::ChangeNotice renamedHere{a + L"\\x", a + L"\\y", L""};
    doc->UpdateAllViews(nullptr, document::kHintKeyRenamed, &renamedHere);
    fw::ChangeNotice addedHere{a, L"z", L""};
    doc->UpdateAllViews(nullptr, document::kHintKeyAdded, &addedHere);
    EXPECT_LT(Row(L"x"), 0);
    EXPECT_GE(Row(L"y"), 0);
    EXPECT_GE(Row(L"z"), 0);
}

TEST_F(ValueListTest, NewKeyModeEndsWhenTheEditedRowIsGone) {
    Open(keys.Path());
    Select(-1);
    List().OnCommand(ID_EDIT_NEW_KEY);
    // The edit ends on a row that a refresh took away.
    NMLVDISPINFOW end{};
    end.hdr.hwndFrom = List().Hwnd();
    end.hdr.code = LVN_ENDLABELEDITW;
    // The index lies five past the last row, standing for a row a refresh has removed.
    end.item.iItem = static_cast<int>(List().Rows().size()) + 5;
    LRESULT result = 0;
    List().OnNotify(&end.hdr, result);
    // The ".." row cannot be renamed, as before the new key.
    NMLVDISPINFOW begin{};
    begin.hdr.hwndFrom = List().Hwnd();
    begin.hdr.code = LVN_BEGINLABELEDITW;
    begin.item.iItem = Row(L"../");
    ASSERT_GE(begin.item.iItem, 0);
    // The result starts at FALSE. A list-view returns TRUE from begin-label-edit to block the
    // edit, so TRUE means the rename is refused.
    result = FALSE;
    List().OnNotify(&begin.hdr, result);
    EXPECT_EQ(result, TRUE);
}

TEST_F(ValueListTest, ARemoteMachinesRootRowKeepsTheMachinePrefix) {
    // The fake network replaces the registry calls for the remote machine for this whole test.
    reg::ScopedApi seam(test::FakeNetwork::Api());
    Open(L"\\\\SERVER");
    int row = Row(L"HKEY_CURRENT_USER");
    ASSERT_GE(row, 0);
    Select(row);
    List().OnCommand(ID_EDIT_OPEN);
    EXPECT_EQ(doc->CurrentAddress(), L"\\\\SERVER\\HKEY_CURRENT_USER");
}

TEST_F(ValueListTest, TipTimings) {
    HWND tips = reinterpret_cast<HWND>(::SendMessageW(List().Hwnd(), LVM_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    // Delays are in milliseconds: 300 before a tip shows, 300 between tips, and 25000, so 25
    // seconds, before one hides.
    EXPECT_EQ(::SendMessageW(tips, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 300);
    EXPECT_EQ(::SendMessageW(tips, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 300);
    EXPECT_EQ(::SendMessageW(tips, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 25000);
    EXPECT_EQ(::SendMessageW(tips, TTM_GETMAXTIPWIDTH, 0, 0), 300);
    RECT margins{};
    ::SendMessageW(tips, TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
    EXPECT_EQ(margins.left, 5);
    EXPECT_EQ(margins.top, 3);
    EXPECT_EQ(margins.right, 5);
    EXPECT_EQ(margins.bottom, 5);
    // The list's hover time is 2000 milliseconds.
    EXPECT_EQ(::SendMessageW(List().Hwnd(), LVM_GETHOVERTIME, 0, 0), 2000);
}

TEST_F(ValueListTest, DeleteAndBackspaceKeys) {
    // Writing the value creates the "sub" key too.
    test::SetDword(keys.Handle(), L"sub", L"v", 1);
    const std::wstring sub = keys.Path() + L"\\sub";
    Open(sub);
    Select(Row(L"v"));
    ::SendMessageW(List().Hwnd(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, keys.Subkey() + L"\\sub", L"v"));
    EXPECT_LT(Row(L"v"), 0);
    // The delete key records one journal action, the same as the delete command.
    EXPECT_EQ(doc->Journal().Actions().size(), 1u);
    ::SendMessageW(List().Hwnd(), WM_KEYDOWN, VK_BACK, 0);
    // Backspace moves up to the parent key.
    EXPECT_EQ(doc->CurrentAddress(), keys.Path());
    // Above the machine's roots there is nothing to go to.
    Open(doc->ComputerName());
    ::SendMessageW(List().Hwnd(), WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(doc->CurrentAddress(), doc->ComputerName());
}
