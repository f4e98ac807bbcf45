/*
 * The number editor page builds an edit box and a decimal/hexadecimal radio pair, then loads the
 * value's number into the box. It lets the user switch radix and converts the typed text when they
 * do, and it writes the number back as four bytes. hex_ records which radix the box text is in.
 * TakeNumber is the one place where text becomes a number, and both Save and SwitchRadix use it.
 * While hex_ is set, FilterHexTyping keeps the typed text to upper-case hexadecimal digits.
 */
#include "editors/dword_view.h"

#include "dialogs/message.h"
#include "editors/value_editing.h"
#include "framework/app.h"
#include "framework/controls.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/value_text.h"

namespace editors {

CDwordView::CDwordView(document::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew)
    : CValuePage(doc, std::move(keyPath), std::move(name), isNew ? REG_DWORD : type, isNew) {}

void CDwordView::CreateControls(std::vector<HWND>& controls) {
    // ES_NUMBER limits typing to digits while the page is in decimal. SwitchRadix removes the
    // style for hexadecimal and puts it back for decimal.
    controls.push_back(CreateChild(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, IDC_VALUE_DATA,
                                       WS_EX_CLIENTEDGE));
    controls.push_back(CreateChild(L"BUTTON", fw::LoadText(IDS_EDITOR_DECIMAL),
                                       WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, IDC_VALUE_DECIMAL));
    controls.push_back(CreateChild(L"BUTTON", fw::LoadText(IDS_EDITOR_HEXADECIMAL), BS_AUTORADIOBUTTON, IDC_VALUE_HEX));
    ::CheckDlgButton(Hwnd(), IDC_VALUE_DECIMAL, BST_CHECKED);
}

void CDwordView::Load() {
    if (isNew_) return;
    reg::Key key;
    if (reg::OpenKeyByPath(keyPath_, KEY_READ, key) != ERROR_SUCCESS) return;  // nothing to show
    reg::ValueData value;
    // When the value cannot be read, the box is left empty and made read-only, and the page still
    // shows.
    if (reg::ReadValue(key.get(), name_, 0, value) != ERROR_SUCCESS) {
        fw::EditBox(::GetDlgItem(Hwnd(), IDC_VALUE_DATA)).SetReadOnly(true);
        return;
    }
    // The list shows a big-endian number with its bytes swapped; so does the page.
    ::SetDlgItemTextW(Hwnd(), IDC_VALUE_DATA,
                      std::to_wstring(NumberFromData(value.data, type_ == REG_DWORD_BIG_ENDIAN)).c_str());
}

bool CDwordView::TakeNumber(const std::wstring& text, bool hex, DWORD& n) const {
    if (hex ? ParseHexText(text, n) : ParseDecimal32(text, n)) return true;
    // When parsing fails, a decimal text made only of digits can only be too large, for example
    // 4294967296, so the message says so. Any other failure, every hexadecimal one included, is
    // reported as not a number.
    bool digits = !hex && !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
    dialogs::ShowTextMessage(dialogs::kMessageWarning, digits ? IDS_NUMBER_TOO_LARGE : IDS_NOT_A_NUMBER);
    return false;
}

bool CDwordView::Save() {
    DWORD n = 0;
    if (!TakeNumber(ControlText(IDC_VALUE_DATA), hex_, n)) return false;  // the page stays open with what was typed
    // The number goes back in the same byte order that Load used, with the bytes swapped for
    // REG_DWORD_BIG_ENDIAN.
    return WriteValue(NameToWrite(), type_, NumberBytes(n, type_ == REG_DWORD_BIG_ENDIAN), std::to_wstring(type_));
}

void CDwordView::SwitchRadix(bool hex) {
    if (hex == hex_) return;
    std::wstring text = ControlText(IDC_VALUE_DATA);
    DWORD n = 0;
    // An empty box stays empty; a text that is no number of the old radix keeps the old radix.
    if (!text.empty() && !TakeNumber(text, hex_, n)) {
        ::CheckRadioButton(Hwnd(), IDC_VALUE_DECIMAL, IDC_VALUE_HEX, hex_ ? IDC_VALUE_HEX : IDC_VALUE_DECIMAL);
        return;
    }
    HWND data = ::GetDlgItem(Hwnd(), IDC_VALUE_DATA);
    LONG_PTR style = ::GetWindowLongPtrW(data, GWL_STYLE);
    ::SetWindowLongPtrW(data, GWL_STYLE, hex ? style & ~ES_NUMBER : style | ES_NUMBER);
    hex_ = hex;
    if (!text.empty()) ::SetWindowTextW(data, hex ? HexText(n).c_str() : std::to_wstring(n).c_str());
}

void CDwordView::FilterHexTyping() {
    if (!hex_ || filtering_) return;
    // SetWindowTextW below sends EN_CHANGE again. The filtering_ flag stops that notification from
    // running this method a second time while it is already running.
    filtering_ = true;
    fw::EditBox data(::GetDlgItem(Hwnd(), IDC_VALUE_DATA));
    std::wstring text = ControlText(IDC_VALUE_DATA);
    DWORD caret = data.SelectionStart();
    std::wstring upper = text;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    // A box left empty also beeps.
    bool beep = upper.empty();
    // Text beyond 255 characters is cut off, with a beep.
    if (upper.size() > 255) {
        upper.resize(255);
        beep = true;
    }
    // Only the character just left of the caret is checked. If it is no hexadecimal digit, it is
    // removed and the caret moves back one place.
    if (caret > 0 && caret <= upper.size()) {
        wchar_t typed = upper[caret - 1];
        if (!((typed >= L'0' && typed <= L'9') || (typed >= L'A' && typed <= L'F'))) {
            upper.erase(caret - 1, 1);
            --caret;
            beep = true;
        }
    }
    if (upper != text) {
        ::SetWindowTextW(data.Hwnd(), upper.c_str());
        data.Select(caret, caret);
    }
    if (beep) ::MessageBeep(MB_OK);
    filtering_ = false;
}

void CDwordView::OnControlCommand(UINT id, UINT code, HWND) {
    if ((id == IDC_VALUE_DECIMAL || id == IDC_VALUE_HEX) && code == BN_CLICKED) SwitchRadix(id == IDC_VALUE_HEX);
    if (id == IDC_VALUE_DATA && code == EN_CHANGE) FilterHexTyping();
}

void CDwordView::OnSize(int w, int) {
    // The name field is 260 wide, or the page width less 10 when the page is narrower than that.
    Place(IDC_VALUE_NAME, 5, 20, w - 10 < 260 ? w - 10 : 260, 20);
    Place(IDC_VALUE_DATA, 5, 60, 90, 20);
    Place(IDC_VALUE_DECIMAL, 100, 60, 85, 22);
    Place(IDC_VALUE_HEX, 190, 60, 105, 22);
    Place(IDOK, 5, 90, 75, ButtonHeight());
    Place(IDCANCEL, 100, 90, 75, ButtonHeight());
}

}  // namespace editors
