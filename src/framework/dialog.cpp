/*
 * Runs Dialog's life over the system dialog manager: DoModal and CreateModeless both hand `this`
 * to one shared procedure, which stores it in DWLP_USER at WM_INITDIALOG and sends later messages
 * to the virtual handlers. Modeless windows are registered with the current App so its message
 * loop can serve them, and are removed again before End or the destructor destroys them.
 * WM_NCDESTROY clears the stored pointer and hwnd_, so a later End or destructor finds no window
 * and does nothing to it.
 */
#include "framework/dialog.h"

#include "framework/app.h"

namespace fw {

Dialog::~Dialog() {
    if (hwnd_ && !modal_) {
        ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        if (App* app = App::Current()) app->RemoveModeless(hwnd_);
        ::DestroyWindow(hwnd_);
    }
}

INT_PTR Dialog::DoModal(HWND parent) {
    // Set before the call because OnInitDialog may already call End, which must pick EndDialog.
    modal_ = true;
    ended_ = false;
    INT_PTR r = ::DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), parent,
                                  &Dialog::Proc, reinterpret_cast<LPARAM>(this));
    return r;
}

bool Dialog::CreateModeless(HWND parent) {
    modal_ = false;
    ended_ = false;
    HWND h = ::CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), parent,
                                  &Dialog::Proc, reinterpret_cast<LPARAM>(this));
    if (h && App::Current()) App::Current()->AddModeless(h);
    return h != nullptr;
}

void Dialog::End(INT_PTR result) {
    // The result is kept even when there is no window, so End before creation or after destruction
    // still records it.
    result_ = result;
    ended_ = true;
    if (!hwnd_) return;
    if (modal_) {
        ::EndDialog(hwnd_, result);
    } else {
        // DestroyWindow ends in WM_NCDESTROY, which sets hwnd_ back to null.
        if (App* app = App::Current()) app->RemoveModeless(hwnd_);
        ::DestroyWindow(hwnd_);
    }
}

std::wstring Dialog::ItemText(int id) const {
    HWND item = Item(id);
    if (!item) return {};
    int length = ::GetWindowTextLengthW(item);
    // One more character for the terminator. The string is cut to what was copied, so a failed
    // read gives an empty text.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = ::GetWindowTextW(item, text.data(), length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

void Dialog::SetItemText(int id, const std::wstring& text) const {
    ::SetDlgItemTextW(hwnd_, id, text.c_str());
}

bool Dialog::OnCommand(UINT id, UINT /*code*/, HWND /*control*/) {
    if (id == IDOK) { OnOK(); return true; }
    if (id == IDCANCEL) { OnCancel(); return true; }
    return false;
}

INT_PTR CALLBACK Dialog::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Dialog* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lp);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        return self->OnInitDialog() ? TRUE : FALSE;
    }
    // Messages that come before WM_INITDIALOG find DWLP_USER still zero and are left to the dialog
    // manager.
    self = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self) return FALSE;
    switch (msg) {
    case WM_COMMAND:
        return self->OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)) ? TRUE
                                                                                   : FALSE;
    case WM_DESTROY:
        self->OnDestroy();
        return FALSE;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->hwnd_ = nullptr;
        return FALSE;
    default: {
        LRESULT result = 0;
        // Unhandled messages return FALSE, so the dialog manager does its default work.
        if (!self->HandleMessage(msg, wp, lp, result)) return FALSE;
        // These messages take their answer as the procedure's own result.
        if ((msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
            msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON)
            return static_cast<INT_PTR>(result);
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
    }
}

}  // namespace fw
