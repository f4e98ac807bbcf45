// Dialog base over templates of the resource module (the language library): modal, or
// modeless for pages and tests that drive a dialog through its messages.
#pragma once
#include <windows.h>
#include <string>

namespace fw {

class Dialog {
public:
    explicit Dialog(UINT templateId) : templateId_(templateId) {}
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // The result End() was given; -1 when the template could not be loaded.
    INT_PTR DoModal(HWND parent);
    bool CreateModeless(HWND parent);
    HWND Hwnd() const { return hwnd_; }
    bool IsModal() const { return modal_; }
    INT_PTR Result() const { return result_; }
    bool Ended() const { return ended_; }

    // Closes the dialog with a result (modeless dialogs are destroyed).
    void End(INT_PTR result);

    HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
    std::wstring ItemText(int id) const;
    void SetItemText(int id, const std::wstring& text) const;
    // The icon of the title bar.
    void SetSmallIcon(HICON icon) const { ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)); }

protected:
    // Return true to let the system set the focus.
    virtual bool OnInitDialog() { return true; }
    // Return true when handled. Buttons 1 and 2 go to OnOK and OnCancel by default.
    virtual bool OnCommand(UINT id, UINT code, HWND control);
    virtual void OnOK() { End(IDOK); }
    virtual void OnCancel() { End(IDCANCEL); }
    virtual void OnDestroy() {}
    // Other messages; return true when handled (the value goes in DWLP_MSGRESULT).
    virtual bool HandleMessage(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/, LRESULT& /*result*/) {
        return false;
    }

private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    UINT templateId_;
    HWND hwnd_ = nullptr;
    bool modal_ = false;
    bool ended_ = false;
    INT_PTR result_ = -1;
};

}  // namespace fw
