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
    controls.push_back(CreateChild(kHexWindowClass, L"", WS_TABSTOP, kHexControl));
    controls.push_back(
        CreateChild(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, kHexType, WS_EX_CLIENTEDGE));
}

void CHexView::SetBytes(const BYTE* bytes, size_t length) {
    HexControl(::GetDlgItem(Hwnd(), kHexControl)).SetData(HexSetData{length, 5, 0, bytes});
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
        ::EnableWindow(::GetDlgItem(Hwnd(), kHexControl), FALSE);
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
        ::EnableWindow(::GetDlgItem(Hwnd(), kHexControl), FALSE);
    }
    ShowType();
}

void CHexView::ShowType() {
    ::SetDlgItemTextW(Hwnd(), kHexType, std::to_wstring(type_).c_str());
    ::EnableWindow(::GetDlgItem(Hwnd(), kHexType), type_ > 10);
}

bool CHexView::Save() {
    HexControl control(::GetDlgItem(Hwnd(), kHexControl));
    if (!::IsWindowEnabled(control.Hwnd())) return true;  // nothing was read, so nothing is written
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
        if (control.GetData(data) != ERROR_SUCCESS) return true;
    } else if (rc != ERROR_NO_DATA) {
        return true;
    }
    BOOL ok = FALSE;
    DWORD type = static_cast<DWORD>(static_cast<int>(::GetDlgItemInt(Hwnd(), kHexType, &ok, TRUE)));
    if (!ok) type = type_;
    return WriteValue(NameToWrite(), type, bytes, L"");
}

void CHexView::OnSize(int w, int h) {
    const int button = ButtonHeight();
    Place(kEditorName, 5, 20, w - 10, 20);
    Place(kHexControl, 5, 60, w - 10, h - 95);
    Place(IDOK, 5, h - 27, 75, button);
    Place(IDCANCEL, 100, h - 27, 75, button);
    Place(kHexType, w - 80, h - 27, 75, button - 2);
}

void CHexView::OnPaint(HDC dc, const PAINTSTRUCT& ps) {
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    CValuePage::OnPaint(dc, ps);
    DrawCaption(dc, 61272, r.right - 120, r.bottom - 25);
}

void CHexView::PrepareEditMenu(HMENU menu) const {
    HexControl control(::GetDlgItem(Hwnd(), kHexControl));
    HexSelection sel = control.Selection();
    bool range = sel.caretState == 3 && sel.afterData == 0;
    auto enable = [&](UINT id, bool on) { ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    enable(57643, control.CanUndo());
    enable(57644, control.CanRedo());
    for (UINT id : {57635u, 57634u, 32781u}) enable(id, range);
    enable(57637, control.CanPaste());
}

void CHexView::EditCommand(UINT id) {
    HexControl control(::GetDlgItem(Hwnd(), kHexControl));
    switch (id) {
    case 57643:
        if (!control.Undo()) ::MessageBeep(MB_OK);
        break;
    case 57644:
        if (!control.Redo()) ::MessageBeep(MB_OK);
        break;
    case 57635:
        if (control.Copy()) control.Clear();  // never cut what was not copied
        break;
    case 57634: control.Copy(); break;
    case 32781: control.Clear(); break;
    case 57637: control.Paste(); break;
    default: break;
    }
}

}  // namespace editors
