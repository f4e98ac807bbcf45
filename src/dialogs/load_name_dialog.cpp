#include "dialogs/load_name_dialog.h"

#include "framework/app.h"

namespace dialogs {

bool CLoadNameDlg::OnInitDialog() {
    ::SendMessageW(Item(IDC_LOAD_HIVE_NAME), EM_LIMITTEXT, kNameChars, 0);
    HICON icon = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 16, 16, LR_SHARED));
    ::SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return true;
}

void CLoadNameDlg::OnOK() {
    name_ = ItemText(IDC_LOAD_HIVE_NAME).substr(0, kNameChars);
    if (name_.empty()) {
        ::MessageBeep(MB_OK);  // a hive needs a name
        return;
    }
    End(IDOK);
}

}  // namespace dialogs
