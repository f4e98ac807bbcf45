// The key tree in a left pane of its own, over real scratch keys.
#include "panes/key_tree.h"
#include "registry/ownership.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "panes/panes.h"
#include "framework/app.h"
#include "registry/clipboard.h"
#include "registry/reg_api.h"
#include "pane_host.h"
#include "fake_network.h"
#include "test_support.h"

namespace {

// Fixture for the tree tests: `ui` hosts a left pane over its own document, and each test builds
// its keys under the scratch key `keys` and looks them up by path under keys.Path().
class KeyTreeTest : public ::testing::Test {
protected:
    // Each test drives the tree through the host's window, so a host that failed to create stops
    // the test here rather than in some later call.
    void SetUp() override { ASSERT_TRUE(ui.created); }
    panes::CRegTree& Tree() { return pane->Tree(); }
    // Reads the caret item from the tree control itself, so the checks see what the control shows;
    // null when nothing is selected.
    HTREEITEM Selected() {
        return reinterpret_cast<HTREEITEM>(::SendMessageW(Tree().Hwnd(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    }
    std::vector<std::wstring> Children(HTREEITEM item) { return test::TreeChildren(Tree(), item); }
    // Called with nested paths such as "a\\b", after which the tests expect both levels to exist.
    void Key(const std::wstring& sub) { ASSERT_TRUE(test::CreateKey(keys.Handle(), sub)); }
    // OpenAddress alone does not move the tree here; the kHintAddress broadcast that follows is
    // what the tree reacts to, so the selection checks come after both steps.
    void Go(const std::wstring& path) {
        doc->OpenAddress(path);
        doc->UpdateAllViews(nullptr, document::kHintAddress);
    }

    // `doc` and `pane` are references bound to members of `ui`, so `ui` must stay declared before
    // them for it to be built first.
    test::PaneHost<panes::CLeftView> ui{400, 600};
    std::unique_ptr<document::CTarvexDoc>& doc = ui.doc;
    std::unique_ptr<panes::CLeftView>& pane = ui.pane;
    test::ScratchKey keys{L"tree"};
};

// The local computer item carries the document's computer name and holds eight roots,
// HKEY_CLASSES_ROOT first and HKEY_PERFORMANCE_TEXT last; addresses select items in the tree, and
// a selection in the tree opens its address in the document.
TEST_F(KeyTreeTest, RootsAndFollowingTheDocument) {
    HTREEITEM local = Tree().LocalItem();
    EXPECT_EQ(Tree().ItemText(local), doc->ComputerName());
    std::vector<std::wstring> roots = Children(local);
    ASSERT_EQ(roots.size(), 8u);
    EXPECT_EQ(roots.front(), L"HKEY_CLASSES_ROOT");
    EXPECT_EQ(roots.back(), L"HKEY_PERFORMANCE_TEXT");
    Key(L"a\\b");
    Go(keys.Path() + L"\\a\\b");
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Tree().ItemPath(Selected()), keys.Path() + L"\\a\\b");
    Go(doc->ComputerName());  // the machine level
    EXPECT_EQ(Selected(), local);
    // Selecting an item opens its key.
    HTREEITEM item = Tree().FindItemByPath(keys.Path() + L"\\a", true);
    ASSERT_NE(item, nullptr);
    ::SendMessageW(Tree().Hwnd(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    // The selection is made on the control, so the new address can only come from the tree
    // handling the control's selection-changed notice.
    EXPECT_EQ(doc->CurrentAddress(), keys.Path() + L"\\a");
}

TEST_F(KeyTreeTest, ThousandsOfSubkeysReadOnceAndSorted) {
    // The keys are created from k01999 down to k00000, so a sorted child list is the tree's doing.
    // "%05d" pads to five digits so the text order matches the numbers, and "many\\k01999" (11
    // characters plus the terminator) fits the 16-character buffer.
    for (int i = 1999; i >= 0; --i) {
        wchar_t name[16];
        swprintf(name, 16, L"many\\k%05d", i);
        Key(name);
    }
    HTREEITEM many = Tree().FindItemByPath(keys.Path() + L"\\many", true);
    ASSERT_NE(many, nullptr);
    ::SendMessageW(Tree().Hwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(many));
    std::vector<std::wstring> names = Children(many);
    ASSERT_EQ(names.size(), 2000u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.front(), L"k00000");
    // "zz late" is added after the first expansion. A collapse and re-expand still show 2000
    // children, so the list is cached; only the refresh command on the item rereads the key and
    // shows 2001.
    Key(L"many\\zz late");
    ::SendMessageW(Tree().Hwnd(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(many));
    ::SendMessageW(Tree().Hwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(many));
    EXPECT_EQ(Children(many).size(), 2000u);  // read once
    // OnCommand acts on the item last given to SetCommandItem, which is why each command in these
    // tests is preceded by it.
    Tree().SetCommandItem(many);
    Tree().OnCommand(ID_VIEW_REFRESH);  // refresh reads them again
    EXPECT_EQ(Children(many).size(), 2001u);
}

// The cancelled edit still leaves its proposed key, so the second new key is numbered after it.
// The rename to "BETA" clashes with "beta" although the letters differ in case, and is refused
// with a warning.
TEST_F(KeyTreeTest, NewKeysRenameAndDelete) {
    Key(L"Alpha");
    Key(L"beta");
    HTREEITEM top = Tree().FindItemByPath(keys.Path(), true);
    ASSERT_NE(top, nullptr);
    Tree().SetCommandItem(top);
    Tree().OnCommand(ID_EDIT_NEW_KEY);
    ASSERT_TRUE(test::EndLabelEdit(Tree().Hwnd(), nullptr));  // cancelled: the proposed name is kept
    Tree().SetCommandItem(top);
    Tree().OnCommand(ID_EDIT_NEW_KEY);
    ASSERT_TRUE(test::EndLabelEdit(Tree().Hwnd(), nullptr));
    for (const wchar_t* name : {L"New Key N#1", L"New Key N#2"}) {
        ASSERT_TRUE(test::KeyExists(keys.Handle(), name)) << name;
    }
    // A sibling's name in other letters: refused with the warning; the item keeps its name.
    HTREEITEM alpha = Tree().FindItemByPath(keys.Path() + L"\\Alpha", true);
    ASSERT_NE(alpha, nullptr);
    // Filled by the watcher from the message box's text; the watcher then answers OK so that the
    // label edit can finish.
    std::wstring warned;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            warned = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        ::SetFocus(Tree().Hwnd());
        ::SendMessageW(Tree().Hwnd(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(alpha));
        ASSERT_TRUE(test::EndLabelEdit(Tree().Hwnd(), L"BETA"));
    }
    EXPECT_EQ(warned, fw::LoadText(IDS_NAME_TAKEN));
    EXPECT_EQ(Tree().ItemText(alpha), L"Alpha");
    ::SendMessageW(Tree().Hwnd(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(alpha));
    ASSERT_TRUE(test::EndLabelEdit(Tree().Hwnd(), L"Gamma"));
    EXPECT_EQ(Tree().ItemText(alpha), L"Gamma");
    ASSERT_TRUE(test::KeyExists(keys.Handle(), L"Gamma"));

    // Renaming keeps the same item handle, so `alpha` now stands for "Gamma".
    Tree().SetCommandItem(alpha);
    Tree().OnCommand(ID_EDIT_DELETE);
    EXPECT_FALSE(test::KeyExists(keys.Handle(), L"Gamma"));
    EXPECT_EQ(Tree().FindItemByPath(keys.Path() + L"\\Gamma", false), nullptr);
    // create, create, rename, delete
    ASSERT_EQ(doc->Journal().Actions().size(), 4u);
    // The refused rename left no record, so there are four. Only the kinds of the third and fourth
    // records are checked.
    EXPECT_EQ(doc->Journal().Actions()[2].kind, 1u);
    EXPECT_EQ(doc->Journal().Actions()[3].kind, 2u);
}

// A key made from the tree becomes the document's current address, and a new string value asked
// for from the tree's selection opens a page aimed at that key.
TEST_F(KeyTreeTest, ANewKeyBecomesTheCurrentKey) {
    HTREEITEM top = Tree().FindItemByPath(keys.Path(), true);
    ASSERT_NE(top, nullptr);
    Go(keys.Path());
    Tree().SetCommandItem(top);
    Tree().OnCommand(ID_EDIT_NEW_KEY);
    ASSERT_TRUE(test::EndLabelEdit(Tree().Hwnd(), L"Fresh"));
    EXPECT_EQ(doc->CurrentAddress(), keys.Path() + L"\\Fresh");
    // A new value from the tree is meant for the new key.
    Tree().SetCommandItem(Selected());
    Tree().OnCommand(ID_NEW_STRING_VALUE);
    EXPECT_EQ(doc->Page().text, keys.Path() + L"\\Fresh");
    EXPECT_EQ(doc->Page().number, 1u);
}

// Both parents are expanded first, so their children are already listed when the notice arrives.
TEST_F(KeyTreeTest, AnAddedSubkeyGoesUnderTheKeyItNames) {
    Key(L"a\\x");
    Key(L"b\\x");
    HTREEITEM a = Tree().FindItemByPath(keys.Path() + L"\\a", true);
    HTREEITEM b = Tree().FindItemByPath(keys.Path() + L"\\b", true);
    ASSERT_TRUE(a && b);
    ::SendMessageW(Tree().Hwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
    ::SendMessageW(Tree().Hwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b));
    Go(keys.Path() + L"\\a");
    ASSERT_EQ(Selected(), a);
    // The notice names the parent path `keys\b` and the new child "loaded". It must land under b
    // even though a is the selected item.
    fw::ChangeNotice added{keys.Path() + L"\\b", L"loaded", L""};
    doc->UpdateAllViews(nullptr, document::kHintKeyAdded, &added);
    EXPECT_EQ(Children(a), std::vector<std::wstring>{L"x"});
    // "loaded" follows "x" although it sorts before it, so an added child is appended to the end
    // of the list rather than sorted into it.
    EXPECT_EQ(Children(b), (std::vector<std::wstring>{L"x", L"loaded"}));
}

// A name holding a backslash is refused with a message. Neither a key "a" nor the proposed new key
// is left behind, and nothing is journaled.
TEST_F(KeyTreeTest, ANameWithABackslashMakesNoKeys) {
    HTREEITEM top = Tree().FindItemByPath(keys.Path(), true);
    ASSERT_NE(top, nullptr);
    Tree().SetCommandItem(top);
    Tree().OnCommand(ID_EDIT_NEW_KEY);
    {
        test::ModalWatcher watcher([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        ASSERT_TRUE(test::EndLabelEdit(Tree().Hwnd(), L"a\\b"));
        EXPECT_TRUE(watcher.Done());  // the refusal was shown
    }
    EXPECT_FALSE(test::KeyExists(keys.Handle(), L"a"));
    EXPECT_TRUE(Children(top).empty());
    EXPECT_TRUE(doc->Journal().Actions().empty());
}

// A key cut from src\k and pasted onto dst, which already holds a "k", raises the replace
// question. Answering no leaves the source in both the tree and the registry, with nothing
// journaled.
TEST_F(KeyTreeTest, ADeclinedCutPasteLeavesTheSourceInTheTree) {
    Key(L"src\\k");
    Key(L"dst\\k");
    HTREEITEM k = Tree().FindItemByPath(keys.Path() + L"\\src\\k", true);
    HTREEITEM dst = Tree().FindItemByPath(keys.Path() + L"\\dst", true);
    ASSERT_TRUE(k && dst);
    Tree().SetCommandItem(k);
    Tree().OnCommand(ID_EDIT_CUT);
    Tree().SetCommandItem(dst);
    {
        test::ModalWatcher no([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, reg::kAnswerNo, 0);
            return true;
        });
        Tree().OnCommand(ID_EDIT_PASTE);
        EXPECT_TRUE(no.Done());  // the replace question was asked
    }
    EXPECT_NE(Tree().FindItemByPath(keys.Path() + L"\\src\\k", false), nullptr);
    ASSERT_TRUE(test::KeyExists(keys.Handle(), L"src\\k"));
    EXPECT_TRUE(doc->Journal().Actions().empty());
}

// The begin-drag notice is built by hand and handed straight to OnNotify, as the control would
// report it; dragging a root key only shows the warning.
TEST_F(KeyTreeTest, RootKeysCannotBeDragged) {
    HTREEITEM root = Tree().FindItemByPath(L"HKEY_CURRENT_USER", false);
    ASSERT_NE(root, nullptr);
    NMTREEVIEWW drag{};
    drag.hdr.hwndFrom = Tree().Hwnd();
    drag.hdr.code = TVN_BEGINDRAGW;
    drag.itemNew.hItem = root;
    std::wstring warned;
    test::ModalWatcher watcher([&](HWND dlg) {
        warned = test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT));
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
        return true;
    });
    LRESULT result = 0;
    // `result` is the notify result slot that OnNotify expects; the test does not read it.
    Tree().OnNotify(&drag.hdr, result);
    EXPECT_EQ(warned, fw::LoadText(IDS_ROOT_NOT_MOVABLE));
}

TEST_F(KeyTreeTest, DraggingKeysOntoOtherKeys) {
    Key(L"src\\moving\\inner");
    Key(L"dst");
    HTREEITEM moving = Tree().FindItemByPath(keys.Path() + L"\\src\\moving", true);
    HTREEITEM dst = Tree().FindItemByPath(keys.Path() + L"\\dst", true);
    HTREEITEM inner = Tree().FindItemByPath(keys.Path() + L"\\src\\moving\\inner", true);
    ASSERT_TRUE(moving && dst && inner);
    // Makes the item visible first so TVM_GETITEMRECT (with TRUE, the text part only) measures a
    // row that is on show; the point is in the tree's client coordinates.
    auto centre = [&](HTREEITEM item) {
        RECT r{};
        std::memcpy(&r, &item, sizeof(item));  // the item goes in, its rectangle comes out
        ::SendMessageW(Tree().Hwnd(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
        ::SendMessageW(Tree().Hwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        return p;
    };
    // The drag begins with the notice and ends with a button-up given to OnMouse. The point is
    // mapped from tree to pane coordinates, since the pane holds the capture during a drag, as
    // ADragEndsOnEscapeOrCaptureLoss checks.
    auto drag = [&](HTREEITEM from, HTREEITEM to) {
        NMTREEVIEWW start{};
        start.hdr.hwndFrom = Tree().Hwnd();
        start.hdr.code = TVN_BEGINDRAGW;
        start.itemNew.hItem = from;
        LRESULT result = 0;
        Tree().OnNotify(&start.hdr, result);
        POINT p = centre(to);
        ::MapWindowPoints(Tree().Hwnd(), pane->Hwnd(), &p, 1);
        Tree().OnMouse(WM_LBUTTONUP, p);
    };
    // Into its own subtree: refused, nothing moves.
    drag(moving, inner);
    ASSERT_TRUE(test::KeyExists(keys.Handle(), L"src\\moving\\inner"));
    EXPECT_TRUE(doc->Journal().Actions().empty());
    // Onto another key: moved, journaled, the tree follows.
    drag(moving, dst);
    ASSERT_TRUE(test::KeyExists(keys.Handle(), L"dst\\moving\\inner"));
    EXPECT_FALSE(test::KeyExists(keys.Handle(), L"src\\moving"));
    EXPECT_EQ(Tree().FindItemByPath(keys.Path() + L"\\src\\moving", false), nullptr);
    // The move of src\moving onto dst leaves two journal records.
    EXPECT_EQ(doc->Journal().Actions().size(), 2u);
    // A key dragged from the value list lands the same way.
    Key(L"other");
    HTREEITEM src = Tree().FindItemByPath(keys.Path() + L"\\src", true);
    POINT p = centre(src);
    ::ClientToScreen(Tree().Hwnd(), &p);
    // Unlike OnMouse, DropKey takes screen coordinates, hence ClientToScreen. Dropping keys\other
    // on src gives src\other.
    Tree().DropKey(keys.Path() + L"\\other", p);
    ASSERT_TRUE(test::KeyExists(keys.Handle(), L"src\\other"));
}

// Starting a drag gives the pane the capture; an escape or any loss of capture ends the drag, and
// a button-up over another key afterwards moves nothing.
TEST_F(KeyTreeTest, ADragEndsOnEscapeOrCaptureLoss) {
    Key(L"src\\moving");
    Key(L"dst");
    HTREEITEM moving = Tree().FindItemByPath(keys.Path() + L"\\src\\moving", true);
    HTREEITEM dst = Tree().FindItemByPath(keys.Path() + L"\\dst", true);
    ASSERT_TRUE(moving && dst);
    struct Case {
        const char* name;
        // A plain function pointer, so the case lambdas must not capture anything.
        void (*end)(HWND tree);
    };
    const Case cases[] = {
        {"escape", [](HWND tree) { ::SendMessageW(tree, WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"capture lost", [](HWND) { ::ReleaseCapture(); }},
    };
    for (const Case& c : cases) {
        NMTREEVIEWW start{};
        start.hdr.hwndFrom = Tree().Hwnd();
        start.hdr.code = TVN_BEGINDRAGW;
        start.itemNew.hItem = moving;
        LRESULT result = 0;
        Tree().OnNotify(&start.hdr, result);
        ASSERT_EQ(::GetCapture(), pane->Hwnd()) << c.name;
        c.end(Tree().Hwnd());
        EXPECT_EQ(::GetCapture(), nullptr) << c.name;
        // The release that follows drops nothing.
        RECT r{};
        // TVM_GETITEMRECT takes the item handle in the first bytes of the RECT, as in `centre`
        // above.
        std::memcpy(&r, &dst, sizeof(dst));
        ::SendMessageW(Tree().Hwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::MapWindowPoints(Tree().Hwnd(), pane->Hwnd(), &p, 1);
        Tree().OnMouse(WM_LBUTTONUP, p);
        ASSERT_TRUE(test::KeyExists(keys.Handle(), L"src\\moving")) << c.name;
        EXPECT_TRUE(doc->Journal().Actions().empty()) << c.name;
    }
}

// The pixels of a 16 by 16 picture drawn on black.
std::vector<DWORD> Pixels(const std::function<void(HDC)>& draw) {
    // A 16 by 16 DIB at 32 bits per pixel, so the 256 DWORDs read back hold one pixel each. The
    // positive height makes the rows bottom-up, which is the same for every picture compared.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = 16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    draw(dc);
    ::GdiFlush();
    std::vector<DWORD> pixels(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + 256);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixels;
}

// Each image-list entry is drawn through the same 16 by 16 path as the icon resources and compared
// pixel by pixel. The first check makes sure the two icons differ, so the other two checks can
// tell them apart.
TEST_F(KeyTreeTest, ComputerPicturesAreIcons361And364) {
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessageW(Tree().Hwnd(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    ASSERT_NE(images, nullptr);
    auto icon = [](UINT id) {
        HICON h = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
        std::vector<DWORD> pixels = Pixels([&](HDC dc) { ::DrawIconEx(dc, 0, 0, h, 16, 16, 0, nullptr, DI_NORMAL); });
        ::DestroyIcon(h);
        return pixels;
    };
    auto picture = [&](int index) {
        return Pixels([&](HDC dc) { ::ImageList_Draw(images, index, dc, 0, 0, ILD_NORMAL); });
    };
    EXPECT_NE(icon(IDI_COMPUTER), icon(IDI_COMPUTER_FAILED));
    EXPECT_EQ(picture(panes::kPictureComputer), icon(IDI_COMPUTER));
    EXPECT_EQ(picture(panes::kPictureComputerFailed), icon(IDI_COMPUTER_FAILED));
}

// A second tree is created only after the settings are changed, so its creation has to read them.
// A later kHintSettings broadcast also reaches this tree. When the theme is turned off, the
// background reads back as -1, which TVM_GETBKCOLOR returns when the control uses the system
// colour.
TEST_F(KeyTreeTest, TheTreeFontAndThemedBackgroundFromTheSettings) {
    document::Settings& s = doc->CurrentSettings();
    s.useTheme = 1;
    s.themedListBackground = RGB(12, 34, 56);
    // The checks below show the last two fields as bold and italic; the test later clears the bold
    // field.
    s.treeFont = {L"Tahoma", 11, 1, 1};
    panes::CRegTree tree(*doc);
    ASSERT_TRUE(tree.Create(ui.host));
    EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(tree.Hwnd(), TVM_GETBKCOLOR, 0, 0)), RGB(12, 34, 56));
    auto font = [&] {
        LOGFONTW lf{};
        ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(tree.Hwnd(), WM_GETFONT, 0, 0)), sizeof(lf), &lf);
        return lf;
    };
    LOGFONTW lf = font();
    EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    // A settings change reaches the tree.
    s.useTheme = 0;
    s.treeFont.bold = 0;
    doc->UpdateAllViews(nullptr, document::kHintSettings);
    EXPECT_EQ(font().lfWeight, FW_NORMAL);
    EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(tree.Hwnd(), TVM_GETBKCOLOR, 0, 0)), static_cast<COLORREF>(-1));
}

// The items of the context menu the tree shows, read while it is open, then closed.
std::vector<UINT> MenuShownBy(const std::function<void()>& show) {
    // Static because the timer callback is a captureless lambda converted to a TIMERPROC, so it
    // has no other way to reach the vector; it is cleared on each call.
    static std::vector<UINT> ids;
    ids.clear();
    // show() blocks in the menu's modal loop, which still dispatches this thread's timer messages.
    // Every 50 ms the callback looks for the popup by the system menu class "#32768", reads the
    // item IDs through MN_GETHMENU, and calls EndMenu so that show() returns. A submenu entry
    // reads back as -1.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND window = ::FindWindowW(L"#32768", nullptr);
        if (!window) return;
        auto menu = reinterpret_cast<HMENU>(::SendMessageW(window, MN_GETHMENU, 0, 0));
        for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) ids.push_back(::GetMenuItemID(menu, i));
        ::EndMenu();
    });
    show();
    ::KillTimer(nullptr, timer);
    return ids;
}

TEST_F(KeyTreeTest, CopyKeyNamePutsTheFullPathOnTheClipboard) {
    Key(L"named key");
    HTREEITEM item = Tree().FindItemByPath(keys.Path() + L"\\named key", true);
    ASSERT_NE(item, nullptr);
    ::SendMessageW(Tree().Hwnd(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    Tree().SetCommandItem(item);
    std::vector<UINT> ids = MenuShownBy([&] { Tree().ShowContextMenuAt(POINT{0, 0}, true); });
    auto copy = std::find(ids.begin(), ids.end(), static_cast<UINT>(ID_EDIT_COPY));
    ASSERT_NE(copy, ids.end());
    // Ensures that copy[1] exists before it is read; Copy key name must sit directly after Copy.
    ASSERT_NE(copy + 1, ids.end());
    EXPECT_EQ(copy[1], ID_EDIT_COPY_KEY_NAME);
    Tree().SetCommandItem(item);
    Tree().OnCommand(ID_EDIT_COPY_KEY_NAME);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    // A missing CF_UNICODETEXT handle leaves `text` empty, so the check below then fails rather
    // than crashing.
    std::wstring text = data ? static_cast<const wchar_t*>(::GlobalLock(data)) : L"";
    if (data) ::GlobalUnlock(data);
    ::CloseClipboard();
    EXPECT_EQ(text, keys.Path() + L"\\named key");

    // Another program holding the clipboard: the user is told, nothing is dropped silently.
    HANDLE opened = ::CreateEventW(nullptr, TRUE, FALSE, nullptr), release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Holder { HANDLE opened, release; } holder{opened, release};
    // The helper opens the clipboard with a window of its own and holds it until released or for
    // 10 s, closing it only if the open succeeded.
    HANDLE thread = ::CreateThread(nullptr, 0, [](void* arg) -> DWORD {
        auto* h = static_cast<Holder*>(arg);
        HWND own = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        BOOL got = ::OpenClipboard(own);
        ::SetEvent(h->opened);
        ::WaitForSingleObject(h->release, 10000);
        if (got) ::CloseClipboard();
        ::DestroyWindow(own);
        return 0;
    }, &holder, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::WaitForSingleObject(opened, 10000);
    bool told = false;
    {
        test::ModalWatcher watcher([&](HWND dlg) {
            told = true;
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        Tree().SetCommandItem(item);
        Tree().OnCommand(ID_EDIT_COPY_KEY_NAME);
    }
    ::SetEvent(release);
    ::WaitForSingleObject(thread, 10000);
    for (HANDLE h : {thread, opened, release}) ::CloseHandle(h);
    EXPECT_TRUE(told);
}

// Delete on a selected key removes it, subtree included, and leaves one journal record. Delete on
// a root key removes nothing and adds no record.
TEST_F(KeyTreeTest, DeleteWithoutCtrlDeletesTheSelectedKey) {
    Key(L"doomed\\inner");
    HTREEITEM item = Tree().FindItemByPath(keys.Path() + L"\\doomed", true);
    ASSERT_NE(item, nullptr);
    ::SendMessageW(Tree().Hwnd(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    ::SendMessageW(Tree().Hwnd(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_FALSE(test::KeyExists(keys.Handle(), L"doomed"));
    EXPECT_EQ(Tree().FindItemByPath(keys.Path() + L"\\doomed", false), nullptr);
    ASSERT_EQ(doc->Journal().Actions().size(), 1u);  // recorded, as Ctrl+Delete records it
    // A root key stays.
    HTREEITEM root = Tree().FindItemByPath(L"HKEY_CURRENT_USER", false);
    ::SendMessageW(Tree().Hwnd(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    ::SendMessageW(Tree().Hwnd(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Tree().FindItemByPath(L"HKEY_CURRENT_USER", false), root);
    EXPECT_EQ(doc->Journal().Actions().size(), 1u);
}

// The drop message carries a pointer to the source path in wParam and a screen point packed by
// MAKELPARAM into lParam. The pane acts on it only when it was sent from its own thread, which is
// how SendKeyDrop sends it.
TEST_F(KeyTreeTest, ADroppedKeyIsTakenOnlyFromThisThread) {
    Key(L"src");
    Key(L"dst");
    HTREEITEM dst = Tree().FindItemByPath(keys.Path() + L"\\dst", true);
    ASSERT_NE(dst, nullptr);
    RECT r{};
    std::memcpy(&r, &dst, sizeof(dst));
    ::SendMessageW(Tree().Hwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(Tree().Hwnd(), &p);
    struct Drop {
        HWND pane;
        std::wstring source;
        POINT at;
    } drop{pane->Hwnd(), keys.Path() + L"\\src", p};
    // Sent from another thread: refused (the pointer could name anything).
    HANDLE thread = ::CreateThread(nullptr, 0, [](void* arg) -> DWORD {
        auto* d = static_cast<Drop*>(arg);
        ::SendMessageW(d->pane, panes::kMessageDropKey, reinterpret_cast<WPARAM>(&d->source), MAKELPARAM(d->at.x, d->at.y));
        return 0;
    }, &drop, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The other thread's SendMessage waits on this thread, so this loop pumps messages:
    // MsgWaitForMultipleObjects returns WAIT_OBJECT_0 + 1 when messages arrive, and PeekMessage
    // delivers the sent one. The loop ends when the thread finishes or after 5 s without a
    // message.
    while (::MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
    ::CloseHandle(thread);
    // Posted (by anybody) with a made-up wParam: nothing is read from it.
    ::PostMessageW(drop.pane, panes::kMessageDropKey, 0x1234, MAKELPARAM(p.x, p.y));
    MSG posted;
    while (::PeekMessageW(&posted, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&posted);
    EXPECT_FALSE(test::KeyExists(keys.Handle(), L"dst\\src"));
    // From this thread, as the value list sends it: moved.
    panes::SendKeyDrop(drop.pane, drop.source, p);
    ASSERT_TRUE(test::KeyExists(keys.Handle(), L"dst\\src"));
}


// Remote registry calls go to the fake network for this test; its `cancelled` list and
// `registryResult` are what the later steps check and set.
TEST_F(KeyTreeTest, RemoteComputersConnectWhenOpenedAndCanBeForgotten) {
    reg::ScopedApi seam(test::FakeNetwork::Api());

    fw::ChangeNotice connected{L"SERVER", L"", L""};
    doc->Machines().Add(L"SERVER");
    doc->UpdateAllViews(nullptr, document::kHintMachineConnected, &connected);
    HTREEITEM server = Tree().FindItemByPath(L"\\\\SERVER", false);
    ASSERT_NE(server, nullptr);
    // A remote computer shows six roots, against the eight of the local one.
    EXPECT_EQ(Children(server), (std::vector<std::wstring>{L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER",
                                                           L"HKEY_LOCAL_MACHINE", L"HKEY_USERS",
                                                           L"HKEY_PERFORMANCE_DATA", L"HKEY_DYN_DATA"}));
    EXPECT_EQ(Tree().ItemData(server), panes::kItemComputer);
    ::SendMessageW(Tree().Hwnd(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(server));
    EXPECT_EQ(doc->CurrentAddress(), L"\\\\SERVER");

    // A machine whose registry does not answer: marked, not expandable, the selection stays.
    fw::ChangeNotice other{L"DOWN", L"", L""};
    doc->UpdateAllViews(nullptr, document::kHintMachineConnected, &other);
    HTREEITEM down = Tree().FindItemByPath(L"\\\\DOWN", false);
    ASSERT_NE(down, nullptr);
    // Set before the selection, so opening DOWN fails with ERROR_BAD_NETPATH; the resulting error
    // box is answered OK by the watcher.
    test::FakeNetwork::registryResult = ERROR_BAD_NETPATH;
    {
        test::ModalWatcher watcher([](HWND dlg) {
            ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
            return true;
        });
        ::SendMessageW(Tree().Hwnd(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(down));
    }
    // The failed flag is ORed onto the computer flag. The selection returns to SERVER instead of
    // staying on the failed item.
    EXPECT_EQ(Tree().ItemData(down), panes::kItemComputer | panes::kItemFailed);
    EXPECT_EQ(Selected(), server);

    // Forget: off the list, disconnected, gone from the tree.
    Tree().SetCommandItem(server);
    // Forgetting removes the name from Machines(), cancels the connection to "\\\\SERVER" through
    // the fake, deletes the item, and moves the selection to the local item.
    Tree().OnCommand(ID_FILE_FORGET_COMPUTER);
    EXPECT_FALSE(doc->Machines().Contains(L"SERVER"));
    EXPECT_EQ(test::FakeNetwork::cancelled, (std::vector<std::wstring>{L"\\\\SERVER"}));
    EXPECT_EQ(Tree().FindItemByPath(L"\\\\SERVER", false), nullptr);
    EXPECT_EQ(Selected(), Tree().LocalItem());
}

// "PC" is a prefix of "PC2". Lookups must match whole computer names, so each resolves to its own
// item, and "\\\\P" matches neither.
TEST_F(KeyTreeTest, ComputersAreMatchedByTheirWholeName) {
    for (const wchar_t* name : {L"PC", L"PC2"}) {
        fw::ChangeNotice connected{name, L"", L""};
        doc->UpdateAllViews(nullptr, document::kHintMachineConnected, &connected);
    }
    HTREEITEM pc = Tree().FindItemByPath(L"\\\\PC", false);
    HTREEITEM pc2 = Tree().FindItemByPath(L"\\\\PC2", false);
    ASSERT_TRUE(pc && pc2);
    EXPECT_NE(pc, pc2);
    EXPECT_EQ(Tree().ItemText(pc2), L"\\\\PC2");
    HTREEITEM users = Tree().FindItemByPath(L"\\\\PC2\\HKEY_USERS", false);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(::SendMessageW(Tree().Hwnd(), TVM_GETNEXTITEM, TVGN_PARENT,
                                                         reinterpret_cast<LPARAM>(users))), pc2);
    EXPECT_EQ(Tree().FindItemByPath(L"\\\\P", false), nullptr);
}

TEST(TakeKeyOwnership, TheProcessUserBecomesTheOwner) {
    test::ScratchKey key(L"owned");
    // A result of 0 means success. The owner read back from the key's security descriptor must
    // then be the SID of this process's user.
    ASSERT_EQ(reg::TakeKeyOwnership(key.Path()), 0u);
    BYTE buffer[1300];
    DWORD size = sizeof(buffer);
    ASSERT_EQ(::RegGetKeySecurity(key.Handle(), OWNER_SECURITY_INFORMATION, buffer, &size), ERROR_SUCCESS);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(::GetSecurityDescriptorOwner(buffer, &owner, &defaulted));
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE user[256];
    DWORD length = sizeof(user);
    // `length` serves as both the buffer size and the returned size.
    ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user, length, &length));
    ::CloseHandle(token);
    EXPECT_TRUE(::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
    // A path to a key that does not exist gives ERROR_FILE_NOT_FOUND instead of success.
    EXPECT_EQ(reg::TakeKeyOwnership(key.Path() + L"\\missing"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
