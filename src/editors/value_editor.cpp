#include "editors/value_editor.h"

#include "app/message.h"
#include "app/panes.h"
#include "editors/value_editing.h"
#include "framework/app.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/value_text.h"

namespace editors {
namespace {

constexpr size_t kNameChars = 260;

}  // namespace

HWND CreatePageChild(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD ex) {
    return ::CreateWindowExW(ex, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), fw::ProgramInstance(), nullptr);
}

UINT TrackEditMenu(HWND owner, LPARAM lp, const std::function<void(HMENU)>& prepare) {
    HMENU menu = ::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(169));
    if (!menu) return 0;
    HMENU popup = ::GetSubMenu(menu, 0);
    prepare(popup);
    POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    if (lp == -1) ::GetCursorPos(&pt);
    UINT chosen = ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, owner, nullptr);
    ::DestroyMenu(menu);
    return chosen;
}

CValuePage::CValuePage(app::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew)
    : doc_(doc), keyPath_(std::move(keyPath)), name_(std::move(name)), type_(type), isNew_(isNew) {}

CValuePage::~CValuePage() {
    if (font_) ::DeleteObject(font_);
}

bool CValuePage::CreatePageWindow(HWND parent, const wchar_t* className) {
    RegisterClass(className, nullptr, nullptr, ::GetSysColorBrush(COLOR_BTNFACE));
    RECT r;
    ::GetClientRect(parent, &r);
    return Create(WS_EX_CONTROLPARENT, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.right,
                  r.bottom, parent, nullptr);
}

void CValuePage::UseEditorFont(const std::vector<HWND>& controls) {
    const app::Settings& s = doc_.CurrentSettings();
    if (!font_) font_ = fw::CreatePointFont(s.formFont.name, s.formFont.size, s.formFont.bold, s.formFont.italic);
    for (HWND c : controls) ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

void CValuePage::DrawCaption(HDC dc, UINT text, int x, int y) const {
    HGDIOBJ old = ::SelectObject(dc, font_);
    ::SetBkMode(dc, TRANSPARENT);
    std::wstring caption = fw::LoadText(text);
    ::TextOutW(dc, x, y, caption.c_str(), static_cast<int>(caption.size()));
    ::SelectObject(dc, old);
}

LRESULT CValuePage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    HWND data = ::GetDlgItem(Hwnd(), kEditorData);
    if (msg == WM_CONTEXTMENU && HasEditMenu() && reinterpret_cast<HWND>(wp) == data) {
        UINT chosen = TrackEditMenu(Hwnd(), lp, [this](HMENU menu) { PrepareEditMenu(menu); });
        if (chosen) EditCommand(chosen);
        return 0;
    }
    if (msg == WM_SETFOCUS) {
        ::SetFocus(data);
        return 0;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

CValueEditor::CValueEditor(app::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew)
    : CValuePage(doc, std::move(keyPath), std::move(name), type, isNew) {
    if (!isNew_) {
        // The address cannot carry every type: the value's own type decides.
        reg::Key key;
        if (reg::OpenKeyByPath(keyPath_, KEY_READ, key) == ERROR_SUCCESS) {
            DWORD actual = 0;
            if (::RegQueryValueExW(key.get(), name_.c_str(), nullptr, &actual, nullptr, nullptr) == ERROR_SUCCESS)
                type_ = actual;
        }
    }
    Handles(type_, mode_);
}

bool CValueEditor::Handles(DWORD type, Mode& mode) {
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_LINK || type == REG_MULTI_SZ) {
        mode = Mode::Text;
        return true;
    }
    if (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) {
        mode = Mode::Number;
        return true;
    }
    return false;
}

bool CValueEditor::CreatePage(HWND parent) { return CreatePageWindow(parent, L"UVTarvexValueEditor"); }

bool CValueEditor::OnCreate() {
    std::vector<HWND> controls;
    controls.push_back(CreatePageChild(Hwnd(), L"EDIT", name_, WS_TABSTOP | ES_AUTOHSCROLL, kEditorName, WS_EX_CLIENTEDGE));
    if (mode_ == Mode::Text) {
        controls.push_back(CreatePageChild(Hwnd(), L"EDIT", L"",
                                 WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                                 kEditorData, WS_EX_CLIENTEDGE));
    } else {
        controls.push_back(CreatePageChild(Hwnd(), L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, kEditorData, WS_EX_CLIENTEDGE));
        controls.push_back(CreatePageChild(Hwnd(), L"BUTTON", fw::LoadText(61317), WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kEditorDecimal));
        controls.push_back(CreatePageChild(Hwnd(), L"BUTTON", fw::LoadText(61318), BS_AUTORADIOBUTTON, kEditorHex));
        ::CheckDlgButton(Hwnd(), kEditorDecimal, BST_CHECKED);
    }
    controls.push_back(CreatePageChild(Hwnd(), L"BUTTON", fw::LoadText(61312), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK));
    controls.push_back(CreatePageChild(Hwnd(), L"BUTTON", fw::LoadText(61313), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL));
    UseEditorFont(controls);
    ::SendMessageW(::GetDlgItem(Hwnd(), kEditorName), EM_LIMITTEXT, kNameChars - 1, 0);
    Load();
    return true;
}

void CValueEditor::Load() {
    if (isNew_) return;
    ::EnableWindow(::GetDlgItem(Hwnd(), kEditorName), FALSE);  // an existing value keeps its name
    reg::Key key;
    LONG rc = reg::OpenKeyByPath(keyPath_, KEY_READ, key);
    if (rc != ERROR_SUCCESS) {
        if (mode_ == Mode::Text) app::ShowErrorMessage(app::kMessageError, L"", static_cast<DWORD>(rc));
        return;
    }
    reg::ValueData value;
    if (reg::ReadValue(key.get(), name_, 0, value) != ERROR_SUCCESS) {
        if (mode_ == Mode::Number) ::SendMessageW(::GetDlgItem(Hwnd(), kEditorData), EM_SETREADONLY, TRUE, 0);
        return;
    }
    originalEmpty_ = value.data.empty();
    std::wstring text;
    if (mode_ == Mode::Text)
        text = type_ == REG_MULTI_SZ ? MultiStringToText(value.data) : StringDataToText(value.data);
    else
        text = std::to_wstring(NumberFromData(value.data));
    ::SetDlgItemTextW(Hwnd(), kEditorData, text.c_str());
}

std::wstring CValueEditor::Text(int id) const {
    HWND h = ::GetDlgItem(Hwnd(), id);
    int n = ::GetWindowTextLengthW(h);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(h, text.data(), n + 1)));
    return text;
}

bool CValueEditor::Save() {
    std::wstring name = isNew_ ? Text(kEditorName).substr(0, kNameChars - 1) : name_;
    std::vector<BYTE> data;
    DWORD type = type_;
    if (mode_ == Mode::Text) {
        std::wstring text = Text(kEditorData);
        if (type_ == REG_MULTI_SZ) data = MultiStringBytes(SplitMultiStringText(text));
        else if (!(originalEmpty_ && text.empty())) data = StringBytes(text);  // empty stays empty
    } else {
        DWORD n = 0;
        std::wstring text = Text(kEditorData);
        if (hex_) {
            n = ParseHex32(text);
        } else if (!ParseDecimal32(text, n)) {
            app::ShowErrorMessage(app::kMessageWarning, L"", kTextNumberTooLarge);
            return false;  // the page stays open with what was typed
        }
        data = NumberBytes(n);
        if (isNew_) type = REG_DWORD;
    }
    LONG rc = isNew_ ? reg::CreateValue(&doc_.Journal(), keyPath_, name, type, data)
                     : reg::SetValue(&doc_.Journal(), keyPath_, name, type, data);
    if (rc != ERROR_SUCCESS) {
        // A failed write keeps the page open with the user's input.
        app::ShowErrorMessage(app::kMessageError, L"", static_cast<DWORD>(rc));
        return false;
    }
    fw::ChangeNotice notice{keyPath_, name, std::to_wstring(type)};
    doc_.UpdateAllViews(nullptr, isNew_ ? app::kHintValueWritten : app::kHintValueEdited, &notice);
    return true;
}

void CValueEditor::SwitchRadix(bool hex) {
    if (hex == hex_) return;
    std::wstring text = Text(kEditorData);
    HWND data = ::GetDlgItem(Hwnd(), kEditorData);
    LONG_PTR style = ::GetWindowLongPtrW(data, GWL_STYLE);
    if (hex) {
        DWORD n = 0;
        ParseDecimal32(text, n);
        ::SetWindowLongPtrW(data, GWL_STYLE, style & ~ES_NUMBER);
        hex_ = true;
        ::SetWindowTextW(data, HexText(n).c_str());
    } else {
        ::SetWindowLongPtrW(data, GWL_STYLE, style | ES_NUMBER);
        hex_ = false;
        ::SetWindowTextW(data, std::to_wstring(ParseHex32(text)).c_str());
    }
}

void CValueEditor::FilterHexTyping() {
    if (!hex_ || filtering_) return;
    filtering_ = true;
    HWND data = ::GetDlgItem(Hwnd(), kEditorData);
    std::wstring text = Text(kEditorData);
    DWORD caret = 0;
    ::SendMessageW(data, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    std::wstring upper = text;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    bool beep = upper.empty();
    if (upper.size() > 255) {
        upper.resize(255);
        beep = true;
    }
    if (caret > 0 && caret <= upper.size()) {
        wchar_t typed = upper[caret - 1];
        if (!((typed >= L'0' && typed <= L'9') || (typed >= L'A' && typed <= L'F'))) {
            upper.erase(caret - 1, 1);
            --caret;
            beep = true;
        }
    }
    if (upper != text) {
        ::SetWindowTextW(data, upper.c_str());
        ::SendMessageW(data, EM_SETSEL, caret, caret);
    }
    if (beep) ::MessageBeep(MB_OK);
    filtering_ = false;
}

void CValueEditor::OnCommand(UINT id, UINT code, HWND) {
    switch (id) {
    case IDOK:
        if (Save()) ::PostMessageW(::GetParent(Hwnd()), app::kMessageClosePage, 0, 0);
        break;
    case IDCANCEL:
        ::PostMessageW(::GetParent(Hwnd()), app::kMessageClosePage, 0, 0);
        break;
    case kEditorDecimal:
    case kEditorHex:
        if (code == BN_CLICKED) SwitchRadix(id == kEditorHex);
        break;
    case kEditorData:
        if (code == EN_CHANGE) FilterHexTyping();
        break;
    default:
        break;
    }
}

void CValueEditor::OnSize(int w, int h) {
    const int button = doc_.CurrentSettings().useTheme ? 20 : 22;
    auto place = [&](int id, int x, int y, int cx, int cy) { ::MoveWindow(::GetDlgItem(Hwnd(), id), x, y, cx, cy, TRUE); };
    if (mode_ == Mode::Text) {
        place(kEditorName, 5, 20, w - 10, 20);
        place(kEditorData, 5, 60, w - 10, h - 95);
        place(IDOK, 5, h - 27, 75, button);
        place(IDCANCEL, 100, h - 27, 75, button);
    } else {
        place(kEditorName, 5, 20, w - 10 < 260 ? w - 10 : 260, 20);
        place(kEditorData, 5, 60, 90, 20);
        place(kEditorDecimal, 100, 60, 85, 22);
        place(kEditorHex, 190, 60, 105, 22);
        place(IDOK, 5, 90, 75, button);
        place(IDCANCEL, 100, 90, 75, button);
    }
}

void CValueEditor::OnPaint(HDC dc, const PAINTSTRUCT&) {
    DrawCaption(dc, 61314, 5, 5);
    DrawCaption(dc, 61315, 5, 45);
}

void CValueEditor::PrepareEditMenu(HMENU menu) const {
    HWND data = ::GetDlgItem(Hwnd(), kEditorData);
    DWORD from = 0, to = 0;
    ::SendMessageW(data, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    bool selection = to > from;
    bool canUndo = ::SendMessageW(data, EM_CANUNDO, 0, 0) != 0;
    if (!undoState_) {
        ::DeleteMenu(menu, 57644, MF_BYCOMMAND);  // no redo
        ::EnableMenuItem(menu, 57643, MF_BYCOMMAND | (canUndo ? MF_ENABLED : MF_GRAYED));
    } else if (canUndo) {
        ::DeleteMenu(menu, 57643, MF_BYCOMMAND);  // the next step is a redo
    }
    for (UINT id : {57635u, 57634u, 32781u})
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (selection ? MF_ENABLED : MF_GRAYED));
    bool text = ::IsClipboardFormatAvailable(CF_UNICODETEXT) || ::IsClipboardFormatAvailable(CF_TEXT);
    ::EnableMenuItem(menu, 57637, MF_BYCOMMAND | (text ? MF_ENABLED : MF_GRAYED));
}

void CValueEditor::EditCommand(UINT id) {
    HWND data = ::GetDlgItem(Hwnd(), kEditorData);
    switch (id) {
    case 57643:
    case 57644:
        // The box keeps one step: undoing twice is a redo.
        ::SendMessageW(data, EM_UNDO, 0, 0);
        undoState_ = !undoState_;
        break;
    case 57635: ::SendMessageW(data, WM_CUT, 0, 0); break;
    case 57634: ::SendMessageW(data, WM_COPY, 0, 0); break;
    case 57637: ::SendMessageW(data, WM_PASTE, 0, 0); break;
    case 32781: ::SendMessageW(data, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"")); break;
    default: break;
    }
}

}  // namespace editors
