/*
 * The inspector's start page shows a welcome panel and, after the first press of Start, an options
 * list with one check box per row in the same content rectangle. Only the visible panel counts.
 * The second press of Start builds the scan options from the ticks and makes sure the output pane
 * is shown. It then stops any running scan, drains what that scan left queued for the pane, and
 * hands the options to the pane with a sent message. The choices are stored in the profile and the
 * page closes. The stored choices are read back into the list when the page is created.
 */
#include "panes/inspector_page.h"

#include <commctrl.h>

#include "editors/value_editor.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"
#include "inspector/scan.h"
#include "panes/inspector_output.h"

namespace panes {
namespace {

constexpr int kButtonWidth = 75;
// The choices kept when the last row was ticked at a start: one "0" or "1" per row.
constexpr wchar_t kSection[] = L"inspector";
constexpr wchar_t kRememberedEntry[] = L"Options";
// The options list leaves room below it for check all and clear all.
constexpr int kOptionButtonsHeight = 30, kOptionButtonWidth = 90;

// Creates a visible child whose control id travels in the menu argument; the font is set only when
// both the control and a font exist, and a failed creation returns null for the caller to test.
HWND AddChild(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int id, HFONT font) {
    HWND control = ::CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), fw::ProgramInstance(), nullptr);
    if (control && font) fw::Control(control).SetFont(font, false);
    return control;
}

// A size of 0 takes the settings' size, and bold is on when either the argument or the settings
// ask for it; the welcome title thus gets 14 points, bold, whatever the settings say.
fw::Font FormFont(document::CTarvexDoc& doc, HWND window, bool bold = false, int size = 0) {
    const document::Settings& s = doc.CurrentSettings();
    return fw::CreatePointFont(s.formFont.name, size ? size : s.formFont.size, bold || s.formFont.bold,
                               s.formFont.italic, fw::WindowDpi(window));
}

}  // namespace

// ---- Welcome panel -------------------------------------------------------------------------------

bool CRegInspWelcome::CreatePanel(HWND parent) {
    RegisterClass(L"UVTarvexInspectorWelcome", nullptr, nullptr, nullptr);
    // The fonts are made from the parent's DPI, since this panel's window does not exist yet.
    titleFont_ = FormFont(doc_, parent, true, 14);
    textFont_ = FormFont(doc_, parent);
    return Create(0, L"UVTarvexInspectorWelcome", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr);
}

void CRegInspWelcome::OnPaint(HDC dc, const PAINTSTRUCT&) {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    // The brush wrappers own their GDI brushes, which go when the paint ends.
    fw::Brush white(::CreateSolidBrush(::GetSysColor(COLOR_WINDOW)));
    ::FillRect(dc, &client, white.get());
    ::DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);

    // The title banner across the top.
    const fw::Dpi d = fw::DpiOf(Hwnd());
    // The banner sits 2 pixels inside the sunken edge and ends d(40) below the client top.
    RECT banner{client.left + 2, client.top + 2, client.right - 2, client.top + d(40)};
    fw::Brush band(::CreateSolidBrush(::GetSysColor(COLOR_ACTIVECAPTION)));
    ::FillRect(dc, &banner, band.get());
    ::SetBkMode(dc, TRANSPARENT);
    // The old font is kept so it can be put back after the title and text fonts have been used.
    HGDIOBJ old = ::SelectObject(dc, titleFont_.get());
    ::SetTextColor(dc, ::GetSysColor(COLOR_CAPTIONTEXT));
    RECT title = banner;
    title.left += d(12);
    std::wstring heading = fw::LoadText(IDS_INSPECTOR_WELCOME_TITLE);
    ::DrawTextW(dc, heading.c_str(), -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    // The picture on the left, the text beside it.
    int textLeft = client.left + d(16);
    // Loaded on each paint; when the bitmap is missing, the text starts d(16) from the left edge.
    fw::Bitmap picture(static_cast<HBITMAP>(::LoadImageW(fw::ResourceModule(), MAKEINTRESOURCEW(IDB_INSPECTOR_WELCOME),
                                                         IMAGE_BITMAP, 0, 0, 0)));
    // The text moves right past the drawn width plus a gap: at 96 DPI, a 48-pixel-wide picture
    // gives textLeft = left + 16 + 48 + 16, that is left + 80.
    if (picture) textLeft += fw::DrawScaledBitmap(dc, picture.get(), client.left + d(16), banner.bottom + d(16), d.dpi).cx + d(16);
    RECT text{textLeft, banner.bottom + d(16), client.right - d(16), client.bottom - d(8)};
    ::SelectObject(dc, textFont_.get());
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    std::wstring welcome = fw::LoadText(IDS_INSPECTOR_WELCOME);
    ::DrawTextW(dc, welcome.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

// ---- Options list --------------------------------------------------------------------------------

bool CRegInspOptions::CreatePanel(HWND parent) {
    // The panel is made without WS_VISIBLE, so it stays hidden until Start swaps it for the
    // welcome panel; WS_EX_CONTROLPARENT lets dialog keyboard navigation reach its children.
    RegisterClass(L"UVTarvexInspectorOptions", nullptr, nullptr, ::GetSysColorBrush(COLOR_BTNFACE));
    if (!Create(WS_EX_CONTROLPARENT, L"UVTarvexInspectorOptions", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr))
        return false;
    font_ = FormFont(doc_, Hwnd());
    list_ = fw::ListView(AddChild(Hwnd(), WC_LISTVIEWW, L"",
                                  WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_NOSORTHEADER,
                                  IDC_INSPECTOR_OPTIONS, font_.get()));
    if (!list_) return false;
    list_.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    list_.InsertColumn(0, fw::LoadText(IDS_INSPECTOR_OPTIONS), fw::Scale(300, fw::WindowDpi(Hwnd())));
    // Every row starts ticked; remembered choices read afterwards may clear some.
    for (int row = 0; row < kRows; ++row) {
        const std::wstring text = fw::LoadText(static_cast<UINT>(IDS_INSPECTOR_OPTION_FIRST + row));
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<wchar_t*>(text.c_str());
        ListView_InsertItem(list_.Hwnd(), &item);
        SetTicked(row, true);
    }
    // The panel counts as created only when both buttons exist.
    return AddChild(Hwnd(), L"BUTTON", fw::LoadText(IDS_INSPECTOR_CHECK_ALL), WS_TABSTOP | BS_PUSHBUTTON,
                    IDC_INSPECTOR_CHECK_ALL, font_.get()) &&
           AddChild(Hwnd(), L"BUTTON", fw::LoadText(IDS_INSPECTOR_CLEAR_ALL), WS_TABSTOP | BS_PUSHBUTTON,
                    IDC_INSPECTOR_CLEAR_ALL, font_.get());
}

bool CRegInspOptions::Ticked(int row) const { return ListView_GetCheckState(list_.Hwnd(), row) != 0; }

void CRegInspOptions::SetTicked(int row, bool ticked) const { ListView_SetCheckState(list_.Hwnd(), row, ticked); }

inspector::ScanOptions CRegInspOptions::Options() const {
    inspector::ScanOptions options;
    // The first kGroupCount rows map to the bytes of the same index; the unused byte is always 0,
    // and the last row, which is not a group, sets the page byte.
    for (int row = 0; row < inspector::kGroupCount; ++row) options.bytes[static_cast<size_t>(row)] = Ticked(row) ? 1 : 0;
    options.bytes[inspector::kUnusedByte] = 0;
    options.bytes[inspector::kPageByte] = Ticked(kRows - 1) ? 1 : 0;
    return options;
}

void CRegInspOptions::OnCommand(UINT id, UINT code, HWND) {
    // Only clicks on the two buttons act; every row gets the same state.
    if (code != BN_CLICKED || (id != IDC_INSPECTOR_CHECK_ALL && id != IDC_INSPECTOR_CLEAR_ALL)) return;
    for (int row = 0; row < kRows; ++row) SetTicked(row, id == IDC_INSPECTOR_CHECK_ALL);
}

void CRegInspOptions::OnSize(int width, int height) {
    const fw::Dpi d = fw::DpiOf(Hwnd());
    // The list keeps the height minus the button strip, or 0 if the panel is shorter: at 96 DPI a
    // height of 200 gives a 170-pixel list, with buttons from 176 to 198.
    const int listHeight = height > d(kOptionButtonsHeight) ? height - d(kOptionButtonsHeight) : 0;
    ::MoveWindow(list_.Hwnd(), 0, 0, width, listHeight, TRUE);
    const int top = listHeight + d(6);
    ::MoveWindow(::GetDlgItem(Hwnd(), IDC_INSPECTOR_CHECK_ALL), 0, top, d(kOptionButtonWidth), d(22), TRUE);
    ::MoveWindow(::GetDlgItem(Hwnd(), IDC_INSPECTOR_CLEAR_ALL), d(kOptionButtonWidth + 6), top, d(kOptionButtonWidth), d(22),
                 TRUE);
}

LRESULT CRegInspOptions::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        if (header->hwndFrom == list_.Hwnd() && header->code == NM_CLICK) {
            // A click anywhere on a row toggles its box; on the box itself the list does it.
            auto* click = reinterpret_cast<NMITEMACTIVATE*>(lp);
            LVHITTESTINFO hit{};
            hit.pt = click->ptAction;
            const int row = ListView_SubItemHitTest(list_.Hwnd(), &hit);
            // A click on a row's text flips its box; a click on the state icon is left to the
            // list, which flips the box itself, so it is not flipped twice.
            if (row >= 0 && !(hit.flags & LVHT_ONITEMSTATEICON)) SetTicked(row, !Ticked(row));
            return 0;
        }
    }
    if (msg == WM_SETFOCUS) {
        ::SetFocus(list_.Hwnd());
        return 0;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

// ---- The page ------------------------------------------------------------------------------------

namespace {

// Start, close and help, their tops 34 pixels above the bottom edge.
std::vector<ToolButton> InspectorButtons() {
    return {{IDOK, IDS_PAGE_START, 255, kButtonWidth, true},
            {IDCANCEL, IDS_EDITOR_CANCEL, 170, kButtonWidth},
            {IDC_PAGE_HELP, IDS_TAB_HELP, 85, kButtonWidth}};
}

}  // namespace

CRegInspView::CRegInspView(document::CTarvexDoc& doc, CRegInspOutput* output)
    : ToolPage(doc, IDS_HELP_INSPECTOR_PAGE, InspectorButtons(), 34), output_(output), welcome_(doc), options_(doc) {}

bool CRegInspView::CreateContent() {
    if (!welcome_.CreatePanel(Hwnd()) || !options_.CreatePanel(Hwnd())) return false;
    ReadRemembered();
    return true;
}

RECT CRegInspView::ContentRect(int width, int height) const {
    // 8 pixels of margin at the left, top and right, and 45 at the bottom for the buttons: a 400
    // by 300 page gives {8, 8, 392, 263}; small sizes clamp to an empty rectangle.
    return RECT{8, 8, 8 + (width > 16 ? width - 16 : 0), 8 + (height > 45 ? height - 45 : 0)};
}

// Both panels get the same rectangle; which one is visible decides the page's mode.
void CRegInspView::LayoutContent(const RECT& r) {
    ::MoveWindow(welcome_.Hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    ::MoveWindow(options_.Hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

bool CRegInspView::WelcomeShown() const { return ::IsWindowVisible(welcome_.Hwnd()) != FALSE; }

void CRegInspView::ReadRemembered() {
    const std::wstring kept = doc_.Profile().GetString(kSection, kRememberedEntry, L"");
    // The stored text is used only with exactly one character per row; an empty (forgotten) or
    // differently sized entry leaves the rows as they are.
    if (kept.size() != static_cast<size_t>(CRegInspOptions::kRows)) return;
    for (int row = 0; row < CRegInspOptions::kRows; ++row) options_.SetTicked(row, kept[static_cast<size_t>(row)] == L'1');
}

void CRegInspView::Remember(const inspector::ScanOptions& options) {
    // The last row asks for the choices to be kept; cleared, they are forgotten.
    std::wstring kept;
    // With the last row cleared, an empty string is written, which the length check above then
    // ignores.
    if (options.bytes[inspector::kPageByte]) {
        for (int row = 0; row < CRegInspOptions::kRows; ++row) kept += options_.Ticked(row) ? L'1' : L'0';
    }
    doc_.Profile().WriteString(kSection, kRememberedEntry, kept);
}

void CRegInspView::Start() {
    // The first press only swaps the welcome panel for the options; no scan starts.
    if (WelcomeShown()) {
        ::ShowWindow(welcome_.Hwnd(), SW_HIDE);
        ::ShowWindow(options_.Hwnd(), SW_SHOW);
        ::SetFocus(options_.List());
        return;
    }
    const inspector::ScanOptions options = options_.Options();
    if (output_) {
        if (!output_->Shown())
            ::SendMessageW(::GetAncestor(Hwnd(), GA_ROOT), WM_COMMAND, ID_VIEW_INSPECTOR_OUTPUT, 0);
        // After the stop, the pane's queue may still hold reports of the old scan; dispatching
        // them now keeps them out of the rows of the scan started next.
        inspector::StopInspectorScan();
        // What the stopped scan left queued for the pane is handled before the next begins.
        MSG msg;
        while (::PeekMessageW(&msg, output_->Hwnd(), 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::SendMessageW(output_->Hwnd(), inspector::kMsgStartScan, 0, reinterpret_cast<LPARAM>(&options));
    }
    // The choices are remembered even when there is no output pane to scan.
    Remember(options);
    Close();
}

void CRegInspView::OnButton(int id) {
    if (id == IDOK) Start();
}

LRESULT CRegInspView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETFOCUS) {
        ::SetFocus(WelcomeShown() ? ::GetDlgItem(Hwnd(), IDOK) : options_.List());
        return 0;
    }
    return ToolPage::HandleMessage(msg, wp, lp);
}

}  // namespace panes
