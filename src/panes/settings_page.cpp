/*
 * Builds the settings page: a tab control over three child windows for look switches and columns,
 * the undo journal's folder and days, and fonts, each a SettingsTab painted in the page colour.
 * CreateContent creates the tab control and the three windows, then fills them from the current
 * settings. ShowCurrentTab shows only the selected window, placed over the tab control's display
 * area. The fonts tab edits its own copies of the font settings, and nothing reaches the document
 * until Confirm has checked the days and the folder. Confirm then writes every tab into the
 * settings and applies them.
 */
#include "panes/settings_page.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cwchar>
#include <cwctype>
#include <vector>

#include "framework/dpi.h"
#include "framework/app.h"
#include "framework/flat_button.h"
#include "journal/data_folder.h"

namespace panes {
namespace {

// These indices are both the InsertItem positions and the places in ShowCurrentTab's window array,
// so the selected tab's number picks the window to show.
constexpr int kTabLook = 0, kTabJournal = 1, kTabFonts = 2;
// The largest size the program keeps, and the range the font dialog offers.
constexpr int kLargestPoints = 19;
// The dialog offers up to 20 points, but FontFromDialog keeps at most kLargestPoints, so a
// 20-point pick is stored as 19.
constexpr int kDialogMinPoints = 12, kDialogMaxPoints = 20;

// The look tab's boxes in order: a switch (1 on, 0 off) or a value list column (0 shown, -1
// hidden).
struct LookBox {
    int control;
    UINT text;
    // Each entry sets exactly one of setting and column; Fill and Write choose by whether setting
    // is null.
    int document::Settings::*setting;   // a switch, or null
    int reg::ColumnSettings::*column;   // a column, or null
};
// Entry i is box i: Box, Fill, Write and OnSize all walk this table in order, so moving an entry
// moves its box on screen.
const LookBox kLookBoxes[CLook::kBoxes] = {
    {IDC_LOOK_FIRST + 0, IDS_LOOK_TRACK_SELECTION, &document::Settings::trackSelection, nullptr},
    {IDC_LOOK_FIRST + 1, IDS_LOOK_SINGLE_EXPAND, &document::Settings::singleExpand, nullptr},
    {IDC_LOOK_FIRST + 2, IDS_LOOK_GRID_LISTS, &document::Settings::gridLists, nullptr},
    {IDC_LOOK_FIRST + 3, IDS_LOOK_ROW_COLORS, &document::Settings::rowColors, nullptr},
    {IDC_LOOK_FIRST + 4, IDS_LOOK_DOWN_LEFT_TABS, &document::Settings::downLeftTabs, nullptr},
    {IDC_LOOK_FIRST + 5, IDS_LOOK_DOWN_OUTPUT_TABS, &document::Settings::downOutputTabs, nullptr},
    {IDC_LOOK_FIRST + 6, IDS_LOOK_SHOW_TIPS, &document::Settings::showTips, nullptr},
    {IDC_LOOK_FIRST + 7, IDS_LOOK_COLOR_TITLE, &document::Settings::colorTitle, nullptr},
    {IDC_LOOK_FIRST + 8, IDS_LOOK_SHOW_KEYS, &document::Settings::showKeys, nullptr},
    {IDC_LOOK_FIRST + 9, IDS_LOOK_REMEMBER_LAST_KEY, &document::Settings::rememberLastKey, nullptr},
    {IDC_LOOK_FIRST + 10, IDS_LOOK_SHOW_LENGTH, nullptr, &reg::ColumnSettings::length},
    {IDC_LOOK_FIRST + 11, IDS_LOOK_SHOW_TYPE, nullptr, &reg::ColumnSettings::type},
    {IDC_LOOK_FIRST + 12, IDS_LOOK_SHOW_CHANGED, nullptr, &reg::ColumnSettings::changed},
    {IDC_LOOK_FIRST + 13, IDS_LOOK_SHOW_OWNER, nullptr, &reg::ColumnSettings::owner},
    {IDC_LOOK_FIRST + 14, IDS_LOOK_SHOW_ACCESS, nullptr, &reg::ColumnSettings::access},
    {IDC_LOOK_SHOW_PATH, IDS_LOOK_SHOW_PATH, &document::Settings::showPath, nullptr},
};

// The fonts tab's rows: caption, the font of the settings.
struct FontRow {
    UINT caption;
    document::FontSetting document::Settings::*font;
};
// Row i owns the description box IDC_FONT_DESCRIPTION_FIRST + i and the button
// IDC_FONT_BUTTON_FIRST + i, with its caption drawn 40 units per row lower.
const FontRow kFontRows[CFontOptions::kRows] = {
    {IDS_FONT_TREE, &document::Settings::treeFont},
    {IDS_FONT_LIST, &document::Settings::listFont},
    {IDS_FONT_FORM, &document::Settings::formFont},
    {IDS_FONT_TAB, &document::Settings::tabFont},
};

}  // namespace

// Whole points come from tenths by truncation, so 115 tenths gives 11 and 200 gives 20, capped to
// 19. Only a weight of exactly FW_BOLD counts as bold. The face name is read to LF_FACESIZE at
// most, without relying on a terminator.
document::FontSetting FontFromDialog(const LOGFONTW& chosen, int pointTenths) {
    document::FontSetting font;
    font.size = pointTenths / 10;
    if (font.size > kLargestPoints) font.size = kLargestPoints;
    font.bold = chosen.lfWeight == FW_BOLD ? 1 : 0;
    font.italic = chosen.lfItalic ? 1 : 0;
    font.name = document::FitFaceName(std::wstring(chosen.lfFaceName, wcsnlen(chosen.lfFaceName, LF_FACESIZE)));
    return font;
}

// Builds the line shown in a font row's read-only box: the face name, then the size and the bold
// and italic flags as 0 or 1.
std::wstring DescribeFont(const document::FontSetting& font) {
    wchar_t text[128];
    std::swprintf(text, 128, L"%ls, Size = %d, Bold = %d, Italic = %d", font.name.c_str(), font.size,
                  font.bold ? 1 : 0, font.italic ? 1 : 0);
    return text;
}

// The point size becomes a negative logical height at the screen's DPI: 9 points at 96 DPI gives
// -MulDiv(9, 96, 72) = -12, a character height. On cancel it returns false and leaves chosen and
// pointTenths untouched.
bool ChooseFontWithDialog(HWND owner, const document::FontSetting& current, LOGFONTW& chosen, int& pointTenths) {
    LOGFONTW lf{};
    HDC screen = ::GetDC(nullptr);
    lf.lfHeight = -::MulDiv(current.size, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    lf.lfWeight = current.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = current.italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    // lf is zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name stays
    // terminated.
    wcsncpy(lf.lfFaceName, current.name.c_str(), LF_FACESIZE - 1);
    std::wstring style = current.bold ? L"Bold" : L"Regular";
    if (current.italic) style += L" Italic";
    std::vector<wchar_t> styleBuffer(style.begin(), style.end());
    // With CF_USESTYLE the dialog starts on this style and may write the chosen one back, so the
    // buffer gets zero-filled room.
    styleBuffer.resize(64, 0);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof(cf);
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.lpszStyle = styleBuffer.data();
    // CF_LIMITSIZE makes the dialog keep to nSizeMin and nSizeMax.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS | CF_NOSCRIPTSEL | CF_USESTYLE | CF_LIMITSIZE;
    cf.nSizeMin = kDialogMinPoints;
    cf.nSizeMax = kDialogMaxPoints;
    if (!::ChooseFontW(&cf)) return false;
    chosen = lf;
    // iPointSize is in tenths of a point; FontFromDialog divides it.
    pointTenths = cf.iPointSize;
    return true;
}

// ---- SettingsTab -------------------------------------------------------------------------------

bool SettingsTab::CreateTab(HWND parent, HFONT font, COLORREF background) {
    font_ = font;
    background_ = background;
    // The tab owns this brush; WM_ERASEBKGND and the control colour messages both use it.
    brush_.reset(::CreateSolidBrush(background));
    RegisterClass(L"UVTarvexSettingsTab", nullptr, nullptr, nullptr);
    // WS_EX_CONTROLPARENT lets keyboard navigation move into the controls on this tab.
    return Create(WS_EX_CONTROLPARENT, L"UVTarvexSettingsTab", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                  nullptr);
}

// The id travels in the HMENU slot. A null return means failure, and every caller stops on it.
HWND SettingsTab::AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD exStyle) {
    HWND control = ::CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, Hwnd(),
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), fw::ProgramInstance(), nullptr);
    if (control) fw::Control(control).SetFont(font_, false);
    return control;
}

void SettingsTab::DrawCaption(HDC dc, int x, int y, UINT text) const {
    const std::wstring caption = fw::LoadText(text);
    // The old font is put back after drawing, as the DC belongs to the caller.
    HGDIOBJ old = ::SelectObject(dc, font_);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::TextOutW(dc, x, y, caption.c_str(), static_cast<int>(caption.size()));
    ::SelectObject(dc, old);
}

LRESULT SettingsTab::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        ::GetClientRect(Hwnd(), &r);
        ::FillRect(reinterpret_cast<HDC>(wp), &r, brush_.get());
        // Returning 1 tells the system the background is already drawn.
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // Check boxes and buttons stand on the tab's colour; read-only boxes keep theirs.
        wchar_t cls[16] = {};
        ::GetClassNameW(reinterpret_cast<HWND>(lp), cls, 16);
        // Read-only edit boxes also send WM_CTLCOLORSTATIC; breaking to the base handler keeps
        // their own colour.
        if (_wcsicmp(cls, L"Edit") == 0) break;
        ::SetBkColor(reinterpret_cast<HDC>(wp), background_);
        return reinterpret_cast<LRESULT>(brush_.get());
    }
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

// ---- CLook -------------------------------------------------------------------------------------

bool CLook::CreateLook(HWND parent, HFONT font, COLORREF background) {
    if (!CreateTab(parent, font, background)) return false;
    for (const LookBox& b : kLookBoxes)
        if (!AddControl(L"BUTTON", fw::LoadText(b.text), WS_TABSTOP | BS_AUTOCHECKBOX, b.control)) return false;
    return true;
}

fw::Button CLook::Box(int row) const { return fw::Button(::GetDlgItem(Hwnd(), kLookBoxes[row].control)); }

void CLook::Fill(const document::Settings& s) const {
    for (int i = 0; i < kBoxes; ++i) {
        const LookBox& b = kLookBoxes[i];
        // A switch shows as checked only at exactly 1; a column is checked at any index of 0 or
        // more.
        Box(i).SetCheck(b.setting ? s.*b.setting == 1 : s.columns.*b.column >= 0);
    }
}

void CLook::Write(document::Settings& s) const {
    for (int i = 0; i < kBoxes; ++i) {
        const LookBox& b = kLookBoxes[i];
        const bool checked = Box(i).Checked();
        if (b.setting) {
            s.*b.setting = checked ? 1 : 0;
        } else {
            // A shown column keeps the index the value list gave it; one shown now starts at 0.
            int& column = s.columns.*b.column;
            // A column at 3 that stays checked keeps 3, a hidden one (-1) newly checked becomes 0,
            // and an unchecked one becomes -1.
            column = checked ? (column >= 0 ? column : 0) : -1;
        }
    }
}

void CLook::OnSize(int width, int height) {
    const fw::Dpi d = fw::DpiOf(Hwnd());
    const int boxWidth = width / 2 - d(15);
    int x = d(15), y = d(10);
    for (int i = 0; i < kBoxes; ++i) {
        // Boxes move to the right half once, when the next one would pass height minus 30; at 96
        // DPI with height 200, boxes 0 to 8 sit at y 10 to 170, and box 9 at 190 starts the right
        // column at 10. Later boxes stay there even past the bottom.
        if (y > height - d(30) && x == d(15)) {
            x = width / 2 + d(15);
            y = d(10);
        }
        ::MoveWindow(Box(i).Hwnd(), x, y, boxWidth, d(20), TRUE);
        y += d(20);
    }
}

// ---- CUndoSettings -----------------------------------------------------------------------------

bool CUndoSettings::CreateJournal(HWND parent, HFONT font, COLORREF background, bool themed) {
    if (!CreateTab(parent, font, background)) return false;
    HWND folder = AddControl(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, IDC_UNDO_FOLDER, WS_EX_CLIENTEDGE);
    HWND days = AddControl(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, IDC_UNDO_DAYS, WS_EX_CLIENTEDGE);
    // When themed, the button is owner-drawn from bitmaps; otherwise it is a plain push button.
    HWND browse = AddControl(L"BUTTON", fw::LoadText(IDS_UNDO_BROWSE), WS_TABSTOP | (themed ? BS_OWNERDRAW : BS_PUSHBUTTON),
                             IDC_UNDO_BROWSE);
    if (!folder || !days || !browse) return false;
    if (themed) {
        // Faces 0, 1 and 2 are up, pressed and disabled, matching DrawBrowseButton's index; their
        // resource ids follow IDB_BROWSE_UP in sequence.
        for (int i = 0; i < 3; ++i) {
            browseFaces_[i].reset(static_cast<HBITMAP>(::LoadImageW(
                fw::ProgramInstance(), MAKEINTRESOURCEW(IDB_BROWSE_UP + i), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
            if (!browseFaces_[i]) return false;
        }
    }
    // Hidden until the browse button: then over the whole tab, with its own OK and Cancel.
    if (!chooser_.CreateChooser(Hwnd(), IDC_DIRECTORY_CHOOSER, true)) return false;
    // The days box takes 8 characters; ReadDays still checks the range.
    fw::EditBox(folder).LimitText(static_cast<int>(journal::kMaxDataFolderChars));
    fw::EditBox(days).LimitText(8);
    const fw::Dpi d = fw::DpiOf(Hwnd());
    ::MoveWindow(folder, d(5), d(20), d(270), d(22), FALSE);
    ::MoveWindow(days, d(5), d(60), d(90), d(22), FALSE);
    ::MoveWindow(browse, d(190), d(60), d(75), d(themed ? 20 : 22), FALSE);
    return true;
}

void CUndoSettings::Fill(const std::wstring& folder, int days) const {
    fw::Control(FolderField()).SetText(folder);
    fw::Control(DaysField()).SetText(std::to_wstring(days));
}

// Strips white space at both ends, so "  name  " comes back as "name".
std::wstring CUndoSettings::Folder() const {
    std::wstring text = fw::Control(FolderField()).Text();
    while (!text.empty() && std::iswspace(text.back())) text.pop_back();
    size_t first = 0;
    while (first < text.size() && std::iswspace(text[first])) ++first;
    return text.substr(first);
}

// Accepts optional spaces, digits, optional spaces, with a value from 1 to 90: " 30 " gives 30,
// while "0", "91", "12a" and an empty box fail. Digits stop adding once the value passes 1000, so
// "99999" stops with digits left over and fails instead of overflowing.
bool CUndoSettings::ReadDays(int& days) const {
    const std::wstring text = fw::Control(DaysField()).Text();
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) ++i;
    const size_t digits = i;
    long value = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && value <= 1000) value = value * 10 + (text[i++] - L'0');
    while (i < text.size() && std::iswspace(text[i])) ++i;
    // i == digits means no digit was read; i short of the end means something other than trailing
    // space followed.
    if (i == digits || i != text.size() || value < 1 || value > 90) return false;
    days = static_cast<int>(value);
    return true;
}

void CUndoSettings::ShowChooser(bool show) {
    // The fields and the chooser are never shown together; one set hides as the other shows.
    for (HWND field : {FolderField(), DaysField(), BrowseButton()}) ::ShowWindow(field, show ? SW_HIDE : SW_SHOW);
    // Shown, the chooser fills its drive tree and takes the focus.
    ::ShowWindow(chooser_.Hwnd(), show ? SW_SHOW : SW_HIDE);
    // Focus returns to the browse button so the keyboard user is where they started.
    if (!show) ::SetFocus(BrowseButton());
}

void CUndoSettings::OnCommand(UINT id, UINT code, HWND control) {
    // The browse button and the chooser's own buttons send the same command number.
    const bool browse = id == IDC_UNDO_BROWSE && code == BN_CLICKED && control == BrowseButton();
    // The control handle tells the browse button's click apart from the chooser's own buttons that
    // send a command.
    const bool chosen = id == ID_DIRECTORY_DONE && control == chooser_.Hwnd();
    if (!browse && !chosen) return;
    // A hidden chooser means this command opens it; a visible one means its OK or Cancel closed
    // it.
    if (!::IsWindowVisible(chooser_.Hwnd())) {
        // A folder accepted before stays the chooser's; else it starts from the field.
        chooser_.OpenAt(chooser_.Accepted() ? chooser_.Path() : Folder());
        ShowChooser(true);
        return;
    }
    // The field takes the chooser's path only when it reports a folder accepted; otherwise the
    // field keeps its text.
    if (chooser_.Accepted()) fw::Control(FolderField()).SetText(chooser_.Path());
    ShowChooser(false);
}

// The chooser covers the whole tab whenever it is shown.
void CUndoSettings::OnSize(int width, int height) { ::MoveWindow(chooser_.Hwnd(), 0, 0, width, height, TRUE); }

LRESULT CUndoSettings::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        // Only the owner-drawn browse button is drawn here; any other draw request goes to the
        // base handler.
        if (item->CtlType == ODT_BUTTON && item->CtlID == IDC_UNDO_BROWSE) {
            DrawBrowseButton(*item);
            return TRUE;
        }
    }
    return SettingsTab::HandleMessage(msg, wp, lp);
}

void CUndoSettings::DrawBrowseButton(const DRAWITEMSTRUCT& item) const {
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    HBITMAP picture = browseFaces_[disabled ? 2 : pressed ? 1 : 0].get();
    // Without the bitmap for this state, the button is drawn flat in the tab's colour instead.
    if (!picture) {
        fw::DrawFlatButton(item, background_, false);
        return;
    }
    const RECT& box = item.rcItem;
    BITMAP size{};
    ::GetObjectW(picture, sizeof(size), &size);
    // The bitmap is stretched from a memory DC to fill the button, whatever its size.
    fw::MemoryDc source(::CreateCompatibleDC(item.hDC));
    HGDIOBJ old = ::SelectObject(source.get(), picture);
    ::SetStretchBltMode(item.hDC, COLORONCOLOR);
    ::StretchBlt(item.hDC, box.left, box.top, box.right - box.left, box.bottom - box.top, source.get(), 0, 0,
                 size.bmWidth, size.bmHeight, SRCCOPY);
    ::SelectObject(source.get(), old);
    // The caption over the picture, moved with it while held down.
    const std::wstring text = fw::Control(item.hwndItem).Text();
    RECT label = box;
    if (pressed) ::OffsetRect(&label, 1, 1);
    HGDIOBJ oldFont = ::SelectObject(item.hDC, font_);
    const int oldMode = ::SetBkMode(item.hDC, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(item.hDC, ::GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    ::DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetTextColor(item.hDC, oldColour);
    ::SetBkMode(item.hDC, oldMode);
    ::SelectObject(item.hDC, oldFont);
    // The focus ring sits 3 pixels inside the edge and is not drawn on a disabled button.
    if ((item.itemState & ODS_FOCUS) && !disabled) {
        RECT ring = box;
        ::InflateRect(&ring, -3, -3);
        ::DrawFocusRect(item.hDC, &ring);
    }
}

void CUndoSettings::OnPaint(HDC dc, const PAINTSTRUCT&) {
    DrawCaption(dc, 5, 5, IDS_UNDO_FOLDER_CAPTION);
    DrawCaption(dc, 5, 45, IDS_UNDO_DAYS_CAPTION);
}

// ---- CFontOptions ------------------------------------------------------------------------------

bool CFontOptions::CreateFonts(HWND parent, HFONT font, COLORREF background) {
    if (!CreateTab(parent, font, background)) return false;
    for (int i = 0; i < kRows; ++i) {
        // Each row gets a read-only description box and a Change button; failing to create either
        // fails the whole tab.
        if (!AddControl(L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL, IDC_FONT_DESCRIPTION_FIRST + i, WS_EX_CLIENTEDGE) ||
            !AddControl(L"BUTTON", fw::LoadText(IDS_FONT_CHANGE), WS_TABSTOP | BS_PUSHBUTTON, IDC_FONT_BUTTON_FIRST + i))
            return false;
    }
    return true;
}

// The tab keeps copies: PickFont changes only fonts_, and the settings change only when Write runs
// on confirm.
void CFontOptions::Fill(const document::Settings& s) {
    for (int i = 0; i < kRows; ++i) {
        fonts_[i] = s.*kFontRows[i].font;
        fw::Control(::GetDlgItem(Hwnd(), IDC_FONT_DESCRIPTION_FIRST + i)).SetText(DescribeFont(fonts_[i]));
    }
}

void CFontOptions::Write(document::Settings& s) const {
    for (int i = 0; i < kRows; ++i) {
        // Only name, size, bold and italic are copied, one by one, into the setting.
        document::FontSetting& target = s.*kFontRows[i].font;
        target.name = fonts_[i].name;
        target.size = fonts_[i].size;
        target.bold = fonts_[i].bold;
        target.italic = fonts_[i].italic;
    }
}

std::wstring CFontOptions::Description(int row) const {
    return fw::Control(::GetDlgItem(Hwnd(), IDC_FONT_DESCRIPTION_FIRST + row)).Text();
}

void CFontOptions::PickFont(int row) {
    // chooseFont is the callback that shows the dialog; when it is not set, nothing happens.
    if (row < 0 || row >= kRows || !chooseFont) return;
    LOGFONTW chosen{};
    int tenths = 0;
    // A cancelled dialog keeps the old font and its description.
    if (!chooseFont(Hwnd(), fonts_[row], chosen, tenths)) return;
    fonts_[row] = FontFromDialog(chosen, tenths);
    fw::Control(::GetDlgItem(Hwnd(), IDC_FONT_DESCRIPTION_FIRST + row)).SetText(DescribeFont(fonts_[row]));
}

void CFontOptions::OnCommand(UINT id, UINT code, HWND control) {
    // The row is the button id's distance from the first button: IDC_FONT_BUTTON_FIRST + 2 is row
    // 2.
    const int row = static_cast<int>(id) - IDC_FONT_BUTTON_FIRST;
    if (control && code == BN_CLICKED && row >= 0 && row < kRows) PickFont(row);
}

void CFontOptions::OnSize(int width, int) {
    const fw::Dpi d = fw::DpiOf(Hwnd());
    // themed is set by CreateContent before this tab is created, so the first layout already uses
    // the right button height.
    const int buttonHeight = d(themed ? 20 : 22);
    for (int i = 0; i < kRows; ++i) {
        // Rows are 40 units apart from 30; OnPaint draws each caption 15 units above its row.
        const int y = d(30 + 40 * i);
        ::MoveWindow(::GetDlgItem(Hwnd(), IDC_FONT_DESCRIPTION_FIRST + i), d(15), y, width * 2 / 3, buttonHeight - d(2), TRUE);
        ::MoveWindow(::GetDlgItem(Hwnd(), IDC_FONT_BUTTON_FIRST + i), width * 2 / 3 + d(25), y, d(85), buttonHeight, TRUE);
    }
}

void CFontOptions::OnPaint(HDC dc, const PAINTSTRUCT&) {
    for (int i = 0; i < kRows; ++i) DrawCaption(dc, 15, 15 + 40 * i, kFontRows[i].caption);
}

// ---- CSettingsView -----------------------------------------------------------------------------

CSettingsView::CSettingsView(document::CTarvexDoc& doc)
    : ToolPage(doc, IDS_HELP_SETTINGS_PAGE,
               {{IDOK, IDS_EDITOR_OK, 170, 75, true}, {IDCANCEL, IDS_EDITOR_CANCEL, 85, 75}}, 32),
      journal_(doc) {}

RECT CSettingsView::ContentRect(int width, int height) const {
    // Keeps margins of 10 on three sides and 35 at the bottom for the buttons: 400 by 300 gives
    // {10, 10, 390, 265}. Below 21 wide or 46 high, an edge falls back to 10.
    return RECT{10, 10, width > 20 ? width - 10 : 10, height > 45 ? height - 35 : 10};
}

bool CSettingsView::CreateContent() {
    const document::Settings& s = doc_.CurrentSettings();
    // Tabs at the bottom only with the program's own look as well.
    const DWORD bottom = s.downLeftTabs && s.useTheme ? TCS_BOTTOM : 0;
    tabs_ = fw::TabControl(AddControl(WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS | bottom, IDC_SETTINGS_TABS));
    if (!tabs_) return false;
    tabFont_ = fw::CreatePointFont(s.tabFont.name, s.tabFont.size, s.tabFont.bold, s.tabFont.italic, fw::WindowDpi(Hwnd()));
    tabs_.SetFont(tabFont_.get(), false);
    const int iconSize = fw::SmallIconSize(fw::WindowDpi(Hwnd()));
    pictures_.reset(::ImageList_Create(iconSize, iconSize, ILC_COLOR32 | ILC_MASK, 4, 0));
    // Icon indices are 0 to 3 in this order; the tabs below use 2, 1 and 3, and index 0 goes
    // unused.
    for (UINT id : {IDI_SETTINGS_PAGE, IDI_OUTPUT_UNDO, IDI_TAB_TOOLS, IDI_SETTINGS_FONTS}) {
        fw::Icon icon(fw::LoadIconAt(fw::ProgramInstance(), id, iconSize));
        ::ImageList_AddIcon(pictures_.get(), icon.get());
    }
    tabs_.SetImageList(pictures_.get());
    tabs_.InsertItem(kTabLook, fw::LoadText(IDS_SETTINGS_LOOK_TAB), 2);
    tabs_.InsertItem(kTabJournal, fw::LoadText(IDS_SETTINGS_JOURNAL_TAB), 1);
    tabs_.InsertItem(kTabFonts, fw::LoadText(IDS_SETTINGS_FONTS_TAB), 3);
    // Set before CreateFonts, since the fonts tab's layout reads it.
    fonts_.themed = s.useTheme != 0;
    if (!look_.CreateLook(Hwnd(), PageFont(), PageColour()) || !journal_.CreateJournal(Hwnd(), PageFont(), PageColour(), s.useTheme != 0) ||
        !fonts_.CreateFonts(Hwnd(), PageFont(), PageColour()))
        return false;
    look_.Fill(s);
    journal_.Fill(doc_.DataFolder(), s.keepUndoDays);
    fonts_.Fill(s);
    // Only selects; the tab's window appears when LayoutContent calls ShowCurrentTab.
    tabs_.Select(kTabLook);
    return true;
}

void CSettingsView::LayoutContent(const RECT& content) {
    // Layout can come before the tab control exists; nothing is placed then.
    if (!tabs_) return;
    ::MoveWindow(tabs_.Hwnd(), content.left, content.top, content.right - content.left, content.bottom - content.top, TRUE);
    ShowCurrentTab();
}

int CSettingsView::CurrentTab() const { return tabs_.Selected(); }

void CSettingsView::SelectTab(int index) {
    tabs_.Select(index);
    ShowCurrentTab();
}

void CSettingsView::ShowCurrentTab() {
    RECT area{};
    ::GetWindowRect(tabs_.Hwnd(), &area);
    ::MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&area), 2);
    // The tab control's window rectangle, moved into this page's client coordinates, shrinks to
    // the area below or above the tab headers.
    tabs_.AdjustRect(false, area);
    const int current = CurrentTab();
    SettingsTab* windows[3] = {&look_, &journal_, &fonts_};
    // If no tab is selected, the index matches none and every window stays hidden.
    for (int i = 0; i < 3; ++i) {
        HWND tab = windows[i]->Hwnd();
        if (i != current) {
            ::ShowWindow(tab, SW_HIDE);
            continue;
        }
        ::SetWindowPos(tab, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_SHOWWINDOW);
    }
}

bool CSettingsView::Confirm() {
    // Every value is checked before anything is stored: a refusal leaves the page open and the
    // settings as they were.
    int days = 0;
    // A bad day count shows the journal tab with its fields in place of the chooser, reports the
    // range, and selects the whole entry for retyping.
    if (!journal_.ReadDays(days)) {
        SelectTab(kTabJournal);
        journal_.ShowFields();
        doc_.ShowMessage(document::kMessageError, fw::LoadText(IDS_DAYS_RANGE), 0);
        ::SetFocus(journal_.DaysField());
        fw::EditBox(journal_.DaysField()).Select(0, static_cast<DWORD>(-1));
        return false;
    }
    const std::wstring folder = journal_.Folder();
    // The folder changes only when it names a different folder, so an unchanged field never
    // triggers a move.
    if (!journal::SameFolder(folder, doc_.DataFolder())) {
        // The document tells the user why a folder cannot be taken.
        if (doc_.ChangeDataFolder(folder) != ERROR_SUCCESS) {
            SelectTab(kTabJournal);
            journal_.ShowFields();
            ::SetFocus(journal_.FolderField());
            return false;
        }
        // The field shows the folder as the document now holds it.
        journal_.Fill(doc_.DataFolder(), days);
    }
    document::Settings& s = doc_.CurrentSettings();
    look_.Write(s);
    s.keepUndoDays = days;
    fonts_.Write(s);
    // The settings are written only after both checks pass, then applied in one step, which
    // notifies the views before the page closes.
    doc_.ApplySettings();
    Close();
    return true;
}

void CSettingsView::OnButton(int id) {
    if (id == IDOK) Confirm();
}

LRESULT CSettingsView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        // A new tab choice swaps the shown window at once.
        if (header->hwndFrom == tabs_.Hwnd() && header->code == TCN_SELCHANGE) {
            ShowCurrentTab();
            return 0;
        }
    }
    return ToolPage::HandleMessage(msg, wp, lp);
}

}  // namespace panes
