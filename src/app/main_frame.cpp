#include "app/main_frame.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "dialogs/message.h"
#include "editors/value_editor.h"
#include "framework/app.h"
#include "framework/profile.h"
#include "framework/worker.h"
#include <commdlg.h>

#include "dialogs/connect_dialog.h"
#include "dialogs/load_name_dialog.h"
#include "dialogs/persist_combo.h"

namespace app {
namespace {

// Main toolbar layout: command numbers, 0 for a separator. Images follow the commands.
const UINT kMainButtons[] = {32772, 0,     57635, 57634, 57637, 0,     32773, 32774, 32775,
                             32776, 32777, 32778, 0,     32779, 32780, 32781, 0,     57601,
                             57604, 0,     32807, 0,     32785, 32786, 32809, 32788, 32804,
                             32850, 32806, 32792, 0,     32793, 32802};

// Commands that work in this build; the others stay disabled until their parts exist.
const UINT kAvailable[] = {40002, 57665, 57600, 32852, 32828, 59392, 59393, 32856, 32773,
                           32774, 32775, 32776, 32777, 32778, 57680, 57681, 32858, 40023,
                           32822, 32823, 40033, 32825, 32821, 32824, 32826, 32831, 57664,
                           32829, 32771, 57643, 57603, 57604, 57601, 32795, 32796};

// Tool page commands and the addresses they open.
struct PageCommand {
    UINT command;
    const wchar_t* address;
};
const PageCommand kPageCommands[] = {
    {40023, L"\\\\.\\Find:"}, {32822, L"\\\\.\\Rins:"}, {32823, L"\\\\.\\Rsvr:"},
    {40033, L"\\\\.\\Strt:"}, {32825, L"\\\\.\\Rbkp:"}, {32821, L"\\\\.\\Rdef:"},
    {32824, L"\\\\.\\Rini:"}, {32826, L"\\\\.\\Pref:"}, {32831, L"\\\\.\\Brep:"},
};

const wchar_t* kSection = L"settings";

LRESULT CALLBACK AddressEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                 DWORD_PTR frame) {
    // Enter in the address box goes to the address.
    if (msg == WM_KEYDOWN && wp == VK_RETURN) {
        ::PostMessageW(reinterpret_cast<HWND>(frame), WM_COMMAND, kCommandGo, 0);
        return 0;
    }
    if (msg == WM_CHAR && (wp == L'\r' || wp == L'\n')) return 0;
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

int Height(HWND hwnd) {
    RECT r{};
    if (hwnd && ::IsWindowVisible(hwnd)) ::GetWindowRect(hwnd, &r);
    return r.bottom - r.top;
}

}  // namespace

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
    HICON big = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(128),
                                                IMAGE_ICON, 32, 32, LR_SHARED));
    HICON small = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(128),
                                                  IMAGE_ICON, 16, 16, LR_SHARED));
    if (!fw::Window::RegisterClass(kMainFrameClass, big, small, nullptr)) return false;
    HMENU menu = ::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(kMainMenu));
    const RECT& r = layout_.placement.rcNormalPosition;
    return Create(WS_EX_ACCEPTFILES, kMainFrameClass, appTitle.c_str(),
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, r.left, r.top, r.right - r.left,
                  r.bottom - r.top, nullptr, menu);
}

bool CMainFrame::OnCreate() {
    if (!CreateBars()) return false;
    rows_ = std::make_unique<fw::Splitter>(fw::Splitter::Split::Rows);
    columns_ = std::make_unique<fw::Splitter>(fw::Splitter::Split::Columns);
    if (!rows_->CreateSplitter(Hwnd(), 0xE900) || !columns_->CreateSplitter(rows_->Hwnd(), 0xE901))
        return false;
    left_ = std::make_unique<panes::CLeftView>(doc_);
    right_ = std::make_unique<panes::CRightView>(doc_);
    down_ = std::make_unique<panes::CDownView>(doc_);
    if (!left_->CreateView(columns_->Hwnd()) || !right_->CreateView(columns_->Hwnd()) ||
        !down_->CreateView(rows_->Hwnd()))
        return false;
    down_->tabChosen = [this](int tab) { layout_.viewOutput = tab; };
    down_->shownTab = [this] { return layout_.viewOutput; };
    columns_->SetPanes(left_->Hwnd(), right_->Hwnd());
    rows_->SetPanes(columns_->Hwnd(), down_->Hwnd());
    return true;
}

bool CMainFrame::CreateBars() {
    HINSTANCE program = fw::ProgramInstance();
    rebar_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, REBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                   RBS_BANDBORDERS | RBS_VARHEIGHT | CCS_TOP | CCS_NODIVIDER,
                               0, 0, 0, 0, Hwnd(), nullptr, program, nullptr);
    if (!rebar_) return false;
    const DWORD barStyle = WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST |
                           TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                           CCS_NORESIZE | CCS_NOPARENTALIGN;

    // Main toolbar.
    toolbar_ = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", barStyle, 0, 0, 0, 0, rebar_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMainToolbar)), program, nullptr);
    if (!toolbar_) return false;
    ::SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    toolbarImages_.reset(::ImageList_LoadImageW(program, MAKEINTRESOURCEW(kMainToolbar), 16, 0,
                                                RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION));
    ::SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarImages_.get()));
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
            // The output tab buttons stay pressed while their tab is shown.
            b.fsStyle = (id >= kCommandFirstOutputTab && id < kCommandFirstOutputTab + 6) ? BTNS_CHECK : BTNS_BUTTON;
            b.iString = -1;
        }
        buttons.push_back(b);
    }
    ::SendMessageW(toolbar_, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    ::SendMessageW(toolbar_, TB_SETBUTTONSIZE, 0, MAKELPARAM(16 + 8, 15 + 7));
    ::SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);

    // Address toolbar: connect, the address box in place of a separator, go.
    addressBar_ = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", barStyle, 0, 0, 0, 0, rebar_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAddressToolbar)), program, nullptr);
    if (!addressBar_) return false;
    ::SendMessageW(addressBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    addressImages_.reset(::ImageList_LoadImageW(program, MAKEINTRESOURCEW(kAddressToolbar), 18, 0,
                                                RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION));
    ::SendMessageW(addressBar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(addressImages_.get()));
    std::wstring connectText = fw::LoadText(65079), goText = fw::LoadText(132);
    TBBUTTON ab[3] = {};
    ab[0].iBitmap = 0;
    ab[0].idCommand = 40002;
    ab[0].fsState = TBSTATE_ENABLED;
    ab[0].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    ab[0].iString = reinterpret_cast<INT_PTR>(connectText.c_str());
    ab[1].iBitmap = 300;
    ab[1].idCommand = kAddressBox;
    ab[1].fsStyle = BTNS_SEP;
    ab[2].iBitmap = 2;
    ab[2].idCommand = kCommandGo;
    ab[2].fsState = TBSTATE_ENABLED;
    ab[2].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    ab[2].iString = reinterpret_cast<INT_PTR>(goText.c_str());
    ::SendMessageW(addressBar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    ::SendMessageW(addressBar_, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(ab));
    ::SendMessageW(addressBar_, TB_AUTOSIZE, 0, 0);
    addressBox_ = ::CreateWindowExW(0, WC_COMBOBOXW, L"",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN |
                                        CBS_AUTOHSCROLL,
                                    0, 1, 300, 100, addressBar_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAddressBox)), program, nullptr);
    if (!addressBox_) return false;
    LOGFONTW lf{};
    lf.lfHeight = 13;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"MS Shell Dlg");
    addressFont_.reset(::CreateFontIndirectW(&lf));
    ::SendMessageW(addressBox_, WM_SETFONT, reinterpret_cast<WPARAM>(addressFont_.get()), FALSE);
    dialogs::CPersistComboBox history(doc_.Profile().SectionPath(L"addressbar"),
                                  static_cast<size_t>(doc_.CurrentSettings().maxStrings));
    history.Attach(addressBox_);
    history.Load();
    if (HWND edit = ::FindWindowExW(addressBox_, nullptr, L"Edit", nullptr))
        ::SetWindowSubclass(edit, &AddressEditProc, 1, reinterpret_cast<DWORD_PTR>(Hwnd()));

    // Bands: the toolbar, then the address bar on a row of its own.
    auto addBand = [&](HWND child, bool newRow) {
        SIZE size{};
        ::SendMessageW(child, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
        REBARBANDINFOW band{};
        band.cbSize = sizeof(band);
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_SIZE | RBBIM_ID;
        band.fStyle = RBBS_GRIPPERALWAYS | RBBS_CHILDEDGE | RBBS_FIXEDBMP | (newRow ? RBBS_BREAK : 0);
        band.hwndChild = child;
        band.cxMinChild = child == addressBar_ ? 200 : size.cx;
        band.cyMinChild = size.cy > 22 ? size.cy : 22;
        band.cx = 10000;
        band.wID = static_cast<UINT>(::GetDlgCtrlID(child));
        ::SendMessageW(rebar_, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    };
    addBand(toolbar_, false);
    addBand(addressBar_, true);

    status_ = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP,
                                0, 0, 0, 0, Hwnd(), nullptr, program, nullptr);
    if (!status_) return false;
    int parts[4] = {0, 85, 170, -1};
    ::SendMessageW(status_, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
    for (int i = 1; i <= 3; ++i) {
        std::wstring text = fw::LoadText(59136 + i);
        ::SendMessageW(status_, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return true;
}

void CMainFrame::LayoutAddressBar() {
    RECT bar;
    ::GetClientRect(addressBar_, &bar);
    RECT first{};
    ::SendMessageW(addressBar_, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    int w = first.right - first.left;
    int width = bar.right - static_cast<int>(1.7 * w) - 4;
    if (width < 60) width = 60;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_SIZE;
    info.cx = static_cast<WORD>(width + 8);
    ::SendMessageW(addressBar_, TB_SETBUTTONINFOW, kAddressBox, reinterpret_cast<LPARAM>(&info));
    ::MoveWindow(addressBox_, first.right + 2, 1, width, 100, TRUE);
}

void CMainFrame::ShowFirstTime() {
    bool output = layout_.viewOutput >= 0;
    rows_->ShowSecond(output);
    rows_->SetFirst(layout_.leftPaneCy, 200);
    columns_->SetFirst(layout_.viewTree ? layout_.leftPaneCx : 0, 150);
    columns_->SetSecondSmallest(200);
    if (output) down_->Select(layout_.viewOutput);
    ::SetWindowPlacement(Hwnd(), &layout_.placement);
    ::ShowWindow(Hwnd(), layout_.placement.showCmd);
    ::ShowWindow(rebar_, SW_SHOW);
    ::SendMessageW(rebar_, RB_SHOWBAND, 1, layout_.addressBarState > 0);
    shown_ = true;
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    OnSize(r.right, r.bottom);
    ::UpdateWindow(Hwnd());
}

void CMainFrame::OnSize(int width, int height) {
    // Bars and panes report sizes while they are being created.
    if (!rebar_ || !status_ || !rows_ || !columns_ || !down_ || ::IsIconic(Hwnd())) return;
    ::SendMessageW(rebar_, WM_SIZE, 0, 0);
    ::SendMessageW(status_, WM_SIZE, 0, 0);
    // Only the widths follow the window; the texts of panes 1-3 belong to whoever wrote them.
    int parts[4] = {width - 255, width - 170, width - 85, -1};
    if (parts[0] < 0) parts[0] = 0;
    ::SendMessageW(status_, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
    LayoutAddressBar();
    int top = Height(rebar_), bottom = Height(status_);
    int areaHeight = height - top - bottom;
    if (areaHeight < 0) areaHeight = 0;
    int oldHeight = client_.bottom - client_.top;
    if (shown_ && rows_->SecondShown() && oldHeight > 0 && areaHeight != oldHeight) {
        // The top row keeps its share of the height.
        layout_.leftPaneCy = rows_->FirstSize();
        int scaled = static_cast<int>(static_cast<long long>(rows_->FirstSize()) * areaHeight / oldHeight);
        rows_->SetFirst(scaled, 50);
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
        if (hdr->hwndFrom == rebar_ && (hdr->code == RBN_HEIGHTCHANGE || hdr->code == RBN_CHILDSIZE)) {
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
        if (count > 0) ::PostMessageW(Hwnd(), WM_COMMAND, 32771, 0);
        return 0;
    }
    case WM_SETFOCUS:
        if (right_ && right_->Hwnd()) ::SetFocus(right_->Hwnd());
        return 0;
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

bool CMainFrame::CommandAvailable(UINT id) const {
    for (UINT a : kAvailable)
        if (a == id) return true;
    return false;
}

bool CMainFrame::CommandEnabled(UINT id) {
    bool enabled = false, checked = false;
    if (left_ && FocusPane() == panes::kFocusLeft && left_->Selected() == 1 && left_->Tree().CommandState(id, enabled))
        return enabled;
    if (right_ && right_->PageKind() == document::kNoPage && right_->Values().CommandState(id, enabled, checked))
        return enabled;
    if (id == 57603) return !doc_.CurrentAddress().empty() && reg::IsLocalPath(doc_.CurrentAddress());
    if (id == 57643) return !doc_.Journal().Actions().empty();
    if (id == 57604) return doc_.CanExport();
    if (id == 32795) return doc_.CanLoadHive();
    if (id == 32796) return doc_.CanUnloadHive();
    return CommandAvailable(id);
}

void CMainFrame::UpdateToolbar() {
    if (!toolbar_) return;
    for (UINT id : kMainButtons) {
        if (id == 0) continue;
        bool enabled = CommandEnabled(id);
        bool now = ::SendMessageW(toolbar_, TB_ISBUTTONENABLED, id, 0) != 0;
        if (enabled != now) ::SendMessageW(toolbar_, TB_ENABLEBUTTON, id, MAKELPARAM(enabled, 0));
        if (id >= kCommandFirstOutputTab && id < kCommandFirstOutputTab + 6)
            ::SendMessageW(toolbar_, TB_CHECKBUTTON, id,
                           MAKELPARAM(layout_.viewOutput == static_cast<int>(id - kCommandFirstOutputTab), 0));
    }
}

void CMainFrame::UpdateMenu(HMENU menu) {
    int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        UINT id = ::GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        bool listEnabled = false, checked = false;
        if (left_ && FocusPane() == panes::kFocusLeft && left_->Selected() == 1 && left_->Tree().CommandState(id, listEnabled)) {
            ::EnableMenuItem(menu, id, MF_BYCOMMAND | (listEnabled ? MF_ENABLED : MF_GRAYED));
            continue;
        }
        if (right_ && right_->PageKind() == document::kNoPage && right_->Values().CommandState(id, listEnabled, checked)) {
            ::EnableMenuItem(menu, id, MF_BYCOMMAND | (listEnabled ? MF_ENABLED : MF_GRAYED));
            ::CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
            continue;
        }
        bool enabled = CommandAvailable(id);
        if (id == 57603) enabled = !doc_.CurrentAddress().empty() && reg::IsLocalPath(doc_.CurrentAddress());
        if (id == 57643) enabled = !doc_.Journal().Actions().empty();
        if (id == 57604) enabled = doc_.CanExport();
        if (id == 32795) enabled = doc_.CanLoadHive();
        if (id == 32796) enabled = doc_.CanUnloadHive();
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        if (id >= kCommandFirstOutputTab && id < kCommandFirstOutputTab + 6)
            checked = layout_.viewOutput == static_cast<int>(id - kCommandFirstOutputTab);
        else if (id == kCommandToolbar)
            checked = ::SendMessageW(rebar_, RB_GETBANDCOUNT, 0, 0) > 0 && ::IsWindowVisible(toolbar_);
        else if (id == kCommandStatusBar)
            checked = ::IsWindowVisible(status_) != FALSE;
        else if (id == kCommandAddressBar)
            checked = layout_.addressBarState > 0;
        ::CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CMainFrame::OnCommand(UINT id, UINT code, HWND control) {
    if (control == addressBox_) return;  // notifications of the box itself
    if (RouteEditCommand(id)) return;
    // The key tree's commands while it has the focus, else the value list's while it is shown.
    if (left_ && FocusPane() == panes::kFocusLeft && left_->Selected() == 1 && left_->Tree().OnCommand(id)) return;
    if (right_ && right_->PageKind() == document::kNoPage && id != 32771 && right_->Values().OnCommand(id)) return;
    if (!CommandAvailable(id)) return;
    for (const PageCommand& p : kPageCommands) {
        if (p.command == id) {
            doc_.OpenAddress(p.address);
            return;
        }
    }
    if (id >= kCommandFirstOutputTab && id < kCommandFirstOutputTab + 6) {
        ToggleOutputTab(static_cast<int>(id - kCommandFirstOutputTab));
        return;
    }
    RECT r;
    switch (id) {
    case dialogs::kConnectCommand:
        Connect();
        break;
    case kCommandExit:
        ::PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
        break;
    case kCommandNew:
    case 32771:
        // Shows the current address again; the document and its journal stay as they are.
        // The tree reads the current key's subkeys anew (an import may have added some).
        if (left_) left_->Tree().RereadAddress();
        doc_.UpdateAllViews(nullptr, document::kHintAddress);
        break;
    case kCommandGo:
        Go();
        break;
    case 57643:
        doc_.UndoNewest();
        break;
    case 57603:
        doc_.FlushCurrentKey();
        break;
    case 57604:
    case 57601:
    case 32795:
        FileCommand(id);
        break;
    case 32796: {
        if (!doc_.CanUnloadHive()) break;
        DWORD rc = doc_.UnloadHive();
        if (rc) dialogs::ShowErrorMessage(dialogs::kMessageError, L"", rc);
        break;
    }
    case kCommandUpdate:
        StartUpdateProgram();
        break;
    case kCommandToolbar:
    case kCommandAddressBar: {
        UINT band = id == kCommandToolbar ? 0 : 1;
        HWND child = band == 0 ? toolbar_ : addressBar_;
        bool show = !::IsWindowVisible(child);
        ::SendMessageW(rebar_, RB_SHOWBAND, band, show);
        if (id == kCommandAddressBar) layout_.addressBarState = show ? 1 : 0;
        ::GetClientRect(Hwnd(), &r);
        OnSize(r.right, r.bottom);
        break;
    }
    case kCommandStatusBar:
        ::ShowWindow(status_, ::IsWindowVisible(status_) ? SW_HIDE : SW_SHOW);
        ::GetClientRect(Hwnd(), &r);
        OnSize(r.right, r.bottom);
        break;
    case kCommandNextPane:
    case kCommandPreviousPane:
        MovePaneFocus(id == kCommandNextPane);
        break;
    case panes::kCommandNextTab: {
        int pane = FocusPane();
        if (pane == panes::kFocusLeft) left_->SelectNext();
        if (pane == panes::kFocusOutput) down_->SelectNext();
        break;
    }
    case 57664:
        doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(61230));
        break;
    case 32829:
        doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(61218));
        break;
    default:
        (void)code;
        break;
    }
}

void CMainFrame::FileCommand(UINT id) {
    if ((id == 57604 && !doc_.CanExport()) || (id == 32795 && !doc_.CanLoadHive())) return;
    static const wchar_t kFilters[] =
        L"Vozivora Dudadozi Files (*.rxp)\0*.rxp\0Registry Hive Files (*.*)\0*.*\0Regedit Files (*.reg)\0*.reg\0";
    static const wchar_t kHiveFilter[] = L"Registry Hive Files (*.*)\0*.*\0";
    wchar_t file[MAX_PATH] = {};
    wchar_t title[MAX_PATH] = {};
    if (id == 57604) reg::PathLastPart(doc_.CurrentAddress()).copy(file, MAX_PATH - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = Hwnd();
    ofn.lpstrFilter = id == 32795 ? kHiveFilter : kFilters;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = MAX_PATH;
    if (id == 57604) {
        ofn.lpstrTitle = L"Export Registry Key As ....";
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
        if (!::GetSaveFileNameW(&ofn)) return;
        doc_.ExportCurrentKey(file, static_cast<int>(ofn.nFilterIndex));
        return;
    }
    ofn.lpstrTitle = id == 57601 ? L"Import File" : L"Load File";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&ofn)) return;
    if (id == 57601) {
        doc_.ImportIntoCurrentKey(file, static_cast<int>(ofn.nFilterIndex));
        ::PostMessageW(Hwnd(), WM_COMMAND, 32771, 0);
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
        rows_->SetFirst(layout_.leftPaneCy, 50);
        rows_->Layout();
        down_->Select(tab);
    } else {
        layout_.viewOutput = -1;
        if (rows_->SecondShown()) layout_.leftPaneCy = rows_->FirstSize();
        rows_->ShowSecond(false);
        rows_->Layout();
    }
}

bool CMainFrame::RouteEditCommand(UINT id) {
    // Rename (F2) too: typed in a text box, it must not start renaming a row out of sight.
    static const UINT kEditCommands[] = {57634, 57635, 57637, 57643, 57644, 32781, 32780};
    if (std::find(std::begin(kEditCommands), std::end(kEditCommands), id) == std::end(kEditCommands)) return false;
    HWND focus = ::GetFocus();
    if (!focus) return false;
    // A value page edits in its data control as its context menu does.
    auto* page = right_ ? dynamic_cast<editors::CValuePage*>(right_->Page()) : nullptr;
    if (page && page->HasEditMenu() && focus == ::GetDlgItem(page->Hwnd(), editors::kEditorData)) {
        page->EditCommand(id);
        return true;
    }
    wchar_t cls[32] = {};
    ::GetClassNameW(focus, cls, 32);
    if (::lstrcmpiW(cls, L"Edit") != 0 && ::_wcsnicmp(cls, L"RichEdit", 8) != 0) return false;
    switch (id) {
    case 57634: ::SendMessageW(focus, WM_COPY, 0, 0); break;
    case 57635: ::SendMessageW(focus, WM_CUT, 0, 0); break;
    case 57637: ::SendMessageW(focus, WM_PASTE, 0, 0); break;
    case 57643: ::SendMessageW(focus, EM_UNDO, 0, 0); break;
    case 32781: ::SendMessageW(focus, WM_CLEAR, 0, 0); break;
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
    int length = ::GetWindowTextLengthW(addressBox_);
    if (length <= 0) return;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(addressBox_, text.data(), length + 1)));
    if (text.empty()) return;
    doc_.OpenAddress(text);
    PushAddress(text, doc_.CurrentSettings().maxStrings);
    doc_.UpdateAllViews(nullptr, document::kHintAddress);
    // A typed file path is imported: the tree reads the current key again, as after Import.
    if (text.size() > 1 && text[1] == L':') ::PostMessageW(Hwnd(), WM_COMMAND, 32771, 0);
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
        ::PostMessageW(Hwnd(), WM_COMMAND, kCommandExit, 0);
        return;
    }
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        dialogs::ShowTextMessage(dialogs::kMessageError, kTextUpdateMissing);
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
    dialogs::ConnectToMachine(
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
    if (status_) ::SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void CMainFrame::PushAddress(const std::wstring& address, int maxStrings) {
    if (!addressBox_ || address.empty()) return;
    LRESULT found = ::SendMessageW(addressBox_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(address.c_str()));
    if (found != CB_ERR) ::SendMessageW(addressBox_, CB_DELETESTRING, found, 0);
    LRESULT count = ::SendMessageW(addressBox_, CB_GETCOUNT, 0, 0);
    if (maxStrings > 0 && count >= maxStrings) ::SendMessageW(addressBox_, CB_DELETESTRING, count - 1, 0);
    ::SendMessageW(addressBox_, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(address.c_str()));
    ::SendMessageW(addressBox_, CB_SETCURSEL, 0, 0);
}

bool CMainFrame::AskImport(const std::wstring& file) {
    std::wstring text = L"You are going to execute the following registry script file:\n" + file +
                        L"\nTo import choose \"Yes\", to cancel choose \"Cancel\"";
    return ::MessageBoxW(Hwnd(), text.c_str(), appTitle_.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CMainFrame::ShowImportResult(const std::wstring& text) {
    ::MessageBoxW(Hwnd(), text.c_str(), appTitle_.c_str(), MB_OK);
}

void CMainFrame::ShowError(DWORD code) { dialogs::ShowErrorMessage(dialogs::kMessageError, L"", code); }

void CMainFrame::SaveLayout() {
    const fw::Profile& profile = doc_.Profile();
    auto put = [&](const wchar_t* name, int value) {
        profile.WriteInt(kSection, name, static_cast<UINT>(value));
    };
    WINDOWPLACEMENT p{};
    p.length = sizeof(p);
    ::GetWindowPlacement(Hwnd(), &p);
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
    if (layout_.viewTree != 0) put(L"left pane cx", columns_->FirstSize());
    if (rows_->SecondShown()) put(L"left pane cy", rows_->FirstSize());
    put(L"addressbarstate", layout_.addressBarState);
}

void CMainFrame::OnDestroy() {
    // Workers report to the panes: they end before any pane goes.
    fw::StopAllWorkers();
    if (doc_.NormalRun()) SaveLayout();
    dialogs::CPersistComboBox history(doc_.Profile().SectionPath(L"addressbar"),
                                  static_cast<size_t>(doc_.CurrentSettings().maxStrings));
    history.Attach(addressBox_);
    history.Save();
    toolbarImages_.reset();
    addressImages_.reset();
    addressFont_.reset();
    ::PostQuitMessage(0);
}

}  // namespace app
