#include "editors/hex_view.h"

#include <exception>

#include "dialogs/message.h"
#include "editors/hex_wnd.h"
#include "editors/value_editor.h"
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
    HexSetData data{length, 5, 0, bytes};
    ::SendDlgItemMessageW(Hwnd(), IDC_VALUE_DATA, HXM_SETDATA, 0, reinterpret_cast<LPARAM>(&data));
}

void CHexView::Load() {
    const BYTE zero = 0;
    if (isNew_) {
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

void CHexView::ShowType() {
    ::SetDlgItemTextW(Hwnd(), IDC_VALUE_TYPE, std::to_wstring(type_).c_str());
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_VALUE_TYPE), type_ > 10);
}

bool CHexView::Save() {
    HWND control = ::GetDlgItem(Hwnd(), IDC_VALUE_DATA);
    if (!::IsWindowEnabled(control)) return true;  // nothing was read, so nothing is written
    HexGetData data{0, 0, nullptr};
    LRESULT rc = ::SendMessageW(control, HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&data));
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
        if (::SendMessageW(control, HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&data)) != ERROR_SUCCESS) return true;
    } else if (rc != ERROR_NO_DATA) {
        return true;
    }
    BOOL ok = FALSE;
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
    DrawCaption(dc, IDS_COLUMN_TYPE, r.right - 120, r.bottom - 25);
}

void CHexView::PrepareEditMenu(HMENU menu) const {
    HWND control = ::GetDlgItem(Hwnd(), IDC_VALUE_DATA);
    HexSelection sel{};
    ::SendMessageW(control, HXM_GETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    bool range = sel.caretState == 3 && sel.afterData == 0;
    auto enable = [&](UINT id, bool on) { ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    enable(ID_EDIT_UNDO, ::SendMessageW(control, HXM_CANUNDO, 0, 0) != 0);
    enable(ID_EDIT_REDO, ::SendMessageW(control, HXM_CANREDO, 0, 0) != 0);
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE}) enable(id, range);
    enable(ID_EDIT_PASTE, ::SendMessageW(control, HXM_CANPASTE, 0, 0) != 0);
}

void CHexView::EditCommand(UINT id) {
    HWND control = ::GetDlgItem(Hwnd(), IDC_VALUE_DATA);
    switch (id) {
    case ID_EDIT_UNDO:
        if (!::SendMessageW(control, HXM_UNDO, 0, 0)) ::MessageBeep(MB_OK);
        break;
    case ID_EDIT_REDO:
        if (!::SendMessageW(control, HXM_REDO, 0, 0)) ::MessageBeep(MB_OK);
        break;
    case ID_EDIT_CUT:
        if (::SendMessageW(control, HXM_COPY, 0, 0)) ::SendMessageW(control, HXM_CLEAR, 0, 0);  // never cut what was not copied
        break;
    case ID_EDIT_COPY: ::SendMessageW(control, HXM_COPY, 0, 0); break;
    case ID_EDIT_DELETE: ::SendMessageW(control, HXM_CLEAR, 0, 0); break;
    case ID_EDIT_PASTE: ::SendMessageW(control, HXM_PASTE, 0, 0); break;
    default: break;
    }
}

}  // namespace editors
