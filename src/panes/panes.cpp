/*
 * Builds and runs the main window's three panes on top of TabPane, a tab control whose pages are
 * child windows kept at the same index as their tabs. CreatePane makes the tab strip with its
 * icons and font, the derived views add one page per tab in tab order, and LayoutPages sizes every
 * page to the display area and shows only the selected one. CLeftView routes mouse, drag, context
 * menu and notification messages to the key tree and the tools tree. CDownView keeps its tab in
 * step with the frame through the tabChosen and shownTab callbacks. CRightView swaps between the
 * value list and one tool page chosen from the document's page address.
 */
#include "panes/panes.h"

#include "panes/bug_report_page.h"
#include "editors/hex_view.h"
#include "editors/value_editor.h"
#include "panes/backup_pages.h"
#include "panes/find_page.h"
#include "panes/ini_page.h"
#include "panes/inspector_page.h"
#include "panes/problem_page.h"
#include "panes/registration_page.h"
#include "panes/startup_page.h"
#include "panes/restore_page.h"
#include "panes/settings_page.h"

#include <commctrl.h>

#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"
#include "registry/value_text.h"

namespace panes {
namespace {

// Created without WS_VISIBLE and at 10 by 10 pixels; LayoutPages later sizes it and shows it only
// while its tab is selected.
fw::TreeView MakeTree(HWND parent) {
    return fw::TreeView(::CreateWindowExW(0, WC_TREEVIEWW, L"",
                                          WS_CHILD | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS |
                                              TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                          0, 0, 10, 10, parent, nullptr, fw::ProgramInstance(), nullptr));
}

// Items of the tools tree: the command each one runs, with its text.
struct ToolItem {
    // Stored as the tree item's data and posted to the top-level window as a WM_COMMAND when the
    // item is double-clicked or Return is pressed on it.
    UINT command;
    UINT text;
};
// The order here is the order of the items in the tools tree.
const ToolItem kTools[] = {
    {ID_TOOLS_INSPECTOR, IDS_REGISTRY_INSPECTOR}, {ID_TOOLS_SEARCH, IDS_TOOL_SEARCH},
    {ID_TOOLS_REGISTRATION, IDS_TOOL_REGISTRATION}, {ID_TOOLS_STARTUP, IDS_TOOL_STARTUP},
    {ID_TOOLS_BACKUP, IDS_TOOL_BACKUP},           {ID_TOOLS_OPTIMIZER, IDS_TOOL_OPTIMIZER},
    {ID_TOOLS_INI_EDITOR, IDS_TOOL_INI_EDITOR},   {ID_TOOLS_SETTINGS, IDS_PAGE_SETTINGS},
    {ID_HELP_BUG_REPORT, IDS_PAGE_BUG_REPORT},
};

}  // namespace

bool TabPane::CreatePane(HWND parent, const wchar_t* className, const std::vector<UINT>& captions,
                         const std::vector<UINT>& images, const std::vector<int>& tabImages,
                         bool bottom, const document::Settings& settings) {
    // The pane class paints its background with the button face colour.
    RegisterClass(className, nullptr, nullptr, ::GetSysColorBrush(COLOR_BTNFACE));
    if (!Create(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                nullptr))
        return false;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE;
    // Tabs sit at the bottom only with the program's own look as well.
    if (bottom && settings.useTheme) style |= TCS_BOTTOM;
    // The tab control fills the pane and takes the IDC_PANE_TABS control id.
    tabs_ = fw::TabControl(::CreateWindowExW(0, WC_TABCONTROLW, L"", style, 0, 0, 10, 10, Hwnd(),
                                             reinterpret_cast<HMENU>(IDC_PANE_TABS), fw::ProgramInstance(), nullptr));
    if (!tabs_) return false;
    // Icons are loaded at the small icon size for the pane's DPI, so the list and the tab strip
    // scale together.
    const int iconSize = fw::SmallIconSize(fw::WindowDpi(Hwnd()));
    images_.reset(::ImageList_Create(iconSize, iconSize, ILC_COLOR32 | ILC_MASK, static_cast<int>(images.size()), 0));
    for (UINT id : images) {
        fw::Icon icon(fw::LoadIconAt(fw::ProgramInstance(), id, iconSize));
        ::ImageList_AddIcon(images_.get(), icon.get());
    }
    tabs_.SetImageList(images_.get());
    // The tab font is built from the settings in points, converted at the same DPI as the icons.
    font_ = fw::CreatePointFont(settings.tabFont.name, settings.tabFont.size, settings.tabFont.bold, settings.tabFont.italic,
                                fw::WindowDpi(Hwnd()));
    tabs_.SetFont(font_.get(), false);
    // tabImages[i] indexes the image list, not the images vector, and needs one entry for each
    // caption; an image that no tab names stays unused.
    for (size_t i = 0; i < captions.size(); ++i)
        tabs_.InsertItem(static_cast<int>(i), fw::LoadText(captions[i]), tabImages[i]);
    return true;
}

// The tab control is first stretched over the whole client area, and AdjustRect(false) then
// shrinks a copy of that rectangle to the display area below or above the tabs.
void TabPane::LayoutPages() {
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    ::MoveWindow(tabs_.Hwnd(), 0, 0, r.right, r.bottom, TRUE);
    RECT area = r;
    tabs_.AdjustRect(false, area);
    int selected = Selected();
    // Each page is raised to the top of the z-order so it draws over the tab control it overlaps;
    // only the selected index is shown, so with no selection (-1) every page is hidden.
    for (size_t i = 0; i < pages_.size(); ++i) {
        ::MoveWindow(pages_[i], area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        ::SetWindowPos(pages_[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::ShowWindow(pages_[i], static_cast<int>(i) == selected ? SW_SHOW : SW_HIDE);
    }
}

void TabPane::OnSize(int, int) { LayoutPages(); }

int TabPane::Selected() const { return tabs_.Selected(); }

// Select changes only the tab strip and the layout; it does not call OnTabChanged, so code that
// selects a tab does not report it back as a user's choice.
void TabPane::Select(int index) {
    tabs_.Select(index);
    LayoutPages();
}

// Wraps round: with 3 tabs and tab 2 selected, next is (2 + 1) % 3 = 0. Because the change comes
// from code, OnTabChanged is called here directly, and focus moves into the new page.
void TabPane::SelectNext() {
    int count = tabs_.Count();
    if (count == 0) return;
    int next = (Selected() + 1) % count;
    Select(next);
    OnTabChanged(next);
    if (HWND page = PageWindow(next)) ::SetFocus(page);
}

LRESULT TabPane::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        // A click on a tab arrives as TCN_SELCHANGE; the pages are laid out again before derived
        // panes hear of the change.
        if (hdr->hwndFrom == tabs_.Hwnd() && hdr->code == TCN_SELCHANGE) {
            LayoutPages();
            OnTabChanged(Selected());
            return 0;
        }
    }
    // Focus given to the pane passes on to the selected page, or to the tab strip when that tab
    // has no page.
    if (msg == WM_SETFOCUS) {
        if (HWND page = PageWindow(Selected())) ::SetFocus(page);
        else ::SetFocus(tabs_.Hwnd());
        return 0;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == ID_NEXT_TAB) {
        SelectNext();
        return 0;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

// Three tabs: the captions are Tools, Registry and Help, and tabImages {2, 0, 1} give Tools the
// third icon (IDI_TAB_TOOLS), Registry the first (IDI_TAB_TREE) and Help the second
// (IDI_TAB_HELP).
bool CLeftView::CreateView(HWND parent) {
    const document::Settings& s = doc_.CurrentSettings();
    if (!CreatePane(parent, L"UVTarvexLeftPane", {IDS_TAB_TOOLS, IDS_TAB_REGISTRY, IDS_TAB_HELP},
                    {IDI_TAB_TREE, IDI_TAB_HELP, IDI_TAB_TOOLS}, {2, 0, 1},
                    s.downLeftTabs != 0, s))
        return false;
    // Page 0, the tools tree; each item's data is its command id.
    fw::TreeView tools = MakeTree(Hwnd());
    for (const ToolItem& t : kTools) {
        HTREEITEM item = tools.InsertItem(TVI_ROOT, fw::LoadText(t.text), t.command);
        // The INI editor's item holds the list of INI files.
        if (t.command == ID_TOOLS_INI_EDITOR) iniFiles_.Attach(tools, item);
    }
    AddPage(tools.Hwnd());

    // Page 1 is the key tree, page 2 the help tree; the pages must be added in this order to match
    // the captions.
    if (!tree_.Create(Hwnd())) return false;
    AddPage(tree_.Hwnd());

    AddPage(MakeTree(Hwnd()).Hwnd());
    FillHelpContents();
    // The key tree is the tab shown first.
    Select(1);
    return true;
}

// Lists each file in the program folder's doc subfolder whose extension starts with .htm as a
// top-level item of the help tree. A missing folder or no match leaves the tree empty.
void CLeftView::FillHelpContents() {
    fw::TreeView help(PageWindow(2));
    WIN32_FIND_DATAW fd;
    fw::FindHandle find(::FindFirstFileW((doc_.ProgramFolder() + L"doc\\*.htm*").c_str(), &fd));
    if (!find) return;
    do {
        help.InsertItem(TVI_ROOT, fd.cFileName, 0);
    } while (::FindNextFileW(find.get(), &fd));
}

LRESULT CLeftView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP) {
        // Coordinates are cast through short so points left of or above the pane, which arrive
        // while the mouse is captured during a drag, stay negative; they are client coordinates of
        // this pane.
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (tree_.OnMouse(msg, pt)) return 0;
    }
    // Losing the capture cancels a drag in progress; the message still goes on to the base
    // handler.
    if (msg == WM_CAPTURECHANGED) tree_.EndDrag();
    if (msg == panes::kMessageDropKey) {
        // Only a drop the value list is sending right now names a key; the message carries none.
        if (::InSendMessage() || panes::DroppingKey().empty()) return 0;
        std::wstring source = panes::DroppingKey();
        // The message's lParam carries the drop point in screen coordinates, as DropKey takes it.
        tree_.DropKey(source, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return 0;
    }
    // lParam -1 marks a context menu asked for from the keyboard; the tree places that menu itself
    // from its own selection.
    if (msg == WM_CONTEXTMENU && reinterpret_cast<HWND>(wp) == tree_.Hwnd() && lp == -1) {
        tree_.ShowContextMenuAt(POINT{0, 0}, true);
        return 0;
    }
    // In the tools tree only the INI file items have a menu, shown at the centre of the item's
    // text rectangle converted to screen coordinates.
    if (msg == WM_CONTEXTMENU && reinterpret_cast<HWND>(wp) == PageWindow(0) && lp == -1) {
        fw::TreeView tools(PageWindow(0));
        HTREEITEM item = tools.Selection();
        RECT r;
        if (iniFiles_.Holds(item) && tools.ItemRect(item, true, r)) {
            POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ::ClientToScreen(tools.Hwnd(), &pt);
            iniFiles_.ShowMenu(item, pt);
        }
        return 0;
    }
    if (msg == WM_NOTIFY) {
        LRESULT result = 0;
        // The key tree and then the INI file list get the first chance at every notification; the
        // first to claim it decides the result.
        if (tree_.OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        if (iniFiles_.OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == NM_DBLCLK || hdr->code == NM_RETURN) {
            fw::TreeView tree(hdr->hwndFrom);
            HTREEITEM selected = tree.Selection();
            if (!selected) return 0;
            if (tree.Hwnd() == PageWindow(0)) {
                ::PostMessageW(::GetAncestor(Hwnd(), GA_ROOT), WM_COMMAND, tree.ItemData(selected), 0);
            } else if (tree.Hwnd() == PageWindow(2)) {
                // The help file is opened through the document by its name under the Help: address
                // prefix; names longer than MAX_PATH characters are cut.
                doc_.OpenAddress(L"\\\\.\\Help:" + tree.ItemText(selected, MAX_PATH));
            }
            return 0;
        }
    }
    return TabPane::HandleMessage(msg, wp, lp);
}

bool CDownView::CreateView(HWND parent) {
    const document::Settings& s = doc_.CurrentSettings();
    // Six tabs whose caption order matches the tab constants. The image list has seven icons, and
    // tabImages {0, 1, 2, 4, 5, 6} skip the fourth, IDI_OUTPUT_SPARE, so tab 3 (registration)
    // shows IDI_OUTPUT_REGISTRATION.
    if (!CreatePane(parent, L"UVTarvexOutputPane",
                    {IDS_OUTPUT_BOOKMARKS, IDS_OUTPUT_SEARCH_RESULTS, IDS_OUTPUT_UNDO_JOURNAL,
                     IDS_OUTPUT_REGISTRATION, IDS_REGISTRY_INSPECTOR, IDS_OUTPUT_BACKUP},
                    {IDI_OUTPUT_BOOKMARKS, IDI_OUTPUT_SEARCH, IDI_OUTPUT_UNDO, IDI_OUTPUT_SPARE,
                     IDI_OUTPUT_REGISTRATION, IDI_OUTPUT_INSPECTOR, IDI_OUTPUT_BACKUP},
                    {0, 1, 2, 4, 5, 6},
                    s.downOutputTabs != 0, s))
        return false;
    // The lists of the output tabs; each fills with its own kind of results.
    for (int i = 0; i < 6; ++i) {
        // Pages are added in loop order, so page i belongs to tab i.
        if (i == kBookmarksTab) {
            if (!bookmarks_.CreateView(Hwnd())) return false;
            AddPage(bookmarks_.Hwnd());
            continue;
        }
        if (i == 1) {
            if (!results_.CreateView(Hwnd())) return false;
            // Lets the results pane ask whether its tab is the one the frame shows; bookmarks,
            // undo and backups get no such callback.
            results_.tabShown = [this] { return shownTab && shownTab() == kSearchResultsTab; };
            AddPage(results_.Hwnd());
            continue;
        }
        if (i == kRegistrationTab) {
            if (!registration_.CreateView(Hwnd())) return false;
            registration_.tabShown = [this] { return shownTab && shownTab() == kRegistrationTab; };
            AddPage(registration_.Hwnd());
            continue;
        }
        if (i == kInspectorTab) {
            if (!inspector_.CreateView(Hwnd())) return false;
            inspector_.tabShown = [this] { return shownTab && shownTab() == kInspectorTab; };
            AddPage(inspector_.Hwnd());
            continue;
        }
        if (i == kUndoTab) {
            if (!undo_.CreateView(Hwnd())) return false;
            AddPage(undo_.Hwnd());
            continue;
        }
        if (i == kBackupTab) {
            if (!backups_.CreateView(Hwnd())) return false;
            AddPage(backups_.Hwnd());
            continue;
        }
        HWND list = ::CreateWindowExW(0, WC_LISTVIEWW, L"",
                                      WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
                                      0, 0, 10, 10, Hwnd(), nullptr, fw::ProgramInstance(), nullptr);
        AddPage(list);
    }
    // Registered with the document only after every page exists, so OnUpdate never meets a
    // half-built pane.
    doc_.AddView(this);
    return true;
}

// Reaches the frame only for the user's choices, made by a click or by SelectNext; Select from
// OnUpdate does not come through here, so the two callbacks cannot feed each other.
void CDownView::OnTabChanged(int index) {
    if (tabChosen) tabChosen(index);
}

void CDownView::OnUpdate(fw::View*, int, const fw::ChangeNotice*) {
    // Whatever changed, the tab the frame shows stays the one selected.
    int tab = shownTab ? shownTab() : -1;
    // A tab of -1, or no shownTab callback, leaves the selection alone; the tab is reselected only
    // when it differs, so an update does not lay the pages out again for nothing.
    if (tab >= 0 && tab != Selected()) Select(tab);
}

// The caption is kept for painting and also set as the window text; the page starts at the size of
// the parent's client area.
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
    // The caption is drawn 12 pixels in from the left and 10 down, in bold Tahoma with a character
    // height of 16 logical units.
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
    // Registered with the document before the value list is created; the result of creating the
    // list is the result of the whole call.
    doc_.AddView(this);
    return list_.Create(Hwnd());
}

// The value list and a page share the same area; only one of them is visible at a time.
void CRightView::OnSize(int width, int height) {
    ::MoveWindow(list_.Hwnd(), 0, 0, width, height, TRUE);
    if (page_) ::MoveWindow(page_->Hwnd(), 0, 0, width, height, TRUE);
}

// The page is removed from the application's tab windows while its window still exists, then
// destroyed, and the value list comes back. With no page open nothing changes.
void CRightView::ClosePage() {
    if (!page_) return;
    if (fw::App* app = fw::App::Current()) app->RemoveTabWindow(page_->Hwnd());
    page_.reset();
    pageKind_ = document::kNoPage;
    ::ShowWindow(list_.Hwnd(), SW_SHOW);
}

// The page joins the application's tab windows, replaces the list on screen and takes the focus.
void CRightView::Adopt(std::unique_ptr<fw::Window> page) {
    page_ = std::move(page);
    if (fw::App* app = fw::App::Current()) app->AddTabWindow(page_->Hwnd());
    ::ShowWindow(list_.Hwnd(), SW_HIDE);
    ::SetFocus(page_->Hwnd());
}

// The page kind is recorded even when its page fails to be created. Each kind tries its own page;
// a failed creation drops through to the checks below and at last to a CaptionPage showing the
// document title, which also serves any kind not named here.
void CRightView::ShowPage() {
    const document::PageAddress& page = doc_.Page();
    pageKind_ = page.kind;
    if (page.kind == document::kPageEdit || page.kind == document::kPageNewValue) {
        auto editor = editors::MakeValuePage(doc_, page.text, page.valueName, page.number, page.kind == document::kPageNewValue);
        if (editor->CreatePage(Hwnd())) {
            Adopt(std::move(editor));
            return;
        }
    }
    if (page.kind == document::kPageFind) {
        auto find = std::make_unique<CFindView>(doc_, page.text, searchResults);
        if (find->CreatePage(Hwnd())) {
            Adopt(std::move(find));
            return;
        }
    }
    if (page.kind == document::kPageInspector) {
        auto inspector = std::make_unique<CRegInspView>(doc_, inspectorOutput);
        if (inspector->CreatePage(Hwnd())) {
            Adopt(std::move(inspector));
            return;
        }
    }
    if (page.kind == document::kPageRegistration) {
        auto registration = std::make_unique<CRegistView>(doc_, registrationOutput);
        if (registration->CreatePage(Hwnd())) {
            Adopt(std::move(registration));
            return;
        }
    }
    if (page.kind == document::kPageProblem) {
        auto problem = std::make_unique<CErrorForm>(doc_, page.number);
        if (problem->CreatePage(Hwnd())) {
            Adopt(std::move(problem));
            return;
        }
    }
    if (page.kind == document::kPageBugReport) {
        auto bugReport = std::make_unique<CBugReport>(doc_);
        if (bugReport->CreatePage(Hwnd())) {
            Adopt(std::move(bugReport));
            return;
        }
    }
    if (page.kind == document::kPageStartup) {
        auto startupPage = std::make_unique<CStratUpView>(doc_);
        if (startupPage->CreatePage(Hwnd())) {
            Adopt(std::move(startupPage));
            return;
        }
    }
    // Backup and the optimizer share the HiveJobPage base; both get endProgram so they can end the
    // program after Windows has taken a restart request.
    if (page.kind == document::kPageBackup || page.kind == document::kPageOptimizer) {
        std::unique_ptr<HiveJobPage> job;
        if (page.kind == document::kPageBackup) job = std::make_unique<CBackupView>(doc_);
        else job = std::make_unique<CDefragView>(doc_);
        job->endProgram = endProgram;
        if (job->CreatePage(Hwnd())) {
            Adopt(std::move(job));
            return;
        }
    }
    if (page.kind == document::kPageRestore) {
        auto restore = std::make_unique<CRestoreView>(doc_, page.number);
        restore->endProgram = endProgram;
        if (restore->CreatePage(Hwnd())) {
            Adopt(std::move(restore));
            return;
        }
    }
    if (page.kind == document::kPageIni) {
        auto ini = std::make_unique<CIniView>(doc_, page.text);
        if (ini->CreatePage(Hwnd())) {
            Adopt(std::move(ini));
            return;
        }
    }
    if (page.kind == document::kPageSettings) {
        auto settings = std::make_unique<CSettingsView>(doc_);
        if (settings->CreatePage(Hwnd())) {
            Adopt(std::move(settings));
            return;
        }
    }
    auto caption = std::make_unique<CaptionPage>();
    caption->CreatePage(Hwnd(), doc_.Title());
    page_ = std::move(caption);
    ::ShowWindow(list_.Hwnd(), SW_HIDE);
}

// The first update drops any page and opens the one the document's address names. A new address
// closes the page so the value list shows again.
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
    // Sent when a page closes itself; the list is refreshed because the page may have changed
    // values while it was hidden.
    case editors::kMessageClosePage:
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
        // A lost capture ends the list's drag, and the message goes on to the default handling.
        list_.EndDrag();
        break;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wp) == list_.Hwnd()) {
            // Passed on as they arrive, in screen coordinates or -1, -1 when the menu comes from
            // the keyboard.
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
