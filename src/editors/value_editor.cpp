/*
 * Builds and drives the value editor pages of the right-hand pane. MakeValuePage picks the page
 * class from the value's stored type. CreatePage makes the window, and OnCreate then creates the
 * name box, the subclass's controls and OK and Cancel, lays them out and loads the data. OK calls
 * the subclass's Save, which writes through WriteValue and notifies the document's views. A
 * successful OK and Cancel post a close request to the parent instead of destroying the page.
 * HandleMessage supplies the shared background colour, DPI-aware sizing, focus and the data
 * control's context menu.
 */
#include "editors/value_editor.h"

#include "dialogs/message.h"
#include "editors/dword_view.h"
#include "editors/hex_view.h"
#include "editors/string_view.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "framework/controls.h"
#include "registry/key_ops.h"
#include "registry/locations.h"

namespace editors {

bool CreatePageWindow(fw::Window& page, const wchar_t* className, HWND parent, DWORD style) {
    // The class is registered on every page creation under the page's own class name, with no
    // brush, since WM_ERASEBKGND paints the background.
    fw::Window::RegisterClass(className, nullptr, nullptr, nullptr);
    RECT r;
    ::GetClientRect(parent, &r);
    // The page starts at the parent's client size; later sizing comes through WM_SIZE.
    return page.Create(WS_EX_CONTROLPARENT, className, L"", style, 0, 0, r.right, r.bottom, parent, nullptr);
}

void ClosePage(const fw::Window& page) {
    ::PostMessageW(::GetParent(page.Hwnd()), kMessageClosePage, 0, 0);
}

namespace {

// Shows IDR_EDIT_BOX_MENU at the point of a WM_CONTEXTMENU (lParam) and returns the chosen
// command, or 0; `prepare` fits its items to the page's state first.
template <class Prepare>
UINT TrackEditMenu(HWND owner, LPARAM lp, Prepare prepare) {
    fw::Menu menu(::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_EDIT_BOX_MENU)));
    if (!menu) return 0;
    HMENU popup = ::GetSubMenu(menu.get(), 0);
    prepare(popup);
    // Screen coordinates are signed on monitors left of or above the primary one, hence the short
    // casts.
    POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    // An lParam of -1 means the menu was opened from the keyboard, so the cursor position is used
    // instead.
    if (lp == -1) ::GetCursorPos(&pt);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND, and 0 when
    // the menu is dismissed.
    return ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, owner, nullptr);
}

}  // namespace

std::unique_ptr<CValuePage> MakeValuePage(document::CTarvexDoc& doc, const std::wstring& keyPath, const std::wstring& name,
                                          DWORD type, bool isNew) {
    if (!isNew) {
        reg::Key key;
        // If the key or value cannot be read, the type passed in stands; e.g. a value asked for as
        // REG_SZ but stored as REG_BINARY gets a CHexView.
        if (reg::OpenKeyByPath(keyPath, KEY_READ, key) == ERROR_SUCCESS) {
            DWORD actual = 0;
            // With no data buffer, the query only fetches the stored type.
            if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &actual, nullptr, nullptr) == ERROR_SUCCESS)
                type = actual;
        }
    }
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_LINK:
    case REG_MULTI_SZ:
        return std::make_unique<CStringView>(doc, keyPath, name, type, isNew);
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
        return std::make_unique<CDwordView>(doc, keyPath, name, type, isNew);
    default:
        return std::make_unique<CHexView>(doc, keyPath, name, type, isNew);
    }
}

CValuePage::CValuePage(document::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew)
    : doc_(doc), keyPath_(std::move(keyPath)), name_(std::move(name)), type_(type), isNew_(isNew) {}

CValuePage::~CValuePage() = default;

bool CValuePage::CreatePage(HWND parent) {
    // The page paints its own background: the look decides its colour.
    return CreatePageWindow(*this, PageClass(), parent);
}

HWND CValuePage::CreateChild(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD ex) {
    // Each control starts at 10x10 at the origin until OnSize places it; the id travels in the
    // HMENU parameter, as child windows require.
    return ::CreateWindowExW(ex, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, Hwnd(),
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), fw::ProgramInstance(), nullptr);
}

bool CValuePage::OnCreate() {
    const document::Settings& s = doc_.CurrentSettings();
    backgroundColour_ = s.useTheme ? s.themedFormBackground : ::GetSysColor(COLOR_BTNFACE);
    background_.reset(::CreateSolidBrush(backgroundColour_));
    font_ = fw::CreatePointFont(s.formFont.name, s.formFont.size, s.formFont.bold, s.formFont.italic,
                                fw::WindowDpi(Hwnd()));
    // Creation order is also the tab order: name box, the page's own controls, then OK and Cancel.
    std::vector<HWND> controls{
        CreateChild(L"EDIT", name_, WS_TABSTOP | ES_AUTOHSCROLL, IDC_VALUE_NAME, WS_EX_CLIENTEDGE)};
    CreateControls(controls);
    controls.push_back(CreateChild(L"BUTTON", fw::LoadText(IDS_EDITOR_OK), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK));
    controls.push_back(CreateChild(L"BUTTON", fw::LoadText(IDS_EDITOR_CANCEL), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL));
    for (HWND c : controls) {
        // Any control that failed to be created fails the whole page.
        if (!c) return false;
        fw::Control(c).SetFont(font_.get(), false);
    }
    fw::EditBox nameBox(::GetDlgItem(Hwnd(), IDC_VALUE_NAME));
    // 259 characters leave the last slot of kNameChars for the terminator.
    nameBox.LimitText(kNameChars - 1);
    if (!isNew_) ::EnableWindow(nameBox.Hwnd(), FALSE);  // an existing value keeps its name
    // The controls get their places before any data: laying out a long text in a control of
    // its first, tiny size costs far more than laying it out once at its real width.
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    const fw::Dpi d = fw::DpiOf(Hwnd());
    // The client size is brought back to 96-DPI units, just as the WM_SIZE path does.
    OnSize(d.Un(r.right), d.Un(r.bottom));
    Load();
    return true;
}

void CValuePage::OnCommand(UINT id, UINT code, HWND control) {
    switch (id) {
    case IDOK:
        // A failed Save leaves the page open with the user's input.
        if (Save()) ClosePage(*this);
        break;
    case IDCANCEL:
        ClosePage(*this);
        break;
    default:
        OnControlCommand(id, code, control);
        break;
    }
}

int CValuePage::ButtonHeight() const { return doc_.CurrentSettings().useTheme ? 20 : 22; }

void CValuePage::Place(int id, int x, int y, int cx, int cy) const {
    fw::MoveScaled(::GetDlgItem(Hwnd(), id), x, y, cx, cy, fw::DpiOf(Hwnd()));
}

void CValuePage::OnPaint(HDC dc, const PAINTSTRUCT&) {
    // Caption positions are in 96-DPI units; DrawCaption scales them.
    DrawCaption(dc, IDS_EDITOR_VALUE_NAME, 5, 5);
    DrawCaption(dc, IDS_EDITOR_VALUE_DATA, 5, 45);
}

void CValuePage::DrawCaption(HDC dc, UINT text, int x, int y) const {
    // The font is selected and then restored, so the DC is returned as it came; the transparent
    // mode lets the captions sit on the brush that WM_ERASEBKGND painted.
    HGDIOBJ old = ::SelectObject(dc, font_.get());
    ::SetBkMode(dc, TRANSPARENT);
    std::wstring caption = fw::LoadText(text);
    const fw::Dpi d = fw::DpiOf(Hwnd());
    ::TextOutW(dc, d(x), d(y), caption.c_str(), static_cast<int>(caption.size()));
    ::SelectObject(dc, old);
}

std::wstring CValuePage::ControlText(int id) const {
    HWND h = ::GetDlgItem(Hwnd(), id);
    int n = ::GetWindowTextLengthW(h);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    // The buffer has room for the terminator, and the result keeps only what GetWindowTextW
    // actually copied.
    text.resize(static_cast<size_t>(::GetWindowTextW(h, text.data(), n + 1)));
    return text;
}

std::wstring CValuePage::NameToWrite() const {
    // The substr trims a name box text to 259 characters; an existing value's box is disabled and
    // its name is kept.
    return isNew_ ? ControlText(IDC_VALUE_NAME).substr(0, kNameChars - 1) : name_;
}

bool CValuePage::WriteValue(const std::wstring& name, DWORD type, const std::vector<BYTE>& data,
                            const std::wstring& noticeType) {
    // A new value goes through CreateValue and an existing one through SetValue, both recorded in
    // the document's journal.
    LONG rc = isNew_ ? reg::CreateValue(&doc_.Journal(), keyPath_, name, type, data)
                     : reg::SetValue(&doc_.Journal(), keyPath_, name, type, data);
    if (rc != ERROR_SUCCESS) {
        // On failure the views are not notified and the caller keeps the page open.
        dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
        return false;
    }
    fw::ChangeNotice notice{keyPath_, name, noticeType};
    // The hint tells views whether a value was added (kHintValueWritten) or changed
    // (kHintValueEdited).
    doc_.UpdateAllViews(nullptr, isNew_ ? document::kHintValueWritten : document::kHintValueEdited, &notice);
    return true;
}

LRESULT CValuePage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    HWND data = ::GetDlgItem(Hwnd(), IDC_VALUE_DATA);
    switch (msg) {
    case WM_SIZE: {
        // The pages lay out in 96-DPI units; Place brings them to the window's DPI.
        const fw::Dpi d = fw::DpiOf(Hwnd());
        OnSize(d.Un(LOWORD(lp)), d.Un(HIWORD(lp)));
        return 0;
    }
    case WM_CONTEXTMENU:
        // Only a right-click on the data control of a page with an edit menu is taken; any other
        // window gets the default handling.
        if (HasEditMenu() && reinterpret_cast<HWND>(wp) == data) {
            UINT chosen = TrackEditMenu(Hwnd(), lp, [this](HMENU menu) { PrepareEditMenu(menu); });
            if (chosen) EditCommand(chosen);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        ::SetFocus(data);
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        ::GetClientRect(Hwnd(), &r);
        ::FillRect(reinterpret_cast<HDC>(wp), &r, background_.get());
        // Returning nonzero tells Windows the background is erased, so no default erase follows.
        return 1;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
        // Buttons and radio buttons sit on the page's colour; disabled and read-only text boxes
        // keep the system's look.
        wchar_t cls[16] = {};
        ::GetClassNameW(reinterpret_cast<HWND>(lp), cls, 16);
        // Any control whose class is not Button, such as a read-only edit's static colour request,
        // gets the default colours.
        if (::lstrcmpiW(cls, L"Button") != 0) break;
        ::SetBkColor(reinterpret_cast<HDC>(wp), backgroundColour_);
        // The brush belongs to the page and lives as long as it does.
        return reinterpret_cast<LRESULT>(background_.get());
    }
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace editors
