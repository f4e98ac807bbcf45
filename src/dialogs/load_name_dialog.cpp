/*
 * Asks for the name a loaded hive gets, at most kNameChars characters, and stays open until one is
 * typed.
 */
#include "dialogs/load_name_dialog.h"

#include "framework/app.h"
#include "framework/controls.h"

namespace dialogs {

bool CLoadNameDlg::OnInitDialog() {
    fw::EditBox(Item(IDC_LOAD_HIVE_NAME)).LimitText(kNameChars);
    HICON icon = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 16, 16, LR_SHARED));
    SetSmallIcon(icon);
    return true;
}

void CLoadNameDlg::OnOK() {
    // Pasted text can pass the edit limit, so it is cut here.
    name_ = ItemText(IDC_LOAD_HIVE_NAME).substr(0, kNameChars);
    if (name_.empty()) {
        ::MessageBeep(MB_OK);  // a hive needs a name
        return;
    }
    End(IDOK);
}

}  // namespace dialogs
