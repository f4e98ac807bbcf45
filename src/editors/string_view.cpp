#include "editors/string_view.h"

#include <richedit.h>

#include "dialogs/message.h"
#include "framework/controls.h"
#include "editors/value_editing.h"
#include "registry/key_ops.h"
#include "registry/locations.h"
#include "registry/value_text.h"

namespace editors {
namespace {

// The rich edit class, its library loaded from the system folder only; none without it (the
// box is then not made, and neither is the page).
const wchar_t* RichEditClass() {
    static const HMODULE library = ::LoadLibraryExW(L"msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return library ? MSFTEDIT_CLASS : nullptr;
}

}  // namespace

CStringView::CStringView(document::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew)
    : CValuePage(doc, std::move(keyPath), std::move(name), type, isNew) {}

void CStringView::CreateControls(std::vector<HWND>& controls) {
    HWND box = CreateChild(RichEditClass(), L"",
                               WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, IDC_VALUE_DATA,
                               WS_EX_CLIENTEDGE);
    controls.push_back(box);
    if (!box) return;
    // Plain text with one undo step, no limit short of what a value can hold, and a change
    // notice for every edit.
    fw::RichEditBox edit(box);
    edit.SetTextMode(TM_PLAINTEXT | TM_SINGLELEVELUNDO | TM_MULTICODEPAGE);
    edit.SetCharacterLimit(0x7FFFFFFE);
    edit.SetEventMask(ENM_CHANGE);
}

void CStringView::Load() {
    if (isNew_) return;
    reg::Key key;
    LONG rc = reg::OpenKeyByPath(keyPath_, KEY_READ, key);
    if (rc != ERROR_SUCCESS) {
        dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
        return;
    }
    reg::ValueData value;
    if (reg::ReadValue(key.get(), name_, 0, value) != ERROR_SUCCESS) return;  // the box stays empty and editable
    loaded_ = true;
    originalText_ = type_ == REG_MULTI_SZ ? MultiStringToText(value.data) : StringDataToText(value.data);
    ::SetDlgItemTextW(Hwnd(), IDC_VALUE_DATA, originalText_.c_str());
    fw::EditBox(::GetDlgItem(Hwnd(), IDC_VALUE_DATA)).EmptyUndoBuffer();
    // The box keeps line breaks its own way: what the user leaves alone is measured against
    // what it gives back now, not against what it was given.
    shownText_ = DataText();
}

std::wstring CStringView::DataText() const {
    return fw::RichEditBox(::GetDlgItem(Hwnd(), IDC_VALUE_DATA)).Text();
}

bool CStringView::Save() {
    std::wstring text = DataText();
    // A text left as it was shown is not written at all: the value keeps its very bytes (an
    // empty value, a string without its end mark, data after a NUL, line breaks of any kind)
    // and no change is journaled. An edited one keeps, outside the part the user changed,
    // the characters it was read with.
    if (loaded_) {
        if (text == shownText_) return true;
        text = MergeEdit(originalText_, shownText_, text);
    }
    std::vector<BYTE> data = type_ == REG_MULTI_SZ ? MultiStringBytes(SplitMultiStringText(text)) : StringBytes(text);
    return WriteValue(NameToWrite(), type_, data, std::to_wstring(type_));
}

void CStringView::OnControlCommand(UINT id, UINT code, HWND) {
    // Typing after an undo makes the next step an undo again.
    if (id == IDC_VALUE_DATA && code == EN_CHANGE && !undoing_) undone_ = false;
}

void CStringView::OnSize(int w, int h) {
    Place(IDC_VALUE_NAME, 5, 20, w - 10, 20);
    Place(IDC_VALUE_DATA, 5, 60, w - 10, h - 95);
    Place(IDOK, 5, h - 27, 75, ButtonHeight());
    Place(IDCANCEL, 100, h - 27, 75, ButtonHeight());
}

void CStringView::PrepareEditMenu(HMENU menu) const {
    fw::RichEditBox box(::GetDlgItem(Hwnd(), IDC_VALUE_DATA));
    bool selection = box.HasSelection();
    if (undone_ && box.CanRedo()) {
        ::DeleteMenu(menu, ID_EDIT_UNDO, MF_BYCOMMAND);  // the next step is the redo
    } else {
        ::DeleteMenu(menu, ID_EDIT_REDO, MF_BYCOMMAND);
        bool canUndo = box.CanUndo();
        ::EnableMenuItem(menu, ID_EDIT_UNDO, MF_BYCOMMAND | (canUndo ? MF_ENABLED : MF_GRAYED));
    }
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE})
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (selection ? MF_ENABLED : MF_GRAYED));
    bool text = ::IsClipboardFormatAvailable(CF_UNICODETEXT) || ::IsClipboardFormatAvailable(CF_TEXT);
    ::EnableMenuItem(menu, ID_EDIT_PASTE, MF_BYCOMMAND | (text ? MF_ENABLED : MF_GRAYED));
}

void CStringView::EditCommand(UINT id) {
    fw::RichEditBox box(::GetDlgItem(Hwnd(), IDC_VALUE_DATA));
    switch (id) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
        undoing_ = true;
        if (id == ID_EDIT_UNDO) box.Undo();
        else box.Redo();
        undoing_ = false;
        undone_ = id == ID_EDIT_UNDO;
        break;
    case ID_EDIT_CUT: box.Cut(); break;
    case ID_EDIT_COPY: box.Copy(); break;
    case ID_EDIT_PASTE: box.Paste(); break;
    case ID_EDIT_DELETE: box.ReplaceSelection(L""); break;
    default: break;
    }
}

}  // namespace editors
