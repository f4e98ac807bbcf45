#include "panes/find_page.h"

#include <commctrl.h>

#include "document/settings.h"
#include "editors/value_editor.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"
#include "panes/search_output.h"
#include "search/search_worker.h"

namespace panes {
namespace {

// The three group frames have no numbers of their own; the layout names them by these.
enum : int { kFrameTexts = -2, kFrameChecks = -3, kFrameDates = -4 };
constexpr int kButtonHeight = 0;  // 20 pixels with the themed look, else 22

// Where each control goes in a client area W x H: a negative left or top counts from the right
// or bottom edge, a width of 0 or less is W less its amount.
struct Place {
    int id;
    int left, top, width, height;
};
const Place kLayout[] = {
    {IDC_FIND_START_PATH, 15, 32, -30, 20},
    {kFrameTexts, 15, 60, -30, 80},
    {IDC_FIND_TEXT, 125, 80, -150, 20},
    {IDC_FIND_REPLACE, 25, 110, 100, 20},
    {IDC_FIND_REPLACEMENT, 125, 110, -150, 20},
    {kFrameChecks, 15, 140, -30, 85},
    {IDC_FIND_KEY_NAMES, 25, 155, 120, 20},
    {IDC_FIND_VALUE_NAMES, 145, 155, 120, 20},
    {IDC_FIND_VALUE_DATA, 265, 155, 120, 20},
    {IDC_FIND_BINARY, 25, 177, 100, 20},
    {IDC_FIND_EXPAND, 145, 177, 120, 20},
    {IDC_FIND_MATCH_CASE, 25, 199, 100, 20},
    {IDC_FIND_WHOLE_TEXT, 145, 199, 100, 20},
    {kFrameDates, 15, 230, -30, 75},
    {IDC_FIND_LOWER_DATE, 115, 250, 120, 20},
    {IDC_FIND_LOWER_TIME, 115, 275, 120, 20},
    {IDC_FIND_UPPER_DATE, 315, 250, 120, 20},
    {IDC_FIND_UPPER_TIME, 315, 275, 120, 20},
    {IDC_PAGE_HELP, -255, -32, 75, kButtonHeight},
    {IDOK, -170, -32, 75, kButtonHeight},
    {IDCANCEL, -85, -32, 75, kButtonHeight},
};

// Labels painted on the page, with their places.
struct Label {
    UINT text;
    int x, y;
};
const Label kLabels[] = {
    {IDS_FIND_START_PATH, 15, 15},
    {IDS_FIND_TEXT, 25, 80},
    {IDS_FIND_CHANGED_FROM, 25, 252},
    {IDS_FIND_CHANGED_TO, 245, 252},
};

// The check boxes with their texts and the fields they stand for.
struct Check {
    int id;
    UINT text;
    bool search::FindFields::*field;
};
const Check kChecks[] = {
    {IDC_FIND_KEY_NAMES, IDS_FIND_KEY_NAMES, &search::FindFields::keyNames},
    {IDC_FIND_VALUE_NAMES, IDS_FIND_VALUE_NAMES, &search::FindFields::valueNames},
    {IDC_FIND_VALUE_DATA, IDS_FIND_VALUE_DATA, &search::FindFields::valueData},
    {IDC_FIND_BINARY, IDS_FIND_BINARY, &search::FindFields::binaryData},
    {IDC_FIND_EXPAND, IDS_FIND_EXPAND, &search::FindFields::expand},
    {IDC_FIND_MATCH_CASE, IDS_FIND_MATCH_CASE, &search::FindFields::matchCase},
    {IDC_FIND_WHOLE_TEXT, IDS_FIND_WHOLE_TEXT, &search::FindFields::wholeText},
};

// The date and time pickers of each bound.
struct Bound {
    int date, time;
    search::DateTimePick search::FindFields::*field;
};
const Bound kBounds[] = {
    {IDC_FIND_LOWER_DATE, IDC_FIND_LOWER_TIME, &search::FindFields::lower},
    {IDC_FIND_UPPER_DATE, IDC_FIND_UPPER_TIME, &search::FindFields::upper},
};

// A drop-down list opens this far below its box.
constexpr int kComboListHeight = 200;
// Histories keep this many texts.
constexpr size_t kHistoryEntries = 50;

// Enter in a text box of the page starts the search, as the default button would in a dialog;
// with a history list dropped down it picks the entry instead.
LRESULT CALLBACK EnterStarts(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR page) {
    HWND combo = ::GetParent(hwnd);
    bool dropped = combo != reinterpret_cast<HWND>(page) && fw::ComboBox(combo).DroppedDown();
    if (!dropped && msg == WM_KEYDOWN && wp == VK_RETURN) {
        ::PostMessageW(reinterpret_cast<HWND>(page), WM_COMMAND, IDOK, 0);
        return 0;
    }
    if (!dropped && msg == WM_CHAR && (wp == L'\r' || wp == L'\n')) return 0;
    if (msg == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, &EnterStarts, 1);
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

void FrameRectangle(HDC dc, RECT r, COLORREF colour) {
    fw::Brush brush(::CreateSolidBrush(colour));
    ::FrameRect(dc, &r, brush.get());
}

}  // namespace

CFindView::CFindView(document::CTarvexDoc& doc, std::wstring startPath, CSearchOutput* results)
    : doc_(doc),
      startPath_(std::move(startPath)),
      results_(results),
      searchHistory_(doc.Profile().SectionPath(L"search"), kHistoryEntries),
      replaceHistory_(doc.Profile().SectionPath(L"replace"), kHistoryEntries) {}

CFindView::~CFindView() {
    // The window goes while this object is whole: OnDestroy saves the histories, and the
    // controls let go of the font before it is freed.
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

RECT CFindView::ControlPlace(int id, int width, int height, bool themed) {
    for (const Place& p : kLayout) {
        if (p.id != id) continue;
        int left = p.left < 0 ? width + p.left : p.left;
        int top = p.top < 0 ? height + p.top : p.top;
        int cx = p.width <= 0 ? width + p.width : p.width;
        int cy = p.height == kButtonHeight ? (themed ? 20 : 22) : p.height;
        return RECT{left, top, left + cx, top + cy};
    }
    return RECT{};
}

bool CFindView::CreatePage(HWND parent) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_DATE_CLASSES};
    ::InitCommonControlsEx(&icc);
    // The page paints its own background (the look decides its colour). No WS_CLIPCHILDREN:
    // the labels inside the group frames are painted by the page itself.
    return editors::CreatePageWindow(*this, L"UVTarvexFindPage", parent, WS_CHILD | WS_VISIBLE);
}

HWND CFindView::AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD ex) {
    HWND control = ::CreateWindowExW(ex, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, Hwnd(),
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), fw::ProgramInstance(), nullptr);
    if (control) fw::Control(control).SetFont(font_.get(), false);
    return control;
}

bool CFindView::OnCreate() {
    const document::Settings& s = doc_.CurrentSettings();
    backgroundColour_ = s.useTheme ? s.themedFormBackground : ::GetSysColor(COLOR_BTNFACE);
    background_.reset(::CreateSolidBrush(backgroundColour_));
    const int dpi = fw::WindowDpi(Hwnd());
    font_ = fw::CreatePointFont(s.formFont.name, s.formFont.size, s.formFont.bold, s.formFont.italic, dpi);
    LOGFONTW mark{};
    mark.lfHeight = 14;
    mark.lfWeight = FW_HEAVY;
    wcscpy(mark.lfFaceName, L"Courier New");
    markFont_ = fw::CreateScaledFont(mark, dpi);

    // Created in the order the Tab key visits them.
    const DWORD tab = WS_TABSTOP;
    bool ok = AddControl(L"EDIT", L"", tab | ES_AUTOHSCROLL, IDC_FIND_START_PATH, WS_EX_CLIENTEDGE) &&
              AddControl(WC_COMBOBOXW, L"", tab | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, IDC_FIND_TEXT) &&
              AddControl(L"BUTTON", fw::LoadText(IDS_FIND_REPLACE), tab | BS_AUTOCHECKBOX, IDC_FIND_REPLACE) &&
              AddControl(WC_COMBOBOXW, L"", tab | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, IDC_FIND_REPLACEMENT);
    for (const Check& c : kChecks)
        ok = ok && AddControl(L"BUTTON", fw::LoadText(c.text), tab | BS_AUTOCHECKBOX, c.id);
    for (const Bound& b : kBounds) {
        ok = ok && AddControl(DATETIMEPICK_CLASSW, L"", tab | DTS_SHORTDATEFORMAT | DTS_SHOWNONE, b.date) &&
             AddControl(DATETIMEPICK_CLASSW, L"", tab | DTS_TIMEFORMAT | DTS_UPDOWN | DTS_SHOWNONE, b.time);
    }
    // In the order they stand, so that Tab moves through them from left to right.
    ok = ok && AddControl(L"BUTTON", fw::LoadText(IDS_TAB_HELP), tab | BS_PUSHBUTTON, IDC_PAGE_HELP) &&
         AddControl(L"BUTTON", fw::LoadText(IDS_EDITOR_OK), tab | BS_DEFPUSHBUTTON, IDOK) &&
         AddControl(L"BUTTON", fw::LoadText(IDS_EDITOR_CANCEL), tab | BS_PUSHBUTTON, IDCANCEL);
    // The frames last, under every other control; they paint their lines only.
    for (HWND& frame : groups_) {
        frame = AddControl(L"BUTTON", fw::LoadText(IDS_FIND_GROUP), WS_CLIPSIBLINGS | BS_GROUPBOX, IDC_STATIC);
        ok = ok && frame;
    }
    if (!ok) return false;
    fw::Control(::GetDlgItem(Hwnd(), IDC_FIND_REPLACEMENT)).Enable(false);
    const auto page = reinterpret_cast<DWORD_PTR>(Hwnd());
    ::SetWindowSubclass(::GetDlgItem(Hwnd(), IDC_FIND_START_PATH), &EnterStarts, 1, page);
    for (int id : {IDC_FIND_TEXT, IDC_FIND_REPLACEMENT})
        if (HWND edit = ::FindWindowExW(::GetDlgItem(Hwnd(), id), nullptr, L"Edit", nullptr))
            ::SetWindowSubclass(edit, &EnterStarts, 1, page);

    // The first update: the page parameter, the fields a new page starts with, the histories.
    search::FindFields fields;
    fields.startPath = startPath_;
    FillControls(fields);
    searchHistory_.Attach(::GetDlgItem(Hwnd(), IDC_FIND_TEXT));
    searchHistory_.Load();
    replaceHistory_.Attach(::GetDlgItem(Hwnd(), IDC_FIND_REPLACEMENT));
    replaceHistory_.Load();

    RECT r;
    ::GetClientRect(Hwnd(), &r);
    OnSize(r.right, r.bottom);
    return true;
}

void CFindView::FillControls(const search::FindFields& fields) {
    fw::Control(::GetDlgItem(Hwnd(), IDC_FIND_START_PATH)).SetText(fields.startPath);
    fw::Control(::GetDlgItem(Hwnd(), IDC_FIND_TEXT)).SetText(fields.text);
    fw::Control(::GetDlgItem(Hwnd(), IDC_FIND_REPLACEMENT)).SetText(fields.replacement);
    for (const Check& c : kChecks) CheckBox(c.id).SetCheck(fields.*c.field);
    for (const Bound& b : kBounds) {
        const search::DateTimePick& pick = fields.*b.field;
        if (pick.dateSet) Picker(b.date).Set(pick.date);
        else Picker(b.date).SetNone();
        if (pick.timeSet) Picker(b.time).Set(pick.time);
        else Picker(b.time).SetNone();
    }
}

search::FindFields CFindView::ReadFields() const {
    search::FindFields fields;
    fields.startPath = fw::Control(::GetDlgItem(Hwnd(), IDC_FIND_START_PATH)).Text();
    fields.text = fw::Control(::GetDlgItem(Hwnd(), IDC_FIND_TEXT)).Text();
    fields.replacement = fw::Control(::GetDlgItem(Hwnd(), IDC_FIND_REPLACEMENT)).Text();
    for (const Check& c : kChecks) fields.*c.field = CheckBox(c.id).Checked();
    for (const Bound& b : kBounds) {
        search::DateTimePick& pick = fields.*b.field;
        pick.dateSet = Picker(b.date).Get(pick.date);
        pick.timeSet = Picker(b.time).Get(pick.time);
    }
    return fields;
}

void CFindView::Start() {
    const search::FindFields fields = ReadFields();
    const search::SearchOptions options = search::OptionsFromFields(fields);
    if (results_) {
        if (!results_->Shown())
            ::PostMessageW(::GetAncestor(Hwnd(), GA_ROOT), WM_COMMAND, ID_VIEW_SEARCH_RESULTS, 0);
        search::StopSearch();
        // What the stopped search left queued for the pane is handled before the next begins.
        MSG msg;
        while (::PeekMessageW(&msg, results_->Hwnd(), 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        search::StartSearch(options, THREAD_PRIORITY_NORMAL, results_->Hwnd());
    }
    searchHistory_.Add(fields.text);
    replaceHistory_.Add(fields.replacement);
    editors::ClosePage(*this);
}

void CFindView::OpenHelp() { doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(IDS_HELP_FIND_PAGE)); }

void CFindView::OnCommand(UINT id, UINT code, HWND) {
    switch (id) {
    case IDOK:
        Start();
        break;
    case IDCANCEL:
        editors::ClosePage(*this);
        break;
    case IDC_PAGE_HELP:
        OpenHelp();
        break;
    case IDC_FIND_REPLACE:
        if (code == BN_CLICKED) {
            fw::Control replacement(::GetDlgItem(Hwnd(), IDC_FIND_REPLACEMENT));
            replacement.Enable(!replacement.Enabled());
        }
        break;
    case IDC_FIND_VALUE_DATA:
        if (code == BN_CLICKED) {
            // Binary data and expansion only matter while data is searched.
            bool enable = !CheckBox(IDC_FIND_BINARY).Enabled();
            CheckBox(IDC_FIND_BINARY).Enable(enable);
            CheckBox(IDC_FIND_EXPAND).Enable(enable);
        }
        break;
    default:
        break;
    }
}

void CFindView::OnSize(int width, int height) {
    const bool themed = doc_.CurrentSettings().useTheme != 0;
    // The places are worked out in 96-DPI units, then brought to the window's DPI.
    const fw::Dpi d = fw::DpiOf(Hwnd());
    for (const Place& p : kLayout) {
        HWND control = p.id == kFrameTexts    ? groups_[0]
                       : p.id == kFrameChecks ? groups_[1]
                       : p.id == kFrameDates  ? groups_[2]
                                              : ::GetDlgItem(Hwnd(), p.id);
        RECT r = fw::ScaleRect(ControlPlace(p.id, d.Un(width), d.Un(height), themed), d.dpi);
        int cy = r.bottom - r.top;
        if (p.id == IDC_FIND_TEXT || p.id == IDC_FIND_REPLACEMENT) cy += d(kComboListHeight);
        ::MoveWindow(control, r.left, r.top, r.right - r.left, cy, TRUE);
    }
}

void CFindView::Paint(HDC dc) const {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    ::FillRect(dc, &client, background_.get());

    // A sunken frame a few pixels inside the edges: light, shadow, then white.
    const fw::Dpi d = fw::DpiOf(Hwnd());
    RECT frame{client.left + d(5), client.top + d(5), client.right - d(4), client.bottom - d(4)};
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    FrameRectangle(dc, frame, document::LightenColor(shadow, 0.33));
    frame.right -= 1;
    frame.bottom -= 1;
    FrameRectangle(dc, frame, shadow);
    ::InflateRect(&frame, -1, -1);
    FrameRectangle(dc, frame, RGB(255, 255, 255));

    HGDIOBJ old = ::SelectObject(dc, font_.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    for (const Label& label : kLabels) {
        std::wstring text = fw::LoadText(label.text);
        ::TextOutW(dc, d(label.x), d(label.y), text.c_str(), static_cast<int>(text.size()));
    }

    // The maker's mark at the bottom left, embossed: the text three times, each one pixel up and
    // to the left of the one before. It breaks the frame lines as a caption would.
    static const wchar_t kMark[] = L"Ulvar \x00AE Software";
    const int markLength = static_cast<int>(wcslen(kMark));
    ::SelectObject(dc, markFont_.get());
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, kMark, markLength, &extent);
    const int left = d(doc_.Windows9x() ? 20 : 15);
    const int boxWidth = extent.cx + d(6) > d(110) ? extent.cx + d(6) : d(110);
    RECT box{left, client.bottom - d(20), left + boxWidth, client.bottom};
    ::FillRect(dc, &box, background_.get());
    const int x = left + (boxWidth - extent.cx) / 2, y = box.top + (d(20) - extent.cy) / 2;
    const COLORREF colours[3] = {RGB(255, 255, 255), shadow, document::LightenColor(shadow, 0.5)};
    for (int i = 0; i < 3; ++i) {
        ::SetTextColor(dc, colours[i]);
        ::TextOutW(dc, x + 1 - i, y + 1 - i, kMark, markLength);
    }
    ::SelectObject(dc, old);
}

void CFindView::OnPaint(HDC dc, const PAINTSTRUCT&) { Paint(dc); }

void CFindView::SaveHistories() {
    // Once, while the boxes still exist: when the page goes, or when its parent takes it along.
    if (historiesSaved_ || !Hwnd()) return;
    historiesSaved_ = true;
    searchHistory_.Save();
    replaceHistory_.Save();
}

void CFindView::OnDestroy() { SaveHistories(); }

LRESULT CFindView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;  // the paint fills everything
    case WM_PRINTCLIENT:
        // Themed frames ask for what lies behind them.
        Paint(reinterpret_cast<HDC>(wp));
        return 0;
    case WM_SETFOCUS:
        ::SetFocus(::GetDlgItem(Hwnd(), IDC_FIND_TEXT));
        return 0;
    case WM_HELP:
        OpenHelp();
        return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
        // Check boxes and frames sit on the page's colour; a disabled text box keeps the system's.
        wchar_t cls[16] = {};
        ::GetClassNameW(reinterpret_cast<HWND>(lp), cls, 16);
        if (::lstrcmpiW(cls, L"Button") != 0) break;
        ::SetBkColor(reinterpret_cast<HDC>(wp), backgroundColour_);
        ::SetTextColor(reinterpret_cast<HDC>(wp), ::GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(background_.get());
    }
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace panes
