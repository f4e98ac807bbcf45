/*
 * Shows a registry value's raw bytes in a hex control, with a numeric type box beside OK and
 * Cancel. Load reads the value and hands its bytes to the control, and it disables the control
 * when the key or value cannot be read; Save treats a disabled control as nothing to write. Save
 * fetches the bytes in two steps: first the length, then the bytes into a buffer of that size. It
 * writes them with the type in the box. The Edit menu's items and commands are passed on to the
 * control's undo, redo, clipboard and clear operations.
 */
#include "editors/hex_view.h"

#include <exception>

#include "dialogs/message.h"
#include "editors/hex_wnd.h"
#include "editors/value_editor.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/value_text.h"

namespace editors {

CHexView::CHexView(document::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew)
    : CValuePage(doc, std::move(keyPath), std::move(name), type, isNew) {}

void CHexView::CreateControls(std::vector<HWND>& controls) {
    controls.push_back(CreateChild(kHexWindowClass, L"", WS_TABSTOP, IDC_VALUE_DATA));
    controls.push_back(
        CreateChild(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, IDC_VALUE_TYPE, WS_EX_CLIENTEDGE));
}

void CHexView::SetBytes(const BYTE* bytes, size_t length) {
    HexControl(::GetDlgItem(Hwnd(), IDC_VALUE_DATA)).SetData(HexSetData{length, 5, 0, bytes});
}

void CHexView::Load() {
    const BYTE zero = 0;
    if (isNew_) {
        // A new value starts as a single byte 00.
        SetBytes(&zero, 1);
        ShowType();
        return;
    }
    reg::Key key;
    if (reg::OpenKeyByPath(keyPath_, KEY_READ, key) != ERROR_SUCCESS) {
        ::EnableWindow(::GetDlgItem(Hwnd(), IDC_VALUE_DATA), FALSE);
        ShowType();
        return;
    }
    reg::ValueData value;
    LONG rc = reg::ReadValue(key.get(), name_, 0, value);
    if (rc == ERROR_SUCCESS) {
        type_ = value.type;
        SetBytes(value.data.data(), value.data.size());  // empty data: an empty document
    } else if (rc == ERROR_FILE_NOT_FOUND && name_.empty()) {
        // A key's default value that was never set is edited as one byte 00 of type 0.
        SetBytes(&zero, 1);
        type_ = REG_NONE;
    } else {
        ::EnableWindow(::GetDlgItem(Hwnd(), IDC_VALUE_DATA), FALSE);
    }
    ShowType();
}

// The box can be changed only for type numbers above 10. For lower numbers it just shows the
// number, and Save still reads that number back.
void CHexView::ShowType() {
    ::SetDlgItemTextW(Hwnd(), IDC_VALUE_TYPE, std::to_wstring(type_).c_str());
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_VALUE_TYPE), type_ > 10);
}

bool CHexView::Save() {
    HexControl control(::GetDlgItem(Hwnd(), IDC_VALUE_DATA));
    if (!::IsWindowEnabled(control.Hwnd())) return true;  // nothing was read, so nothing is written
    // A length of 0 asks only for the size: the control answers ERROR_NO_DATA for an empty
    // document, or ERROR_MORE_DATA with the length it needs.
    HexGetData data{0, 0, nullptr};
    LRESULT rc = control.GetData(data);
    std::vector<BYTE> bytes;  // an empty document writes an empty value
    if (rc == ERROR_MORE_DATA) {
        // A registry value holds less than 4 GiB; more than that, or more than there is memory
        // for, is refused and the page stays open with the data.
        bool room = data.length <= 0xFFFFFFFFull;
        if (room) {
            try {
                bytes.resize(static_cast<size_t>(data.length));
            } catch (const std::exception&) {
                room = false;
            }
        }
        if (!room) {
            dialogs::ShowErrorMessage(dialogs::kMessageError, L"", ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        data.buffer = bytes.data();
        // On the second call the buffer holds data.length bytes, so the control copies them all;
        // if that call still fails, Save returns true without writing.
        if (control.GetData(data) != ERROR_SUCCESS) return true;
    } else if (rc != ERROR_NO_DATA) {
        // Any other answer from the control also returns true without writing.
        return true;
    }
    BOOL ok = FALSE;
    // The box is read as a signed number and converted to DWORD; when it holds no number, the
    // value's own type is kept.
    DWORD type = static_cast<DWORD>(static_cast<int>(::GetDlgItemInt(Hwnd(), IDC_VALUE_TYPE, &ok, TRUE)));
    if (!ok) type = type_;
    return WriteValue(NameToWrite(), type, bytes, L"");
}

void CHexView::OnSize(int w, int h) {
    const int button = ButtonHeight();
    Place(IDC_VALUE_NAME, 5, 20, w - 10, 20);
    Place(IDC_VALUE_DATA, 5, 60, w - 10, h - 95);
    Place(IDOK, 5, h - 27, 75, button);
    Place(IDCANCEL, 100, h - 27, 75, button);
    Place(IDC_VALUE_TYPE, w - 80, h - 27, 75, button - 2);
}

void CHexView::OnPaint(HDC dc, const PAINTSTRUCT& ps) {
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    CValuePage::OnPaint(dc, ps);
    const fw::Dpi d = fw::DpiOf(Hwnd());
    // The Type caption sits to the left of the type box and is measured from the client's right
    // and bottom edges.
    DrawCaption(dc, IDS_COLUMN_TYPE, d.Un(r.right) - 120, d.Un(r.bottom) - 25);
}

void CHexView::PrepareEditMenu(HMENU menu) const {
    HexControl control(::GetDlgItem(Hwnd(), IDC_VALUE_DATA));
    HexSelection sel = control.Selection();
    // Cut, Copy and Delete need state 3 (a dragged or extended range, or a character-column byte),
    // with the caret on the data and not after it.
    bool range = sel.caretState == 3 && sel.afterData == 0;
    auto enable = [&](UINT id, bool on) { ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    enable(ID_EDIT_UNDO, control.CanUndo());
    enable(ID_EDIT_REDO, control.CanRedo());
    for (UINT id : {UINT{ID_EDIT_CUT}, UINT{ID_EDIT_COPY}, UINT{ID_EDIT_DELETE}}) enable(id, range);
    enable(ID_EDIT_PASTE, control.CanPaste());
}

void CHexView::EditCommand(UINT id) {
    HexControl control(::GetDlgItem(Hwnd(), IDC_VALUE_DATA));
    switch (id) {
    case ID_EDIT_UNDO:
        // A beep signals that there was nothing to undo.
        if (!control.Undo()) ::MessageBeep(MB_OK);
        break;
    case ID_EDIT_REDO:
        if (!control.Redo()) ::MessageBeep(MB_OK);
        break;
    case ID_EDIT_CUT:
        if (control.Copy()) control.Clear();  // never cut what was not copied
        break;
    case ID_EDIT_COPY: control.Copy(); break;
    case ID_EDIT_DELETE: control.Clear(); break;
    case ID_EDIT_PASTE: control.Paste(); break;
    default: break;
    }
}

}  // namespace editors
