#include "dialogs/connect_dialog.h"

#include <commctrl.h>

#include <cwctype>

#include "framework/app.h"
#include "framework/controls.h"

namespace dialogs {

CConnectRegistryDialog::CConnectRegistryDialog(std::wstring historyPath)
    : fw::Dialog(kConnectDialog), history_(std::move(historyPath), kNamesHistoryLimit) {}

bool CConnectRegistryDialog::OnInitDialog() {
    {
        fw::ProgramResources program;
        HICON icon = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(128),
                                                     IMAGE_ICON, 16, 16, LR_SHARED));
        SetSmallIcon(icon);
    }
    history_.Attach(Item(kConnectName));
    history_.Load();
    // "\\" and the terminator share the machine text's buffer with the name.
    fw::ComboBox(Item(kConnectName)).LimitText(reg::kMachineTextChars - 3);
    ::CheckDlgButton(Hwnd(), kConnectRemember, BST_CHECKED);
    return true;
}

void CConnectRegistryDialog::OnOK() {
    reg::ConnectChoice choice;
    DWORD address = 0;
    if (fw::IpAddressBox(Item(kConnectAddress)).GetAddress(address) > 0) choice.address = address;
    choice.name = ItemText(kConnectName);
    choice.remember = ::IsDlgButtonChecked(Hwnd(), kConnectRemember) == BST_CHECKED;
    if (choice.address == 0 && !choice.name.empty() && reg::ConnectMachineName(choice).empty()) {
        // Pasted text can pass the edit limit; such a name cannot be a machine.
        ::MessageBoxW(Hwnd(), fw::LoadText(kTextMachineNameTooLong).c_str(), L"UVTarvex",
                      MB_OK | MB_ICONWARNING);
        ::SetFocus(Item(kConnectName));
        return;
    }
    if (!choice.name.empty()) history_.Add(choice.name);
    choice_ = std::move(choice);
    End(IDOK);
}

void CConnectRegistryDialog::OnDestroy() {
    if (history_.Hwnd()) history_.Save();
}

}  // namespace dialogs
