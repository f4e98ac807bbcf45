// The bookmarks pane over a scratch document: bookmarks filed into folders by their paths,
// renamed, deleted, moved and followed, and descriptions that survive the end of the program.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_frame.h"
#include "framework/app.h"
#include "ids.h"
#include "main_window_host.h"
#include "pane_host.h"
#include "panes/bookmarks.h"
#include "test_support.h"

namespace {

using panes::CBookOutput;

class BookmarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.created);
        host.doc->UpdateAllViews(nullptr, document::kHintFirstUpdate);
        tree().beep = [this] { ++beeps; };
    }
    CBookOutput& tree() { return host.pane->Bookmarks(); }
    std::vector<journal::CLogBookmark>& records() { return host.doc->Journal().Lists().bookmarks; }
    void Add(const std::wstring& key) { panes::AddBookmark(*host.doc, key, nullptr); }
    // The item at a path of labels below the root, or null.
    HTREEITEM At(const std::wstring& path) {
        HTREEITEM item = tree().Root();
        for (const std::wstring& name : panes::TreePathNames(path)) {
            item = tree().ChildNamed(item, name);
            if (!item) return nullptr;
        }
        return item;
    }
    std::vector<std::wstring> TreePaths() {
        std::vector<std::wstring> paths;
        for (const auto& r : records()) paths.push_back(r.treePath);
        return paths;
    }

    test::PaneHost<panes::CBookmarksPane> host{600, 300};
    int beeps = 0;
};

TEST_F(BookmarksTest, AKeyIsFiledUnderAFolderForEachPartOfItsPath) {
    Add(L"HKEY_CURRENT_USER\\Software\\Tarvex\\Run");
    EXPECT_EQ(tree().Label(tree().Root()), host.doc->UserName());
    HTREEITEM run = At(L"HKEY_CURRENT_USER\\Software\\Tarvex\\Run");
    ASSERT_TRUE(run);
    EXPECT_EQ(tree().ItemNumber(run), 0);
    for (const wchar_t* folder : {L"HKEY_CURRENT_USER", L"HKEY_CURRENT_USER\\Software", L"HKEY_CURRENT_USER\\Software\\Tarvex"})
        EXPECT_EQ(tree().ItemNumber(At(folder)), CBookOutput::kNoRecord);
    EXPECT_EQ(records()[0].description, fw::LoadText(IDS_BOOKMARK));

    // The same key twice: two items, each deletable on its own.
    Add(L"HKEY_CURRENT_USER\\Software\\Tarvex\\Run");
    HTREEITEM tarvex = At(L"HKEY_CURRENT_USER\\Software\\Tarvex");
    HTREEITEM first = tree().Tree().Child(tarvex);
    HTREEITEM second = tree().Tree().Next(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(tree().ItemNumber(first), 0);
    EXPECT_EQ(tree().ItemNumber(second), 1);
    records()[1].description = L"second";
    tree().Delete(first);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].description, L"second");
    EXPECT_EQ(tree().ItemNumber(tree().Tree().Child(tarvex)), 0);

    // Filled anew from the records, the tree is the same.
    tree().Fill();
    EXPECT_EQ(tree().ItemNumber(At(L"HKEY_CURRENT_USER\\Software\\Tarvex\\Run")), 0);
}

TEST_F(BookmarksTest, RenamingAFolderChangesOnlyTheBookmarksBelowIt) {
    for (const wchar_t* key : {L"HKEY_CURRENT_USER\\Software\\A", L"HKEY_CURRENT_USER\\Software\\B",
                               L"HKEY_LOCAL_MACHINE\\Software\\C", L"HKEY_CURRENT_USER\\Other\\Software"})
        Add(key);
    ASSERT_TRUE(tree().Rename(At(L"HKEY_CURRENT_USER\\Software"), L"Programs"));
    EXPECT_EQ(TreePaths(), (std::vector<std::wstring>{L"HKEY_CURRENT_USER\\Programs\\A", L"HKEY_CURRENT_USER\\Programs\\B",
                                                      L"HKEY_LOCAL_MACHINE\\Software\\C",
                                                      L"HKEY_CURRENT_USER\\Other\\Software"}));
    EXPECT_EQ(records()[0].keyPath, L"HKEY_CURRENT_USER\\Software\\A");
    EXPECT_TRUE(At(L"HKEY_CURRENT_USER\\Programs\\B"));

    // A label another child has (in any case) is refused with a message.
    std::wstring text;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            text = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_FALSE(tree().Rename(At(L"HKEY_CURRENT_USER\\Programs\\B"), L"a"));
    }
    EXPECT_EQ(text, fw::LoadText(IDS_NAME_TAKEN));
    EXPECT_EQ(records()[1].treePath, L"HKEY_CURRENT_USER\\Programs\\B");
}

TEST_F(BookmarksTest, DeletingTheMiddleOfThreeRenumbersTheLast) {
    for (const wchar_t* key : {L"HKEY_CURRENT_USER\\Control Panel", L"HKEY_CURRENT_USER\\Environment",
                               L"HKEY_CURRENT_USER\\Software"})
        Add(key);
    tree().Delete(At(L"HKEY_CURRENT_USER\\Environment"));
    ASSERT_EQ(records().size(), 2u);
    HTREEITEM last = At(L"HKEY_CURRENT_USER\\Software");
    EXPECT_EQ(tree().ItemNumber(last), 1);
    EXPECT_EQ(tree().ItemNumber(At(L"HKEY_CURRENT_USER\\Control Panel")), 0);
    tree().GoTo(last);
    EXPECT_EQ(host.doc->CurrentAddress(), L"HKEY_CURRENT_USER\\Software");

    // A folder goes with every bookmark below it.
    tree().Delete(At(L"HKEY_CURRENT_USER"));
    EXPECT_TRUE(records().empty());
    EXPECT_FALSE(tree().Tree().Child(tree().Root()));
}

TEST_F(BookmarksTest, RefusedDropsBeepAndChangeNothing) {
    Add(L"HKEY_CURRENT_USER\\Software\\A\\B");
    Add(L"HKEY_LOCAL_MACHINE\\X");
    const std::vector<std::wstring> before = TreePaths();
    // Onto its own folder, onto itself, a folder onto its own subfolder, the root anywhere.
    EXPECT_FALSE(tree().Drop(At(L"HKEY_CURRENT_USER\\Software\\A\\B"), At(L"HKEY_CURRENT_USER\\Software\\A")));
    EXPECT_FALSE(tree().Drop(At(L"HKEY_LOCAL_MACHINE\\X"), At(L"HKEY_LOCAL_MACHINE\\X")));
    EXPECT_FALSE(tree().Drop(At(L"HKEY_CURRENT_USER\\Software"), At(L"HKEY_CURRENT_USER\\Software\\A")));
    EXPECT_FALSE(tree().Drop(tree().Root(), At(L"HKEY_LOCAL_MACHINE")));
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(TreePaths(), before);
    EXPECT_TRUE(At(L"HKEY_CURRENT_USER\\Software\\A\\B"));

    // A folder dropped elsewhere takes its bookmarks along, items and paths.
    ASSERT_TRUE(tree().Drop(At(L"HKEY_CURRENT_USER\\Software\\A"), At(L"HKEY_LOCAL_MACHINE")));
    EXPECT_EQ(TreePaths(), (std::vector<std::wstring>{L"HKEY_LOCAL_MACHINE\\A\\B", L"HKEY_LOCAL_MACHINE\\X"}));
    EXPECT_EQ(tree().ItemNumber(At(L"HKEY_LOCAL_MACHINE\\A\\B")), 0);
    EXPECT_FALSE(At(L"HKEY_CURRENT_USER\\Software\\A"));
    EXPECT_EQ(beeps, 4);
}

// A bookmark that is also a folder: deleting it takes its own record only, and the item stays
// as the folder of the bookmarks below it; deleting that folder then takes them.
TEST_F(BookmarksTest, DeletingABookmarkThatIsAFolderKeepsTheBookmarksBelowIt) {
    Add(L"HKEY_CURRENT_USER\\Software\\Wine");
    Add(L"HKEY_CURRENT_USER\\Software");
    HTREEITEM software = At(L"HKEY_CURRENT_USER\\Software");
    ASSERT_EQ(tree().ItemNumber(software), 1);
    tree().Delete(software);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].keyPath, L"HKEY_CURRENT_USER\\Software\\Wine");
    EXPECT_EQ(At(L"HKEY_CURRENT_USER\\Software"), software);
    EXPECT_EQ(tree().ItemNumber(software), CBookOutput::kNoRecord);
    EXPECT_EQ(tree().Tree().ItemImage(software), CBookOutput::kPictureFolder);
    EXPECT_EQ(tree().ItemNumber(At(L"HKEY_CURRENT_USER\\Software\\Wine")), 0);
    tree().Delete(software);
    EXPECT_TRUE(records().empty());
    EXPECT_FALSE(At(L"HKEY_CURRENT_USER\\Software"));
}

// Labels that rename nothing: a backslash is refused with a message; the label the item
// already has (which a bookmark of the same place shares) passes without one.
TEST_F(BookmarksTest, RenamesThatChangeNothing) {
    Add(L"HKEY_CURRENT_USER\\Run");
    Add(L"HKEY_CURRENT_USER\\Run");
    const std::vector<std::wstring> before = TreePaths();
    HTREEITEM first = At(L"HKEY_CURRENT_USER\\Run");
    std::vector<std::wstring> texts;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            texts.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return false;
        });
        EXPECT_FALSE(tree().Rename(first, L"Run"));
        EXPECT_FALSE(tree().Rename(first, L"A\\B"));
    }
    EXPECT_EQ(texts, std::vector<std::wstring>{fw::LoadText(IDS_BOOKMARK_NO_BACKSLASH)});
    EXPECT_EQ(tree().Label(first), L"Run");
    EXPECT_EQ(TreePaths(), before);
}

// Typing goes to the bookmark the editor shows, even after a drag made another item the
// current one and after an earlier record went.
TEST_F(BookmarksTest, TypingGoesToTheBookmarkShown) {
    Add(L"HKEY_CURRENT_USER\\A");
    Add(L"HKEY_CURRENT_USER\\B");
    Add(L"HKEY_CURRENT_USER\\C");
    HTREEITEM b = At(L"HKEY_CURRENT_USER\\B");
    tree().Tree().Select(b);
    // A drag of C starts and is let go outside the tree.
    NMTREEVIEWW drag{};
    drag.hdr.hwndFrom = tree().Hwnd();
    drag.hdr.idFrom = IDC_BOOKMARK_TREE;
    drag.hdr.code = TVN_BEGINDRAGW;
    drag.itemNew.hItem = At(L"HKEY_CURRENT_USER\\C");
    ::SendMessageW(host.pane->Hwnd(), WM_NOTIFY, IDC_BOOKMARK_TREE, reinterpret_cast<LPARAM>(&drag));
    tree().EndDrag();
    EXPECT_EQ(tree().Current(), At(L"HKEY_CURRENT_USER\\C"));
    fw::EditBox edit = host.pane->Description().Edit();
    edit.Select(0, static_cast<DWORD>(-1));
    edit.ReplaceSelection(L"for B");
    EXPECT_EQ(records()[1].description, L"for B");
    EXPECT_EQ(records()[2].description, fw::LoadText(IDS_BOOKMARK));
    // A goes; B is record 0 now, and still takes the typing.
    tree().Delete(At(L"HKEY_CURRENT_USER\\A"));
    ASSERT_EQ(tree().Tree().Selection(), b);
    edit.Select(0, static_cast<DWORD>(-1));
    edit.ReplaceSelection(L"B again");
    EXPECT_EQ(records()[0].description, L"B again");
    EXPECT_EQ(records()[1].description, fw::LoadText(IDS_BOOKMARK));
}

class BookmarkDescriptionTest : public ::testing::Test, protected test::MainWindowHost {};

TEST_F(BookmarkDescriptionTest, ATypedDescriptionIsKeptWhenTheProgramEnds) {
    Open();
    panes::CBookmarksPane& pane = frame->Output().Bookmarks();
    panes::AddBookmark(*doc, L"HKEY_CURRENT_USER\\Software", nullptr);
    fw::TreeView tree = pane.Bookmarks().Tree();
    HTREEITEM item = tree.Child(tree.Child(tree.Root()));
    ASSERT_TRUE(item);
    tree.Select(item);
    EXPECT_EQ(pane.Description().Edit().Text(), fw::LoadText(IDS_BOOKMARK));
    // Typed over, and the program closes with the bookmark still selected.
    fw::EditBox edit = pane.Description().Edit();
    edit.Select(0, static_cast<DWORD>(-1));
    edit.ReplaceSelection(L"my run key");
    Close();

    Open();
    ASSERT_EQ(doc->Journal().Lists().bookmarks.size(), 1u);
    EXPECT_EQ(doc->Journal().Lists().bookmarks[0].description, L"my run key");
    fw::TreeView again = frame->Output().Bookmarks().Bookmarks().Tree();
    again.Select(again.Child(again.Child(again.Root())));
    EXPECT_EQ(frame->Output().Bookmarks().Description().Edit().Text(), L"my run key");
    Close();
}

}  // namespace

namespace {

TEST_F(BookmarkDescriptionTest, TheValueListBookmarksASubkeyOrTheCurrentKeyByItsParentRow) {
    Open();
    doc->OpenAddress(L"HKEY_CURRENT_USER\\Software");
    doc->UpdateAllViews(nullptr, document::kHintAddress);
    fw::ListView list(frame->Right().List());
    const auto& rows = frame->Right().Values().Rows();
    int wine = -1;
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row].name == L"Wine") wine = static_cast<int>(row);
    ASSERT_GE(wine, 0);
    ASSERT_EQ(rows[0].name, L"../");
    for (int row : {wine, 0}) {
        list.SetItemState(-1, 0, LVIS_SELECTED);
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        Command(ID_EDIT_ADD_BOOKMARK);
    }
    const auto& records = doc->Journal().Lists().bookmarks;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].keyPath, L"HKEY_CURRENT_USER\\Software\\Wine");
    EXPECT_EQ(records[1].keyPath, L"HKEY_CURRENT_USER\\Software");
    Close();
}

}  // namespace

namespace {

// Go to through the main window's own key tree: each of two bookmarks of one key selects it
// there; a bookmark of a key that was deleted gets a warning.
TEST_F(BookmarkDescriptionTest, GoToSelectsTheKeyInTheKeyTree) {
    test::ScratchKey key{L"bookmarked"};
    ASSERT_TRUE(test::CreateKey(HKEY_CURRENT_USER, key.Subkey() + L"\\gone"));
    Open();
    panes::CBookOutput& bookmarks = frame->Output().Bookmarks().Bookmarks();
    for (const std::wstring& path : {key.Path(), key.Path(), key.Path() + L"\\gone"})
        panes::AddBookmark(*doc, path, nullptr);
    ASSERT_EQ(::RegDeleteKeyW(HKEY_CURRENT_USER, (key.Subkey() + L"\\gone").c_str()), ERROR_SUCCESS);
    // Both items of the key's place, under the folders of its path.
    const std::vector<std::wstring> names = panes::TreePathNames(key.Path());
    HTREEITEM folder = bookmarks.Root();
    for (size_t n = 0; folder && n + 1 < names.size(); ++n) folder = bookmarks.ChildNamed(folder, names[n]);
    ASSERT_TRUE(folder);
    std::vector<HTREEITEM> items;
    for (HTREEITEM i = bookmarks.Tree().Child(folder); i; i = bookmarks.Tree().Next(i))
        if (bookmarks.Label(i) == names.back() && bookmarks.ItemNumber(i) != CBookOutput::kNoRecord) items.push_back(i);
    ASSERT_EQ(items.size(), 2u);
    panes::CRegTree& keys = frame->Left().Tree();
    fw::TreeView keyTree(keys.Hwnd());
    for (HTREEITEM item : items) {
        keyTree.Select(keyTree.Root());
        bookmarks.GoTo(item);
        EXPECT_EQ(keys.ItemPath(keyTree.Selection()), key.Path()) << bookmarks.ItemNumber(item);
    }
    HTREEITEM gone = nullptr;
    for (HTREEITEM i = bookmarks.Tree().Child(folder); i; i = bookmarks.Tree().Next(i))
        if (bookmarks.Tree().Child(i)) gone = bookmarks.Tree().Child(i);
    ASSERT_TRUE(gone);
    ASSERT_EQ(bookmarks.Label(gone), L"gone");
    keyTree.Select(keyTree.Root());
    std::wstring text;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            text = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        bookmarks.GoTo(gone);
    }
    EXPECT_EQ(text, fw::LoadText(IDS_BOOKMARK_NOT_FOUND));
    EXPECT_EQ(keyTree.Selection(), keyTree.Root());
    Close();
}

// With the focus in the bookmarks tree, F2 and Ctrl+Del rename and delete bookmarks; the
// value list, with a row selected, is left alone.
TEST_F(BookmarkDescriptionTest, EditKeysInTheBookmarksTreeActOnBookmarks) {
    test::ScratchKey key{L"editkeys"};
    ASSERT_TRUE(test::SetText(key.Handle(), L"", L"v", L"x"));
    Open();
    doc->OpenAddress(key.Path());
    doc->UpdateAllViews(nullptr, document::kHintAddress);
    HWND list = frame->Right().List();
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
        if (test::ListText(list, row, 0) == L"v") ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Command(ID_VIEW_BOOKMARKS);
    panes::AddBookmark(*doc, L"HKEY_CURRENT_USER\\Environment", nullptr);
    panes::CBookOutput& bookmarks = frame->Output().Bookmarks().Bookmarks();
    HTREEITEM item = bookmarks.Tree().Child(bookmarks.Tree().Child(bookmarks.Root()));
    ASSERT_TRUE(item);
    bookmarks.Tree().Select(item);
    ::SetFocus(bookmarks.Hwnd());
    ASSERT_EQ(::GetFocus(), bookmarks.Hwnd());

    Command(ID_EDIT_RENAME);
    EXPECT_TRUE(bookmarks.Tree().EditControl());
    EXPECT_EQ(::SendMessageW(list, LVM_GETEDITCONTROL, 0, 0), 0);
    bookmarks.Tree().EndEditLabel(true);
    ::SetFocus(bookmarks.Hwnd());
    Command(ID_EDIT_COPY);
    Command(ID_EDIT_DELETE);
    EXPECT_TRUE(doc->Journal().Lists().bookmarks.empty());
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, key.Subkey(), L"v"));
    Close();
}

}  // namespace
