#include "panes/panes.h"

#include "editors/hex_view.h"
#include "editors/value_editor.h"

#include <commctrl.h>

#include "framework/app.h"
#include "registry/value_text.h"

namespace panes {
namespace {

HWND MakeTree(HWND parent) {
    return ::CreateWindowExW(0, WC_TREEVIEWW, L"",
                             WS_CHILD | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS |
                                 TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                             0, 0, 10, 10, parent, nullptr, fw::ProgramInstance(), nullptr);
}

HTREEITEM AddItem(HWND tree, HTREEITEM parent, const std::wstring& text, LPARAM data) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<wchar_t*>(text.c_str());
    ins.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Items of the tools tree: the command each one runs, with its text.
struct ToolItem {
    UINT command;
    UINT text;
};
const ToolItem kTools[] = {
    {32822, 61290}, {40023, 61345}, {32823, 61347}, {40033, 61350}, {32825, 61349},
    {32821, 61348}, {32824, 61351}, {32826, 65070}, {32831, 65071},
};

}  // namespace

bool TabPane::CreatePane(HWND parent, const wchar_t* className, const std::vector<UINT>& captions,
                         const std::vector<UINT>& images, const std::vector<int>& tabImages,
                         bool bottom, const document::Settings& settings) {
    RegisterClass(className, nullptr, nullptr, ::GetSysColorBrush(COLOR_BTNFACE));
    if (!Create(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                nullptr))
        return false;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE;
    // Tabs sit at the bottom only with the program's own look as well.
    if (bottom && settings.useTheme) style |= TCS_BOTTOM;
    tabs_ = ::CreateWindowExW(0, WC_TABCONTROLW, L"", style, 0, 0, 10, 10, Hwnd(),
                              reinterpret_cast<HMENU>(101), fw::ProgramInstance(), nullptr);
    if (!tabs_) return false;
    images_.reset(::ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, static_cast<int>(images.size()), 0));
    for (UINT id : images) {
        fw::Icon icon(static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id),
                                                      IMAGE_ICON, 16, 16, 0)));
        ::ImageList_AddIcon(images_.get(), icon.get());
    }
    ::SendMessageW(tabs_, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_.get()));
    font_ = fw::CreatePointFont(settings.tabFont.name, settings.tabFont.size, settings.tabFont.bold, settings.tabFont.italic);
    ::SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    for (size_t i = 0; i < captions.size(); ++i) {
        std::wstring text = fw::LoadText(captions[i]);
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = text.data();
        item.iImage = tabImages[i];
        ::SendMessageW(tabs_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    return true;
}

void TabPane::LayoutPages() {
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    ::MoveWindow(tabs_, 0, 0, r.right, r.bottom, TRUE);
    RECT area = r;
    ::SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    int selected = Selected();
    for (size_t i = 0; i < pages_.size(); ++i) {
        ::MoveWindow(pages_[i], area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        ::SetWindowPos(pages_[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::ShowWindow(pages_[i], static_cast<int>(i) == selected ? SW_SHOW : SW_HIDE);
    }
}

void TabPane::OnSize(int, int) { LayoutPages(); }

int TabPane::Selected() const { return static_cast<int>(::SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)); }

void TabPane::Select(int index) {
    ::SendMessageW(tabs_, TCM_SETCURSEL, index, 0);
    LayoutPages();
}

void TabPane::SelectNext() {
    int count = static_cast<int>(::SendMessageW(tabs_, TCM_GETITEMCOUNT, 0, 0));
    if (count == 0) return;
    int next = (Selected() + 1) % count;
    Select(next);
    OnTabChanged(next);
    if (HWND page = PageWindow(next)) ::SetFocus(page);
}

LRESULT TabPane::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->hwndFrom == tabs_ && hdr->code == TCN_SELCHANGE) {
            LayoutPages();
            OnTabChanged(Selected());
            return 0;
        }
    }
    if (msg == WM_SETFOCUS) {
        if (HWND page = PageWindow(Selected())) ::SetFocus(page);
        else ::SetFocus(tabs_);
        return 0;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == kCommandNextTab) {
        SelectNext();
        return 0;
    }
    if (msg == WM_DESTROY) {
        images_.reset();
        font_.reset();
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

bool CLeftView::CreateView(HWND parent) {
    const document::Settings& s = doc_.CurrentSettings();
    if (!CreatePane(parent, L"UVTarvexLeftPane", {61204, 61205, 61206}, {130, 131, 132}, {2, 0, 1},
                    s.downLeftTabs != 0, s))
        return false;
    HWND tools = MakeTree(Hwnd());
    for (const ToolItem& t : kTools) AddItem(tools, TVI_ROOT, fw::LoadText(t.text), t.command);
    AddPage(tools);

    if (!tree_.Create(Hwnd())) return false;
    AddPage(tree_.Hwnd());

    AddPage(MakeTree(Hwnd()));
    FillHelpContents();
    Select(1);
    return true;
}

void CLeftView::FillHelpContents() {
    HWND help = PageWindow(2);
    WIN32_FIND_DATAW fd;
    fw::FindHandle find(::FindFirstFileW((doc_.ProgramFolder() + L"doc\\*.htm*").c_str(), &fd));
    if (!find) return;
    do {
        AddItem(help, TVI_ROOT, fd.cFileName, 0);
    } while (::FindNextFileW(find.get(), &fd));
}

LRESULT CLeftView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP) {
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (tree_.OnMouse(msg, pt)) return 0;
    }
    if (msg == WM_CAPTURECHANGED) tree_.EndDrag();
    if (msg == panes::kMessageDropKey) {
        // Only a drop the value list is sending right now names a key; the message carries none.
        if (::InSendMessage() || panes::DroppingKey().empty()) return 0;
        std::wstring source = panes::DroppingKey();
        tree_.DropKey(source, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return 0;
    }
    if (msg == WM_CONTEXTMENU && reinterpret_cast<HWND>(wp) == tree_.Hwnd() && lp == -1) {
        tree_.ShowContextMenuAt(POINT{0, 0}, true);
        return 0;
    }
    if (msg == WM_NOTIFY) {
        LRESULT result = 0;
        if (tree_.OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == NM_DBLCLK || hdr->code == NM_RETURN) {
            HWND tree = hdr->hwndFrom;
            auto selected = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
            if (!selected) return 0;
            wchar_t text[MAX_PATH] = {};
            TVITEMW item{};
            item.mask = TVIF_PARAM | TVIF_TEXT;
            item.hItem = selected;
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (tree == PageWindow(0)) {
                ::PostMessageW(::GetAncestor(Hwnd(), GA_ROOT), WM_COMMAND, item.lParam, 0);
            } else if (tree == PageWindow(2)) {
                doc_.OpenAddress(std::wstring(L"\\\\.\\Help:") + text);
            }
            return 0;
        }
    }
    return TabPane::HandleMessage(msg, wp, lp);
}

bool CDownView::CreateView(HWND parent) {
    const document::Settings& s = doc_.CurrentSettings();
    if (!CreatePane(parent, L"UVTarvexOutputPane", {61286, 61287, 61288, 61289, 61290, 61291},
                    {156, 157, 158, 159, 161, 160, 162}, {0, 1, 2, 4, 5, 6},
                    s.downOutputTabs != 0, s))
        return false;
    // The lists of the output tabs; each fills with its own kind of results.
    for (int i = 0; i < 6; ++i) {
        HWND list = ::CreateWindowExW(0, WC_LISTVIEWW, L"",
                                      WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
                                      0, 0, 10, 10, Hwnd(), nullptr, fw::ProgramInstance(), nullptr);
        AddPage(list);
    }
    doc_.AddView(this);
    return true;
}

void CDownView::OnTabChanged(int index) {
    if (tabChosen) tabChosen(index);
}

void CDownView::OnUpdate(fw::View*, int, const fw::ChangeNotice*) {
    // Whatever changed, the tab the frame shows stays the one selected.
    int tab = shownTab ? shownTab() : -1;
    if (tab >= 0 && tab != Selected()) Select(tab);
}

bool CaptionPage::CreatePage(HWND parent, const std::wstring& caption) {
    caption_ = caption;
    RegisterClass(L"UVTarvexPage", nullptr, nullptr, ::GetSysColorBrush(COLOR_WINDOW));
    RECT r;
    ::GetClientRect(parent, &r);
    return Create(0, L"UVTarvexPage", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                  r.right, r.bottom, parent, nullptr);
}

void CaptionPage::OnPaint(HDC dc, const PAINTSTRUCT&) {
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    r.left += 12;
    r.top += 10;
    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    wcscpy(lf.lfFaceName, L"Tahoma");
    fw::Font font(::CreateFontIndirectW(&lf));
    HGDIOBJ old = ::SelectObject(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextW(dc, caption_.c_str(), -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

bool CRightView::CreateView(HWND parent) {
    RegisterClass(L"UVTarvexRightPane", nullptr, nullptr, ::GetSysColorBrush(COLOR_BTNFACE));
    if (!Create(0, L"UVTarvexRightPane", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10,
                10, parent, nullptr))
        return false;
    doc_.AddView(this);
    return list_.Create(Hwnd());
}

void CRightView::OnSize(int width, int height) {
    ::MoveWindow(list_.Hwnd(), 0, 0, width, height, TRUE);
    if (page_) ::MoveWindow(page_->Hwnd(), 0, 0, width, height, TRUE);
}

void CRightView::ClosePage() {
    if (!page_) return;
    if (fw::App* app = fw::App::Current()) app->RemoveTabWindow(page_->Hwnd());
    page_.reset();
    pageKind_ = document::kNoPage;
    ::ShowWindow(list_.Hwnd(), SW_SHOW);
}

void CRightView::ShowPage() {
    const document::PageAddress& page = doc_.Page();
    pageKind_ = page.kind;
    if (page.kind == document::kPageEdit || page.kind == document::kPageNewValue) {
        auto editor = editors::MakeValuePage(doc_, page.text, page.valueName, page.number, page.kind == document::kPageNewValue);
        if (editor->CreatePage(Hwnd())) {
            page_ = std::move(editor);
            if (fw::App* app = fw::App::Current()) app->AddTabWindow(page_->Hwnd());
            ::ShowWindow(list_.Hwnd(), SW_HIDE);
            ::SetFocus(page_->Hwnd());
            return;
        }
    }
    auto caption = std::make_unique<CaptionPage>();
    caption->CreatePage(Hwnd(), doc_.Title());
    page_ = std::move(caption);
    ::ShowWindow(list_.Hwnd(), SW_HIDE);
}

void CRightView::OnUpdate(fw::View*, int hint, const fw::ChangeNotice*) {
    // The value list follows the hints itself; this pane only switches between it and a page.
    if (hint == document::kHintFirstUpdate) {
        ClosePage();
        if (doc_.Page().kind != document::kNoPage) ShowPage();
        return;
    }
    if (hint == document::kHintAddress) ClosePage();
}

LRESULT CRightView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kMessageClosePage:
        ClosePage();
        list_.Refresh();
        return 0;
    case WM_SETFOCUS:
        ::SetFocus(page_ ? page_->Hwnd() : list_.Hwnd());
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ::ClientToScreen(Hwnd(), &pt);
        if (list_.OnMouse(msg, pt)) return 0;
        break;
    }
    case WM_CAPTURECHANGED:
        list_.EndDrag();
        break;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wp) == list_.Hwnd()) {
            POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            list_.ShowContextMenuAt(pt);
            return 0;
        }
        break;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (list_.OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        break;
    }
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace panes
