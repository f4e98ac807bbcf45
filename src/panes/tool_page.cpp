/*
 * Holds the page base that each tool page builds on, plus helpers for the standard buttons, the
 * content margins and embossed text. OnCreate makes the form font and the page brush from the
 * current settings, then calls the page's CreateContent, then adds the bottom-right buttons, in
 * that order, so content controls get `font_` and come before the buttons. OnSize passes the
 * client size in 96-DPI units to ContentRect and LayoutContent, and sets the buttons' places from
 * their distances to the right and bottom edges. OnCommand sends clicks on the buttons to help,
 * close or the page's OnButton, and every other command to OnContentCommand. A DPI change swaps
 * the form font on the controls and lays the page out again.
 */
#include "panes/tool_page.h"

#include <algorithm>

#include "editors/value_editor.h"
#include "framework/app.h"
#include "framework/dpi.h"
#include "framework/flat_button.h"
#include "ids.h"

namespace panes {
namespace {

constexpr int kButtonWidth = 75;

}  // namespace

// Help, start and cancel, each 75 wide, with left edges at width-255, width-170 and width-85,
// which leaves a 10-pixel gap between buttons.
std::vector<ToolButton> StandardToolButtons() {
    return {{IDC_PAGE_HELP, IDS_TAB_HELP, 255, kButtonWidth},
            {IDOK, IDS_PAGE_START, 170, kButtonWidth, true},
            {IDCANCEL, IDS_EDITOR_CANCEL, 85, kButtonWidth}};
}

RECT ToolContentRect(int clientWidth, int clientHeight) {
    // A 5-pixel margin on three sides and 33 at the bottom for the buttons. A client too small for
    // the margins gives a rectangle with zero width or height, never a negative one.
    return RECT{5, 5, 5 + (clientWidth > 10 ? clientWidth - 10 : 0), 5 + (clientHeight > 33 ? clientHeight - 33 : 0)};
}

// Draws the text three times, each copy moved one step further up and left, in highlight, shadow
// and text colour. The text colour ends on top at (x-2*step, y-2*step). The DC's mode and colour
// are put back afterwards.
void DrawEmbossedText(HDC dc, int x, int y, const std::wstring& text, const COLORREF colours[3], int dpi) {
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::GetTextColor(dc);
    // One pixel per copy at 96 DPI, more where pixels are smaller.
    const int step = std::max(1, fw::Scale(1, dpi));
    for (int i = 0; i < 3; ++i) {
        ::SetTextColor(dc, colours[i]);
        ::TextOutW(dc, x - i * step, y - i * step, text.c_str(), static_cast<int>(text.size()));
    }
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
}

// Draws the maker's mark in the bottom-left corner, clipped to its box so the mark can't run onto
// other content.
void DrawMakerMark(HDC dc, int clientHeight, bool ntFamily, int dpi) {
    const fw::Dpi d{dpi};
    LOGFONTW lf{};
    lf.lfHeight = 14;
    lf.lfWeight = FW_HEAVY;
    wcscpy(lf.lfFaceName, L"Courier New");
    fw::Font font = fw::CreateScaledFont(lf, dpi);
    HGDIOBJ old = ::SelectObject(dc, font.get());
    // The mark's box: 110 by 15 at the bottom left; the text sits 12 right and 3 down in it.
    const int left = d(ntFamily ? 5 : 15), top = clientHeight - d(15 + 7);
    const COLORREF colours[3] = {::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW),
                                 ::GetSysColor(COLOR_BTNTEXT)};
    // SaveDC/RestoreDC undo the clip change, so later painting by PaintPage isn't clipped.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, left, top, left + d(110 + 12), top + d(15 + 3));
    DrawEmbossedText(dc, left + d(12), top + d(3), L"Ulvar \u00AE Software", colours, dpi);
    ::RestoreDC(dc, saved);
    ::SelectObject(dc, old);
}

ToolPage::ToolPage(document::CTarvexDoc& doc, UINT helpText, std::vector<ToolButton> buttons, int buttonRise)
    : doc_(doc), helpText_(helpText), buttons_(std::move(buttons)), buttonRise_(buttonRise) {}

ToolPage::~ToolPage() {
    // The window goes while the derived parts and the fonts are whole.
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

bool ToolPage::CreatePage(HWND parent) {
    return editors::CreatePageWindow(*this, PageClass(), parent);
}

// Every control is made visible at 10 by 10 and gets its real place from LayoutContent or OnSize.
// The form font is set without redrawing.
HWND ToolPage::AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD exStyle) {
    HWND control = ::CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, Hwnd(),
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), fw::ProgramInstance(), nullptr);
    if (control) fw::Control(control).SetFont(font_.get(), false);
    return control;
}

bool ToolPage::OnCreate() {
    const document::Settings& s = doc_.CurrentSettings();
    // The page colour is used both to fill the background and as the colour behind labels and
    // buttons.
    colour_ = s.useTheme ? s.themedFormBackground : ::GetSysColor(COLOR_BTNFACE);
    background_.reset(::CreateSolidBrush(colour_));
    // The font must exist before CreateContent, because AddControl gives every control `font_`.
    font_ = fw::CreatePointFont(s.formFont.name, s.formFont.size, s.formFont.bold, s.formFont.italic, fw::WindowDpi(Hwnd()));
    ::SendMessageW(Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    if (!CreateContent()) return false;
    bool anyTip = false;
    for (const ToolButton& b : buttons_) anyTip = anyTip || b.tip != 0;
    // A tooltip window is made only when at least one button has a tip and the settings show tips.
    if (anyTip && s.showTips)
        tips_ = fw::ToolTip(::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, Hwnd(),
                                              nullptr, fw::ProgramInstance(), nullptr));
    for (const ToolButton& b : buttons_) {
        // Owner drawn only with the program's own look and for a button marked themed; otherwise
        // the default button gets the default style.
        const DWORD kind = s.useTheme && b.themed ? BS_OWNERDRAW : b.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        HWND button = AddControl(L"BUTTON", fw::LoadText(b.text), WS_TABSTOP | kind, b.id);
        if (!button) return false;
        if (tips_ && b.tip) tips_.AddTool(Hwnd(), button, fw::LoadText(b.tip));
    }
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    // Lays out content and buttons once, since the window already has its size when OnCreate runs.
    OnSize(r.right, r.bottom);
    return true;
}

void ToolPage::EnablePage(bool enabled) {
    // Disables the buttons one by one as well as the page window.
    for (const ToolButton& b : buttons_) PageButton(b.id).Enable(enabled);
    ::EnableWindow(Hwnd(), enabled);
}

void ToolPage::Close() { editors::ClosePage(*this); }

void ToolPage::OpenHelp() { doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(helpText_)); }

void ToolPage::OnCommand(UINT id, UINT code, HWND control) {
    for (const ToolButton& b : buttons_) {
        // A command matches a button only when it carries a control handle, that is, when it comes
        // from the button itself.
        if (static_cast<int>(id) != b.id || !control) continue;
        if (id == IDC_PAGE_HELP) OpenHelp();
        else if (id == IDCANCEL) Close();
        else OnButton(b.id);
        return;
    }
    // Enter and Escape from the content's controls.
    if (!control && id == IDCANCEL) return Close();
    // Enter goes to OnButton exactly as the OK button does, so pages handle both in one place.
    if (!control && id == IDOK) return OnButton(IDOK);
    OnContentCommand(id, code, control);
}

fw::Dpi ToolPage::PageDpi() const { return fw::DpiOf(Hwnd()); }

void ToolPage::OnSize(int width, int height) {
    // The content's place is worked out in 96-DPI units, then brought to the window's DPI.
    const fw::Dpi d = PageDpi();
    // Example: 800 pixels at 144 DPI is about 533 units. ContentRect works in those units and
    // ScaleRect brings the rectangle back to pixels.
    LayoutContent(fw::ScaleRect(ContentRect(d.Un(width), d.Un(height)), d.dpi));
    const int buttonHeight = d(doc_.CurrentSettings().useTheme ? 20 : 22);
    for (const ToolButton& b : buttons_)
        ::MoveWindow(::GetDlgItem(Hwnd(), b.id), width - d(b.fromRight), height - d(buttonRise_), d(b.width), buttonHeight, TRUE);
    // The mark at the bottom left moves with the bottom edge.
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

void ToolPage::OnPaint(HDC dc, const PAINTSTRUCT&) {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    // The mark is drawn first, then the page's own painting, so a page can draw over it.
    DrawMakerMark(dc, client.bottom, !doc_.Windows9x(), PageDpi().dpi);
    PaintPage(dc, client);
}

LRESULT ToolPage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        ::GetClientRect(Hwnd(), &r);
        ::FillRect(reinterpret_cast<HDC>(wp), &r, background_.get());
        // Returning 1 marks the background as erased, so the default erase doesn't paint over the
        // page colour.
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // Labels and buttons stand on the page colour.
        ::SetBkColor(reinterpret_cast<HDC>(wp), colour_);
        return reinterpret_cast<LRESULT>(background_.get());
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        for (const ToolButton& b : buttons_) {
            // Only owner-drawn buttons from the page's own list are drawn here; any other
            // owner-drawn item goes on to the base window.
            if (item->CtlType != ODT_BUTTON || static_cast<int>(item->CtlID) != b.id) continue;
            fw::DrawFlatButton(*item, colour_, b.isDefault);
            return TRUE;
        }
        break;
    }
    case WM_HELP:
        OpenHelp();
        return TRUE;
    case WM_DPICHANGED_AFTERPARENT: {
        // The monitor's scaling changed: the font at the new size for every control, then
        // everything laid out again.
        const document::Settings& s = doc_.CurrentSettings();
        fw::Font fresh = fw::CreatePointFont(s.formFont.name, s.formFont.size, s.formFont.bold, s.formFont.italic,
                                             fw::WindowDpi(Hwnd()));
        // Only children still using the old form font are switched. Controls with a font of their
        // own keep it.
        for (HWND child = ::GetWindow(Hwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if (reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0)) == font_.get())
                fw::Control(child).SetFont(fresh.get(), false);
        ::SendMessageW(Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(fresh.get()), FALSE);
        // The old font is released only here, after no child uses it any more.
        font_ = std::move(fresh);
        RECT r;
        ::GetClientRect(Hwnd(), &r);
        OnSize(r.right, r.bottom);
        return 0;
    }
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace panes
