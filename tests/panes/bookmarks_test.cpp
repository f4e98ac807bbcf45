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
