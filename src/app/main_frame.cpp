#include "app/main_frame.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "dialogs/message.h"
#include "editors/value_editor.h"
#include "framework/app.h"
#include "framework/dpi.h"
#include "framework/elevation.h"
#include "framework/profile.h"
#include "framework/worker.h"
#include "panes/ini_page.h"
#include <commdlg.h>

#include "dialogs/connect_dialog.h"
#include "dialogs/load_name_dialog.h"
#include "dialogs/persist_combo.h"
#include "dialogs/replace_dialog.h"

namespace app {
namespace {

// Main toolbar layout: command numbers, 0 for a separator. Images follow the commands.
const UINT kMainButtons[] = {ID_EDIT_FIND, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                             ID_VIEW_BOOKMARKS, ID_VIEW_SEARCH_RESULTS, ID_VIEW_UNDO_JOURNAL,
                             ID_VIEW_REGISTRATION_OUTPUT, ID_VIEW_INSPECTOR_OUTPUT,
                             ID_VIEW_BACKUP_OUTPUT, 0, ID_EDIT_OPEN, ID_EDIT_RENAME, ID_EDIT_DELETE,
                             0, ID_FILE_IMPORT, ID_FILE_EXPORT, 0, ID_EDIT_ADD_BOOKMARK, 0,
                             ID_EDIT_NEW_KEY, ID_NEW_DWORD_VALUE, ID_NEW_STRING_VALUE,
                             ID_NEW_BINARY_VALUE, ID_NEW_MULTI_STRING_VALUE,
                             ID_NEW_EXPAND_STRING_VALUE, ID_NEW_RESOURCE_LIST_VALUE,
                             ID_NEW_CUSTOM_VALUE, 0, ID_EDIT_PERMISSIONS, ID_EDIT_TAKE_OWNERSHIP};

// Tool page commands and the addresses they open.
struct PageCommand {
    UINT command;
    const wchar_t* address;
};
const PageCommand kPageCommands[] = {
    {ID_TOOLS_SEARCH, L"\\\\.\\Find:"}, {ID_TOOLS_INSPECTOR, L"\\\\.\\Rins:"},
    {ID_TOOLS_REGISTRATION, L"\\\\.\\Rsvr:"}, {ID_TOOLS_STARTUP, L"\\\\.\\Strt:"},
    {ID_TOOLS_BACKUP, L"\\\\.\\Rbkp:"}, {ID_TOOLS_OPTIMIZER, L"\\\\.\\Rdef:"},
    {ID_TOOLS_INI_EDITOR, L"\\\\.\\Rini:"}, {ID_TOOLS_SETTINGS, L"\\\\.\\Pref:"},
    {ID_HELP_BUG_REPORT, L"\\\\.\\Brep:"},
};

const wchar_t* kSection = L"settings";

LRESULT CALLBACK AddressEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                 DWORD_PTR frame) {
    // Enter in the address box goes to the address.
    if (msg == WM_KEYDOWN && wp == VK_RETURN) {
        ::PostMessageW(reinterpret_cast<HWND>(frame), WM_COMMAND, ID_ADDRESS_GO, 0);
        return 0;
    }
    if (msg == WM_CHAR && (wp == L'\r' || wp == L'\n')) return 0;
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

// The output tab buttons stay pressed while their tab is shown.
bool IsOutputTabCommand(UINT id) { return id >= ID_VIEW_BOOKMARKS && id < ID_VIEW_BOOKMARKS + 6; }

// The Edit menu's commands that act on the window with the focus, never on one out of it.
bool IsFocusEditCommand(UINT id) {
    return id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE || id == ID_EDIT_DELETE ||
           id == ID_EDIT_RENAME;
}

// What an edit command means in the bookmarks tree: rename and delete; the others nothing.
UINT BookmarkCommandFor(UINT id) {
    return id == ID_EDIT_RENAME ? ID_BOOKMARK_RENAME : id == ID_EDIT_DELETE ? ID_BOOKMARK_DELETE : 0;
}

// The minimised and maximised positions of a placement; -1 (and any negative figure) means
// "not set" and stays as it is.
POINT ScalePoint(POINT p, const fw::Dpi& d) { return {p.x < 0 ? p.x : d(p.x), p.y < 0 ? p.y : d(p.y)}; }
POINT UnscalePoint(POINT p, const fw::Dpi& d) { return {p.x < 0 ? p.x : d.Un(p.x), p.y < 0 ? p.y : d.Un(p.y)}; }

int Height(HWND hwnd) {
    RECT r{};
    if (hwnd && ::IsWindowVisible(hwnd)) ::GetWindowRect(hwnd, &r);
    return r.bottom - r.top;
}

}  // namespace

CMainFrame::CMainFrame(document::CTarvexDoc& doc) : doc_(doc) { BuildCommands(); }

FrameSettings ReadFrameSettings(const fw::Profile& profile) {
    auto get = [&](const wchar_t* name, int def) {
        return static_cast<int>(profile.GetInt(kSection, name, static_cast<UINT>(def)));
    };
    FrameSettings f;
    WINDOWPLACEMENT& p = f.placement;
    p.length = sizeof(p);
    p.flags = get(L"flags", 0);
    p.showCmd = get(L"showCmd", 1);
    p.ptMinPosition = {get(L"pt_min_x", 0), get(L"pt_min_y", 0)};
    p.ptMaxPosition = {get(L"pt_max_x", 0), get(L"pt_max_y", 0)};
    int x = get(L"x", 30), y = get(L"y", 20);
    p.rcNormalPosition = {x, y, x + get(L"cx", 750), y + get(L"cy", 520)};
    f.viewTree = get(L"view tree", 1);
    f.cxCur0 = get(L"cxCur0", 250);
    f.leftPaneCx = get(L"left pane cx", 250);
    f.leftPaneCy = get(L"left pane cy", 300);
    f.viewOutput = get(L"view output", -1);
    if (f.viewOutput < -1 || f.viewOutput > 5) f.viewOutput = -1;
    f.addressBarState = get(L"addressbarstate", 1);
    return f;
}

bool CMainFrame::CreateFrame(const std::wstring& appTitle) {
    appTitle_ = appTitle;
    layout_ = ReadFrameSettings(doc_.Profile());
    // Until the window stands on its monitor, the screen's DPI is the best guess; a monitor
    // of another DPI sends WM_DPICHANGED.
    dpi_ = fw::ScreenDpi();
    const int bigSize = fw::SystemMetric(SM_CXICON, dpi_), smallSize = fw::SystemMetric(SM_CXSMICON, dpi_);
    HICON big = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(IDI_PROGRAM),
                                                IMAGE_ICON, bigSize, bigSize, LR_SHARED));
    HICON small = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(IDI_PROGRAM),
                                                  IMAGE_ICON, smallSize, smallSize, LR_SHARED));
    if (!fw::Window::RegisterClass(kMainFrameClass, big, small, nullptr)) return false;
    HMENU menu = ::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    const RECT r = fw::ScaleRect(layout_.placement.rcNormalPosition, dpi_);
    return Create(WS_EX_ACCEPTFILES, kMainFrameClass, appTitle.c_str(),
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, r.left, r.top, r.right - r.left,
                  r.bottom - r.top, nullptr, menu);
}

bool CMainFrame::OnCreate() {
    dpi_ = fw::WindowDpi(Hwnd());
    if (!CreateBars()) return false;
    rows_ = std::make_unique<fw::Splitter>(fw::Splitter::Split::Rows);
    columns_ = std::make_unique<fw::Splitter>(fw::Splitter::Split::Columns);
    if (!rows_->CreateSplitter(Hwnd(), IDC_SPLITTER_ROWS) ||
        !columns_->CreateSplitter(rows_->Hwnd(), IDC_SPLITTER_COLUMNS))
        return false;
    left_ = std::make_unique<panes::CLeftView>(doc_);
    right_ = std::make_unique<panes::CRightView>(doc_);
    down_ = std::make_unique<panes::CDownView>(doc_);
    if (!left_->CreateView(columns_->Hwnd()) || !right_->CreateView(columns_->Hwnd()) ||
        !down_->CreateView(rows_->Hwnd()))
        return false;
    // An access-denied error offers to start again as administrator while this one is not.
    dialogs::SetElevationOffer({[] { return !fw::ProcessElevated(); }, [this] { RestartAsAdministrator(); }});
    down_->tabChosen = [this](int tab) { layout_.viewOutput = tab; };
    down_->shownTab = [this] { return layout_.viewOutput; };
    // The search results: the find page starts into them, a hit opens in the tree and the list,
    // and a running search shows in the status bar's third part.
    panes::CSearchOutput& results = down_->Results();
    right_->searchResults = &results;
    results.keyTrees = {&left_->Tree()};
    results.valueLists = {&right_->Values()};
    results.showStatus = [this](const std::wstring& text, HICON icon) {
        status_.SetText(3, text);
        status_.SetIcon(3, icon);
    };
    // The inspector: its page starts scans in the output tab, which shows its progress in the
    // status bar's first two parts.
    panes::CRegInspOutput& inspector = down_->Inspector();
    right_->inspectorOutput = &inspector;
    inspector.showStatus = [this](int part, const std::wstring& text, HICON icon) {
        status_.SetText(part, text);
        status_.SetIcon(part, icon);
    };
    // The component registration: its page starts runs in the output tab, which shows its
    // progress in the status bar's first and third parts.
    panes::CRegistOutput& registration = down_->Registration();
    right_->registrationOutput = &registration;
    registration.showStatus = [this](int part, const std::wstring& text, HICON icon) {
        status_.SetText(part, text);
        status_.SetIcon(part, icon);
    };
    // Once Windows took the restart a maintenance page asked for, the program ends as usual.
    right_->endProgram = [this] { ::PostMessageW(Hwnd(), WM_CLOSE, 0, 0); };
    // The bookmarks: a go-to selects the key in the key tree.
    down_->Bookmarks().Bookmarks().keyTrees = {&left_->Tree()};
    columns_->SetPanes(left_->Hwnd(), right_->Hwnd());
    rows_->SetPanes(columns_->Hwnd(), down_->Hwnd());
    return true;
}

bool CMainFrame::CreateBars() {
    HINSTANCE program = fw::ProgramInstance();
    rebar_ = fw::Rebar(::CreateWindowExW(WS_EX_TOOLWINDOW, REBARCLASSNAMEW, L"",
                                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                             RBS_BANDBORDERS | RBS_VARHEIGHT | CCS_TOP | CCS_NODIVIDER,
                                         0, 0, 0, 0, Hwnd(), nullptr, program, nullptr));
    if (!rebar_) return false;
    const DWORD barStyle = WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST |
                           TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                           CCS_NORESIZE | CCS_NOPARENTALIGN;

    // Main toolbar.
    toolbar_ = fw::Toolbar(::CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", barStyle, 0, 0, 0, 0, rebar_.Hwnd(),
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_MAIN_TOOLBAR)), program, nullptr));
    if (!toolbar_) return false;
    toolbar_.SetButtonStructSize();
    LoadBarImages();
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (UINT id : kMainButtons) {
        TBBUTTON b{};
        if (id == 0) {
            b.fsStyle = BTNS_SEP;
        } else {
            b.iBitmap = image++;
            b.idCommand = static_cast<int>(id);
            b.fsState = CommandAvailable(id) ? TBSTATE_ENABLED : 0;
            b.fsStyle = IsOutputTabCommand(id) ? BTNS_CHECK : BTNS_BUTTON;
            b.iString = -1;
        }
        buttons.push_back(b);
    }
    toolbar_.AddButtons(buttons.data(), buttons.size());
    SizeToolbarButtons();

    // Address toolbar: connect, the address box in place of a separator, go.
    addressBar_ = fw::Toolbar(::CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", barStyle, 0, 0, 0, 0, rebar_.Hwnd(),
                                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_ADDRESS_TOOLBAR)), program, nullptr));
    if (!addressBar_) return false;
    addressBar_.SetButtonStructSize();
    std::wstring connectText = fw::LoadText(IDS_ADDRESS_CONNECT), goText = fw::LoadText(IDS_ADDRESS_GO);
    TBBUTTON ab[3] = {};
    ab[0].iBitmap = 0;
    ab[0].idCommand = ID_FILE_CONNECT;
    ab[0].fsState = TBSTATE_ENABLED;
    ab[0].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    ab[0].iString = reinterpret_cast<INT_PTR>(connectText.c_str());
    ab[1].iBitmap = fw::Scale(300, dpi_);
    ab[1].idCommand = IDC_ADDRESS_BOX;
    ab[1].fsStyle = BTNS_SEP;
    ab[2].iBitmap = 2;
    ab[2].idCommand = ID_ADDRESS_GO;
    ab[2].fsState = TBSTATE_ENABLED;
    ab[2].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    ab[2].iString = reinterpret_cast<INT_PTR>(goText.c_str());
    addressBar_.SetExtendedStyle(TBSTYLE_EX_MIXEDBUTTONS);
    addressBar_.AddButtons(ab, 3);
    addressBar_.AutoSize();
    addressBox_ = fw::ComboBox(::CreateWindowExW(0, WC_COMBOBOXW, L"",
                                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN |
                                                     CBS_AUTOHSCROLL,
                                                 0, fw::Scale(1, dpi_), fw::Scale(300, dpi_), fw::Scale(100, dpi_), addressBar_.Hwnd(),
                                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_ADDRESS_BOX)), program, nullptr));
    if (!addressBox_) return false;
    MakeAddressFont();
    dialogs::CPersistComboBox history(doc_.Profile().SectionPath(L"addressbar"),
                                  static_cast<size_t>(doc_.CurrentSettings().maxStrings));
    history.Attach(addressBox_.Hwnd());
    history.Load();
    if (HWND edit = ::FindWindowExW(addressBox_.Hwnd(), nullptr, L"Edit", nullptr))
        ::SetWindowSubclass(edit, &AddressEditProc, 1, reinterpret_cast<DWORD_PTR>(Hwnd()));

    // Bands: the toolbar, then the address bar on a row of its own.
    auto addBand = [&](const fw::Toolbar& child, bool newRow) {
        SIZE size = child.MaxSize();
        REBARBANDINFOW band{};
        band.cbSize = sizeof(band);
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_SIZE | RBBIM_ID;
        band.fStyle = RBBS_GRIPPERALWAYS | RBBS_CHILDEDGE | RBBS_FIXEDBMP | (newRow ? RBBS_BREAK : 0);
        band.hwndChild = child.Hwnd();
        band.cxMinChild = child.Hwnd() == addressBar_.Hwnd() ? fw::Scale(200, dpi_) : size.cx;
        band.cyMinChild = std::max<int>(size.cy, fw::Scale(22, dpi_));
        band.cx = 10000;
        band.wID = static_cast<UINT>(::GetDlgCtrlID(child.Hwnd()));
        rebar_.InsertBand(band);
    };
    addBand(toolbar_, false);
    addBand(addressBar_, true);

    status_ = fw::StatusBar(::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP,
                                              0, 0, 0, 0, Hwnd(), nullptr, program, nullptr));
    if (!status_) return false;
    const int part = fw::Scale(85, dpi_);
    int parts[4] = {0, part, 2 * part, -1};
    status_.SetParts(4, parts);
    for (int i = 1; i <= 3; ++i) status_.SetText(i, fw::LoadText(IDS_INDICATOR_FIRST + i));
    return true;
}

void CMainFrame::LoadBarImages() {
    HINSTANCE program = fw::ProgramInstance();
    // The strips are drawn at 96 DPI only: other DPIs get them resampled.
    toolbarImages_.reset(fw::LoadImageStrip(program, IDB_MAIN_TOOLBAR, 16, 15, RGB(255, 0, 255), dpi_));
    toolbar_.SetImageList(toolbarImages_.get());
    addressImages_.reset(fw::LoadImageStrip(program, IDB_ADDRESS_BAR, 18, 18, RGB(255, 0, 255), dpi_));
    if (addressBar_) addressBar_.SetImageList(addressImages_.get());
}

void CMainFrame::SizeToolbarButtons() {
    // Each button is 8 pixels wider and 7 higher than its picture.
    toolbar_.SetButtonSize(fw::Scale(16, dpi_) + fw::Scale(8, dpi_), fw::Scale(15, dpi_) + fw::Scale(7, dpi_));
    toolbar_.AutoSize();
}

void CMainFrame::MakeAddressFont() {
    LOGFONTW lf{};
    lf.lfHeight = 13;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"MS Shell Dlg");
    addressFont_ = fw::CreateScaledFont(lf, dpi_);
    addressBox_.SetFont(addressFont_.get(), true);
}

void CMainFrame::OnDpiChanged(int dpi, const RECT& suggested) {
    // Pane sizes are kept in 96-DPI units across the change.
    const int oldDpi = dpi_;
    const int leftWidth = fw::Unscale(columns_->Ideal(), oldDpi);
    const int topHeight = fw::Unscale(rows_->FirstSize(), oldDpi);
    dpi_ = dpi;
    const fw::Dpi d{dpi_};
    LoadBarImages();
    SizeToolbarButtons();
    addressBar_.SetButtonWidth(IDC_ADDRESS_BOX, d(300));
    addressBar_.AutoSize();
    MakeAddressFont();
    for (UINT band = 0; band < 2; ++band) {
        const fw::Toolbar& child = band == 0 ? toolbar_ : addressBar_;
        SIZE size = child.MaxSize();
        REBARBANDINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = RBBIM_CHILDSIZE;
        info.cxMinChild = band == 1 ? d(200) : size.cx;
        info.cyMinChild = std::max<int>(size.cy, d(22));
        rebar_.SetBandInfo(band, info);
    }
    if (layout_.viewTree) columns_->SetFirst(d(leftWidth), d(150));
    columns_->SetSecondSmallest(d(200));
    if (rows_->SecondShown()) rows_->SetFirst(d(topHeight), d(50));
    client_ = {};  // no share of the old height to keep: the sizes above are the new ones
    ::SetWindowPos(Hwnd(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    OnSize(r.right, r.bottom);
}

void CMainFrame::LayoutAddressBar() {
    RECT bar;
    ::GetClientRect(addressBar_.Hwnd(), &bar);
    RECT first = addressBar_.ItemRect(0);
    int w = first.right - first.left;
    const fw::Dpi d{dpi_};
    int width = bar.right - static_cast<int>(1.7 * w) - d(4);
    if (width < d(60)) width = d(60);
    addressBar_.SetButtonWidth(IDC_ADDRESS_BOX, width + d(8));
    ::MoveWindow(addressBox_.Hwnd(), first.right + d(2), d(1), width, d(100), TRUE);
}

void CMainFrame::ShowFirstTime() {
    bool output = layout_.viewOutput >= 0;
    const fw::Dpi d{dpi_};
    rows_->ShowSecond(output);
    rows_->SetFirst(d(layout_.leftPaneCy), d(200));
    columns_->SetFirst(layout_.viewTree ? d(layout_.leftPaneCx) : 0, d(150));
    columns_->SetSecondSmallest(d(200));
    if (output) down_->Select(layout_.viewOutput);
    // The stored placement is in 96-DPI units.
    WINDOWPLACEMENT placement = layout_.placement;
    placement.rcNormalPosition = fw::ScaleRect(placement.rcNormalPosition, dpi_);
    placement.ptMinPosition = ScalePoint(placement.ptMinPosition, d);
    placement.ptMaxPosition = ScalePoint(placement.ptMaxPosition, d);
    ::SetWindowPlacement(Hwnd(), &placement);
    ::ShowWindow(Hwnd(), layout_.placement.showCmd);
    ::ShowWindow(rebar_.Hwnd(), SW_SHOW);
    rebar_.ShowBand(1, layout_.addressBarState > 0);
    shown_ = true;
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    OnSize(r.right, r.bottom);
    ::UpdateWindow(Hwnd());
}

void CMainFrame::OnSize(int width, int height) {
    // Bars and panes report sizes while they are being created.
    if (!rebar_ || !status_ || !rows_ || !columns_ || !down_ || ::IsIconic(Hwnd())) return;
    rebar_.FitParent();
    status_.FitParent();
    // Only the widths follow the window; the texts of panes 1-3 belong to whoever wrote them.
    const int part = fw::Scale(85, dpi_);
    int parts[4] = {width - 3 * part, width - 2 * part, width - part, -1};
    if (parts[0] < 0) parts[0] = 0;
    status_.SetParts(4, parts);
    LayoutAddressBar();
    int top = Height(rebar_.Hwnd()), bottom = Height(status_.Hwnd());
    int areaHeight = height - top - bottom;
    if (areaHeight < 0) areaHeight = 0;
    int oldHeight = client_.bottom - client_.top;
    if (shown_ && rows_->SecondShown() && oldHeight > 0 && areaHeight != oldHeight) {
        // The top row keeps its share of the height.
        layout_.leftPaneCy = fw::Unscale(rows_->FirstSize(), dpi_);
        int scaled = static_cast<int>(static_cast<long long>(rows_->FirstSize()) * areaHeight / oldHeight);
        rows_->SetFirst(scaled, fw::Scale(50, dpi_));
    }
    ::MoveWindow(rows_->Hwnd(), 0, top, width, areaHeight, TRUE);
    rows_->Layout();
    columns_->Layout();
    client_ = {0, 0, width, areaHeight};
}

LRESULT CMainFrame::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITMENUPOPUP:
        UpdateMenu(reinterpret_cast<HMENU>(wp));
        return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == TTN_GETDISPINFOW) {
            // Button tips: the menu text of the command.
            auto* tip = reinterpret_cast<NMTTDISPINFOW*>(lp);
            static wchar_t text[128];
            text[0] = 0;
            ::GetMenuStringW(::GetMenu(Hwnd()), static_cast<UINT>(hdr->idFrom), text, 128, MF_BYCOMMAND);
            std::wstring clean;
            for (const wchar_t* p = text; *p && *p != L'\t'; ++p)
                if (*p != L'&') clean += *p;
            wcsncpy(text, clean.c_str(), 127);
            tip->lpszText = text;
            return 0;
        }
        if (hdr->hwndFrom == rebar_.Hwnd() && (hdr->code == RBN_HEIGHTCHANGE || hdr->code == RBN_CHILDSIZE)) {
            RECT r;
            ::GetClientRect(Hwnd(), &r);
            if (hdr->code == RBN_HEIGHTCHANGE) OnSize(r.right, r.bottom);
            else if (addressBox_) LayoutAddressBar();
            return 0;
        }
        break;
    }
    case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(wp);
        UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
            std::wstring file(length + 1, L'\0');
            ::DragQueryFileW(drop, i, file.data(), length + 1);
            file.resize(length);
            doc_.OpenAddress(file);
        }
        ::DragFinish(drop);
        // A file dropped is imported: the tree reads the current key again, as after Import.
        if (count > 0) ::PostMessageW(Hwnd(), WM_COMMAND, ID_VIEW_REFRESH, 0);
        return 0;
    }
    case WM_SETFOCUS:
        if (right_ && right_->Hwnd()) ::SetFocus(right_->Hwnd());
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
        return 0;
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

void CMainFrame::BuildCommands() {
    auto showAddressAgain = [this] {
        // Shows the current address again; the document and its journal stay as they are.
        // The tree reads the current key's subkeys anew (an import may have added some).
        if (left_) left_->Tree().RereadAddress();
        doc_.UpdateAllViews(nullptr, document::kHintAddress);
    };
    auto help = [this](UINT page) { doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(page)); };
    commands_ = {
        {ID_FILE_CONNECT, {}, [this] { Connect(); }},
        {ID_APP_EXIT, {}, [this] { ::PostMessageW(Hwnd(), WM_CLOSE, 0, 0); }},
        {ID_FILE_NEW, {}, showAddressAgain},
        {ID_VIEW_REFRESH, {}, showAddressAgain},
        {ID_ADDRESS_GO, {}, [this] { Go(); }},
        {ID_FILE_CHECK_UPDATES, {}, [this] { StartUpdateProgram(); }},
        {ID_EDIT_UNDO, [this] { return !doc_.Journal().Actions().empty(); }, [this] { doc_.UndoNewest(); }},
        {ID_FILE_FLUSH_KEY, [this] { return !doc_.CurrentAddress().empty() && reg::IsLocalPath(doc_.CurrentAddress()); },
         [this] { doc_.FlushCurrentKey(); }},
        {ID_FILE_EXPORT, [this] { return doc_.CanExport(); }, [this] { FileCommand(ID_FILE_EXPORT); }},
        {ID_FILE_IMPORT, {}, [this] { FileCommand(ID_FILE_IMPORT); }},
        {ID_FILE_LOAD_HIVE, [this] { return doc_.CanLoadHive(); }, [this] { FileCommand(ID_FILE_LOAD_HIVE); }},
        {ID_FILE_UNLOAD_HIVE, [this] { return doc_.CanUnloadHive(); },
         [this] {
             if (!doc_.CanUnloadHive()) return;
             if (DWORD rc = doc_.UnloadHive()) dialogs::ShowErrorMessage(dialogs::kMessageError, L"", rc);
         }},
        {ID_VIEW_TOOLBAR, {}, [this] { ToggleBar(ID_VIEW_TOOLBAR); },
         [this] { return rebar_.BandCount() > 0 && ::IsWindowVisible(toolbar_.Hwnd()); }},
        {ID_VIEW_ADDRESS_BAR, {}, [this] { ToggleBar(ID_VIEW_ADDRESS_BAR); }, [this] { return layout_.addressBarState > 0; }},
        {ID_VIEW_STATUS_BAR, {}, [this] { ToggleBar(ID_VIEW_STATUS_BAR); },
         [this] { return ::IsWindowVisible(status_.Hwnd()) != FALSE; }},
        {ID_NEXT_PANE, {}, [this] { MovePaneFocus(true); }},
        {ID_PREV_PANE, {}, [this] { MovePaneFocus(false); }},
        {ID_NEXT_TAB, {},
         [this] {
             int pane = FocusPane();
             if (pane == panes::kFocusLeft) left_->SelectNext();
             if (pane == panes::kFocusOutput) down_->SelectNext();
         }},
        // Taken by the key tree and the value list while they have the commands; from
        // anywhere else the find page opens for the whole registry.
        {ID_EDIT_FIND, {}, [this] { doc_.OpenAddress(L"\\\\.\\Find:"); }},
        {ID_RESULTS_GO_TO, [this] { return down_ && down_->Results().HasSelection(); },
         [this] { if (down_) down_->Results().GoToHit(); }},
        {ID_HELP_TOPICS, {}, [help] { help(IDS_HELP_TOPICS_PAGE); }},
        {ID_HELP_GETTING_STARTED, {}, [help] { help(IDS_HELP_GETTING_STARTED_PAGE); }},
    };
    for (int tab = 0; tab < 6; ++tab)
        commands_.push_back({static_cast<UINT>(ID_VIEW_BOOKMARKS + tab), {}, [this, tab] { ToggleOutputTab(tab); },
                             [this, tab] { return layout_.viewOutput == tab; }});
    for (const PageCommand& p : kPageCommands)
        commands_.push_back({p.command, {}, [this, address = p.address] { doc_.OpenAddress(address); }});
    // The journal menu works on the undo pane's rows, wherever the focus is.
    for (UINT id : {ID_JOURNAL_UNDO_SELECTED, ID_JOURNAL_UNDO_ALL, ID_JOURNAL_FORGET_SELECTED, ID_JOURNAL_FORGET_ALL})
        commands_.push_back({id,
                             [this, id] {
                                 bool enabled = false;
                                 return down_ && down_->Undo().CommandState(id, enabled) && enabled;
                             },
                             [this, id] {
                                 if (down_) down_->Undo().OnCommand(id);
                             }});
    // The bookmarks menu works on the bookmarks tree, wherever the focus is.
    for (UINT id : {ID_BOOKMARK_GO_TO, ID_BOOKMARK_EXPAND, ID_BOOKMARK_COLLAPSE, ID_BOOKMARK_RENAME, ID_BOOKMARK_DELETE})
        commands_.push_back({id,
                             [this, id] {
                                 bool enabled = false;
                                 return down_ && down_->Bookmarks().Bookmarks().CommandState(id, enabled) && enabled;
                             },
                             [this, id] {
                                 if (down_) down_->Bookmarks().Bookmarks().OnCommand(id);
                             }});
}

const CMainFrame::FrameCommand* CMainFrame::FindCommand(UINT id) const {
    for (const FrameCommand& c : commands_)
        if (c.id == id) return &c;
    return nullptr;
}

bool CMainFrame::CommandAvailable(UINT id) const { return FindCommand(id) != nullptr; }

bool CMainFrame::TreeTakesCommands() const {
    return left_ && FocusPane() == panes::kFocusLeft && left_->Selected() == 1;
}

bool CMainFrame::ListTakesCommands() const { return right_ && right_->PageKind() == document::kNoPage; }

bool CMainFrame::ListTakesCommand(UINT id) const {
    return ListTakesCommands() && (!IsFocusEditCommand(id) || FocusPane() == panes::kFocusRight);
}

bool CMainFrame::BookmarksHaveFocus() const {
    return down_ && down_->Bookmarks().Bookmarks().Hwnd() && ::GetFocus() == down_->Bookmarks().Bookmarks().Hwnd();
}

panes::CIniView* CMainFrame::FocusedIniPage() const {
    if (!right_ || right_->PageKind() != document::kPageIni || FocusPane() != panes::kFocusRight) return nullptr;
    return dynamic_cast<panes::CIniView*>(right_->Page());
}

CMainFrame::CommandLook CMainFrame::Look(UINT id) {
    bool enabled = false, checked = false;
    if (IsFocusEditCommand(id) && BookmarksHaveFocus()) {
        const UINT command = BookmarkCommandFor(id);
        return {command && down_->Bookmarks().Bookmarks().CommandState(command, enabled) && enabled, std::nullopt};
    }
    if (id == ID_EDIT_RENAME && FocusedIniPage()) return {true, std::nullopt};
    if (TreeTakesCommands() && left_->Tree().CommandState(id, enabled)) return {enabled, std::nullopt};
    if (ListTakesCommand(id) && right_->Values().CommandState(id, enabled, checked)) return {enabled, checked};
    const FrameCommand* command = FindCommand(id);
    if (!command) return {false, false};
    return {!command->enabled || command->enabled(), command->checked && command->checked()};
}

void CMainFrame::UpdateToolbar() {
    if (!toolbar_) return;
    for (UINT id : kMainButtons) {
        if (id == 0) continue;
        CommandLook look = Look(id);
        if (look.enabled != toolbar_.IsButtonEnabled(id)) toolbar_.EnableButton(id, look.enabled);
        if (IsOutputTabCommand(id)) toolbar_.CheckButton(id, look.checked.value_or(false));
    }
}

void CMainFrame::UpdateMenu(HMENU menu) {
    int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        UINT id = ::GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        CommandLook look = Look(id);
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (look.enabled ? MF_ENABLED : MF_GRAYED));
        if (look.checked) ::CheckMenuItem(menu, id, MF_BYCOMMAND | (*look.checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CMainFrame::OnCommand(UINT id, UINT, HWND control) {
    if (control == addressBox_.Hwnd()) return;  // notifications of the box itself
    if (RouteEditCommand(id)) return;
    // F2 and Ctrl+Del in the bookmarks tree rename and delete bookmarks, and no edit command
    // there reaches the value list.
    if (IsFocusEditCommand(id) && BookmarksHaveFocus()) {
        if (const UINT command = BookmarkCommandFor(id)) down_->Bookmarks().Bookmarks().OnCommand(command);
        return;
    }
    if (id == ID_EDIT_RENAME) {
        if (panes::CIniView* page = FocusedIniPage()) {
            page->RenameSelected();
            return;
        }
    }
    // The key tree's commands while it has the focus, else the value list's while it is shown
    // (its edit commands only while the focus is in it).
    if (TreeTakesCommands() && left_->Tree().OnCommand(id)) return;
    if (ListTakesCommand(id) && id != ID_VIEW_REFRESH && right_->Values().OnCommand(id)) return;
    if (const FrameCommand* command = FindCommand(id)) command->run();
}

void CMainFrame::ToggleBar(UINT id) {
    if (id == ID_VIEW_STATUS_BAR) {
        ::ShowWindow(status_.Hwnd(), ::IsWindowVisible(status_.Hwnd()) ? SW_HIDE : SW_SHOW);
    } else {
        int band = id == ID_VIEW_TOOLBAR ? 0 : 1;
        bool show = !::IsWindowVisible((band == 0 ? toolbar_ : addressBar_).Hwnd());
        rebar_.ShowBand(band, show);
        if (id == ID_VIEW_ADDRESS_BAR) layout_.addressBarState = show ? 1 : 0;
    }
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    OnSize(r.right, r.bottom);
}

void CMainFrame::FileCommand(UINT id) {
    if ((id == ID_FILE_EXPORT && !doc_.CanExport()) || (id == ID_FILE_LOAD_HIVE && !doc_.CanLoadHive())) return;
    static const wchar_t kFilters[] =
        L"Vozivora Dudadozi Files (*.rxp)\0*.rxp\0Registry Hive Files (*.*)\0*.*\0Regedit Files (*.reg)\0*.reg\0";
    static const wchar_t kHiveFilter[] = L"Registry Hive Files (*.*)\0*.*\0";
    wchar_t file[MAX_PATH] = {};
    wchar_t title[MAX_PATH] = {};
    if (id == ID_FILE_EXPORT) reg::PathLastPart(doc_.CurrentAddress()).copy(file, MAX_PATH - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = Hwnd();
    ofn.lpstrFilter = id == ID_FILE_LOAD_HIVE ? kHiveFilter : kFilters;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = MAX_PATH;
    if (id == ID_FILE_EXPORT) {
        ofn.lpstrTitle = L"Export Registry Key As ....";
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
        if (!::GetSaveFileNameW(&ofn)) return;
        doc_.ExportCurrentKey(file, static_cast<int>(ofn.nFilterIndex));
        return;
    }
    ofn.lpstrTitle = id == ID_FILE_IMPORT ? L"Import File" : L"Load File";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&ofn)) return;
    if (id == ID_FILE_IMPORT) {
        doc_.ImportIntoCurrentKey(file, static_cast<int>(ofn.nFilterIndex));
        ::PostMessageW(Hwnd(), WM_COMMAND, ID_VIEW_REFRESH, 0);
        return;
    }
    dialogs::CLoadNameDlg name;
    if (name.DoModal(Hwnd()) != IDOK) return;
    DWORD rc = doc_.LoadHive(file, name.Name());
    if (rc) dialogs::ShowErrorMessage(dialogs::kMessageError, L"", rc);
}

void CMainFrame::ToggleOutputTab(int tab) {
    if (layout_.viewOutput != tab) {
        layout_.viewOutput = tab;
        rows_->ShowSecond(true);
        rows_->SetFirst(fw::Scale(layout_.leftPaneCy, dpi_), fw::Scale(50, dpi_));
        rows_->Layout();
        down_->Select(tab);
    } else {
        layout_.viewOutput = -1;
        if (rows_->SecondShown()) layout_.leftPaneCy = fw::Unscale(rows_->FirstSize(), dpi_);
        rows_->ShowSecond(false);
        rows_->Layout();
    }
}

bool CMainFrame::RouteEditCommand(UINT id) {
    // Rename (F2) too: typed in a text box, it must not start renaming a row out of sight.
    static const UINT kEditCommands[] = {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO,
                                         ID_EDIT_REDO, ID_EDIT_DELETE, ID_EDIT_RENAME};
    if (std::find(std::begin(kEditCommands), std::end(kEditCommands), id) == std::end(kEditCommands)) return false;
    HWND focus = ::GetFocus();
    if (!focus) return false;
    // A value page edits in its data control as its context menu does.
    auto* page = right_ ? dynamic_cast<editors::CValuePage*>(right_->Page()) : nullptr;
    if (page && page->HasEditMenu() && focus == ::GetDlgItem(page->Hwnd(), IDC_VALUE_DATA)) {
        page->EditCommand(id);
        return true;
    }
    wchar_t cls[32] = {};
    ::GetClassNameW(focus, cls, 32);
    if (::lstrcmpiW(cls, L"Edit") != 0 && ::_wcsnicmp(cls, L"RichEdit", 8) != 0) return false;
    fw::EditBox box(focus);
    switch (id) {
    case ID_EDIT_COPY: box.Copy(); break;
    case ID_EDIT_CUT: box.Cut(); break;
    case ID_EDIT_PASTE: box.Paste(); break;
    case ID_EDIT_UNDO: box.Undo(); break;
    case ID_EDIT_DELETE: box.Clear(); break;
    default: break;  // a text box has no redo and no rename of its own
    }
    return true;
}

int CMainFrame::FocusPane() const {
    HWND focus = ::GetFocus();
    if (!focus) return 0;
    auto within = [focus](HWND pane) { return pane && (focus == pane || ::IsChild(pane, focus)); };
    if (within(left_->Hwnd())) return panes::kFocusLeft;
    if (within(right_->Hwnd())) return panes::kFocusRight;
    if (within(down_->Hwnd())) return panes::kFocusOutput;
    return 0;
}

void CMainFrame::MovePaneFocus(bool next) {
    // Left, right, output in a ring; a pane that is not on screen (the collapsed tree, the
    // hidden output pane) is passed over, so keys never act in a window the user cannot see.
    HWND ring[3] = {left_->Hwnd(), right_->Hwnd(), down_->Hwnd()};
    int at = FocusPane() == panes::kFocusLeft ? 0 : FocusPane() == panes::kFocusRight ? 1 : FocusPane() == panes::kFocusOutput ? 2 : -1;
    if (at < 0) return;
    for (int step = 1; step < 3; ++step) {
        HWND target = ring[(at + (next ? step : 3 - step)) % 3];
        if (::IsWindowVisible(target)) {
            ::SetFocus(target);
            return;
        }
    }
}

void CMainFrame::Go() {
    int length = ::GetWindowTextLengthW(addressBox_.Hwnd());
    if (length <= 0) return;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(addressBox_.Hwnd(), text.data(), length + 1)));
    if (text.empty()) return;
    doc_.OpenAddress(text);
    PushAddress(text, doc_.CurrentSettings().maxStrings);
    doc_.UpdateAllViews(nullptr, document::kHintAddress);
    // A typed file path is imported: the tree reads the current key again, as after Import.
    if (text.size() > 1 && text[1] == L':') ::PostMessageW(Hwnd(), WM_COMMAND, ID_VIEW_REFRESH, 0);
}

void CMainFrame::StartUpdateProgram() {
    std::wstring path = doc_.ProgramFolder() + L"update.exe";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    ::GetStartupInfoW(&si);
    PROCESS_INFORMATION pi{};
    if (::CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                         nullptr, nullptr, &si, &pi)) {
        fw::Handle thread(pi.hThread), process(pi.hProcess);  // nothing waits for the program
        ::PostMessageW(Hwnd(), WM_COMMAND, ID_APP_EXIT, 0);
        return;
    }
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        dialogs::ShowTextMessage(dialogs::kMessageError, IDS_UPDATE_MISSING);
    else
        dialogs::ShowErrorMessage(dialogs::kMessageError, L"", error);
}

void CMainFrame::Connect() {
    dialogs::CConnectRegistryDialog dialog(doc_.Profile().SectionPath(L"names"));
    if (dialog.DoModal(Hwnd()) != IDOK) return;
    ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    MSG msg;
    if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    reg::ConnectToMachine(
        dialog.Choice(), doc_.Machines(),
        [](LONG code) { dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(code)); },
        [this](const std::wstring& machine) {
            doc_.OpenAddress(machine);
            fw::ChangeNotice notice{std::wstring(reg::StripMachinePrefix(machine)), L"", L""};
            doc_.UpdateAllViews(nullptr, document::kHintMachineConnected, &notice);
            // The list shows the computer just connected: its roots.
            doc_.UpdateAllViews(nullptr, document::kHintAddress);
        });
    ::SetCursor(previous);
}

void CMainFrame::SetTitle(const std::wstring& title) {
    std::wstring caption = title.empty() ? appTitle_ : title + L" - " + appTitle_;
    ::SetWindowTextW(Hwnd(), caption.c_str());
}

void CMainFrame::SetStatusText(const std::wstring& text) {
    if (status_) status_.SetText(0, text);
}

void CMainFrame::PushAddress(const std::wstring& address, int maxStrings) {
    if (!addressBox_ || address.empty()) return;
    int found = addressBox_.FindExact(address);
    if (found != CB_ERR) addressBox_.DeleteString(found);
    int count = addressBox_.Count();
    if (maxStrings > 0 && count >= maxStrings) addressBox_.DeleteString(count - 1);
    addressBox_.InsertString(0, address);
    addressBox_.Select(0);
}

bool CMainFrame::AskImport(const std::wstring& file) {
    std::wstring text = L"You are going to execute the following registry script file:\n" + file +
                        L"\nTo import choose \"Yes\", to cancel choose \"Cancel\"";
    return ::MessageBoxW(Hwnd(), text.c_str(), appTitle_.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CMainFrame::ShowImportResult(const std::wstring& text) {
    ::MessageBoxW(Hwnd(), text.c_str(), appTitle_.c_str(), MB_OK);
}

int CMainFrame::ShowMessage(document::MessageKind kind, const std::wstring& text, DWORD code) {
    return dialogs::ShowErrorMessage(kind, text, code);
}

int CMainFrame::AskReplace(const reg::ReplaceQuestion& question) {
    dialogs::CReplaceMsgDlg dialog(question, doc_.Windows9x());
    return static_cast<int>(dialog.DoModal(Hwnd()));
}

void CMainFrame::SetBusy(bool busy) {
    if (busy) busyCursor_ = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    else ::SetCursor(busyCursor_);
}

void CMainFrame::SaveLayout() {
    const fw::Profile& profile = doc_.Profile();
    auto put = [&](const wchar_t* name, int value) {
        profile.WriteInt(kSection, name, static_cast<UINT>(value));
    };
    WINDOWPLACEMENT p{};
    p.length = sizeof(p);
    ::GetWindowPlacement(Hwnd(), &p);
    // Stored in 96-DPI units, so that a change of scaling keeps the window's size.
    const fw::Dpi d{dpi_};
    p.rcNormalPosition = fw::UnscaleRect(p.rcNormalPosition, dpi_);
    p.ptMinPosition = UnscalePoint(p.ptMinPosition, d);
    p.ptMaxPosition = UnscalePoint(p.ptMaxPosition, d);
    put(L"x", p.rcNormalPosition.left);
    put(L"y", p.rcNormalPosition.top);
    put(L"cx", p.rcNormalPosition.right - p.rcNormalPosition.left);
    put(L"cy", p.rcNormalPosition.bottom - p.rcNormalPosition.top);
    put(L"flags", static_cast<int>(p.flags));
    put(L"pt_min_x", p.ptMinPosition.x);
    put(L"pt_min_y", p.ptMinPosition.y);
    put(L"pt_max_x", p.ptMaxPosition.x);
    put(L"pt_max_y", p.ptMaxPosition.y);
    put(L"showCmd", static_cast<int>(p.showCmd));
    put(L"view tree", layout_.viewTree);
    put(L"cxCur0", layout_.leftPaneCx);
    put(L"view output", layout_.viewOutput);
    if (layout_.viewTree != 0) put(L"left pane cx", d.Un(columns_->FirstSize()));
    if (rows_->SecondShown()) put(L"left pane cy", d.Un(rows_->FirstSize()));
    put(L"addressbarstate", layout_.addressBarState);
}

void CMainFrame::RestartAsAdministrator() {
    // The journal first: the new run reads it, and this one must not end with it unsaved.
    doc_.Save();
    if (doc_.JournalSaveError() != ERROR_SUCCESS) return;  // already reported by the save
    wchar_t program[MAX_PATH * 2] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2) {
        dialogs::ShowErrorMessage(dialogs::kMessageError, L"", length ? ERROR_INSUFFICIENT_BUFFER : ::GetLastError());
        return;
    }
    // The address is the program's own, quoted as one argument whatever it holds.
    const std::wstring address = doc_.CurrentAddress();
    const DWORD rc = fw::LaunchElevated(program, address.empty() ? std::wstring() : fw::QuoteArgument(address));
    if (rc == ERROR_SUCCESS) {
        ::PostMessageW(Hwnd(), WM_CLOSE, 0, 0);  // this run ends only once the other one started
        return;
    }
    if (rc != ERROR_CANCELLED) dialogs::ShowErrorMessage(dialogs::kMessageError, L"", rc);
}

void CMainFrame::OnDestroy() {
    dialogs::SetElevationOffer({});
    // Workers report to the panes: they end before any pane goes.
    fw::StopAllWorkers();
    if (doc_.NormalRun()) SaveLayout();
    dialogs::CPersistComboBox history(doc_.Profile().SectionPath(L"addressbar"),
                                  static_cast<size_t>(doc_.CurrentSettings().maxStrings));
    history.Attach(addressBox_.Hwnd());
    history.Save();
    // The bars' pictures and font go with this object, after the bars themselves.
    ::PostQuitMessage(0);
}

}  // namespace app
