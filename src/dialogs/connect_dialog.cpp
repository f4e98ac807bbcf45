/*
 * The dialog that asks which machine's registry to reach, by IP address or by a typed name kept in
 * a persistent history combo box. OnInitDialog attaches and loads the history. OnOK builds a
 * reg::ConnectChoice and ends the dialog only when the name can be used, and OnDestroy saves the
 * history. After IDOK the caller reads the result through Choice().
 */
#include "dialogs/connect_dialog.h"

#include <commctrl.h>

#include <cwctype>

#include "framework/app.h"
#include "framework/controls.h"

namespace dialogs {

CConnectRegistryDialog::CConnectRegistryDialog(std::wstring historyPath)
    : fw::Dialog(IDD_CONNECT), history_(std::move(historyPath), kNamesHistoryLimit) {}

bool CConnectRegistryDialog::OnInitDialog() {
    {
        fw::ProgramResources program;
        HICON icon = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(IDI_PROGRAM),
                                                     IMAGE_ICON, 16, 16, LR_SHARED));
        SetSmallIcon(icon);
    }
    // Attached before Load, so the loaded names fill this control.
    history_.Attach(Item(IDC_CONNECT_NAME));
    history_.Load();
    // "\\" and the terminator share the machine text's buffer with the name.
    fw::ComboBox(Item(IDC_CONNECT_NAME)).LimitText(reg::kMachineTextChars - 3);
    ::CheckDlgButton(Hwnd(), IDC_CONNECT_REMEMBER, BST_CHECKED);
    return true;
}

void CConnectRegistryDialog::OnOK() {
    reg::ConnectChoice choice;
    DWORD address = 0;
    // Only a positive result counts as an address; otherwise it stays 0 and the name decides.
    if (fw::IpAddressBox(Item(IDC_CONNECT_ADDRESS)).GetAddress(address) > 0) choice.address = address;
    choice.name = ItemText(IDC_CONNECT_NAME);
    choice.remember = ::IsDlgButtonChecked(Hwnd(), IDC_CONNECT_REMEMBER) == BST_CHECKED;
    // Checked only when no address was given; the dialog stays open with the focus on the name.
    if (choice.address == 0 && !choice.name.empty() && reg::ConnectMachineName(choice).empty()) {
        // Pasted text can pass the edit limit; such a name cannot be a machine.
        ::MessageBoxW(Hwnd(), fw::LoadText(IDS_MACHINE_NAME_TOO_LONG).c_str(), L"UVTarvex",
                      MB_OK | MB_ICONWARNING);
        ::SetFocus(Item(IDC_CONNECT_NAME));
        return;
    }
    // Only a name that passed the check enters the history.
    if (!choice.name.empty()) history_.Add(choice.name);
    choice_ = std::move(choice);
    End(IDOK);
}

void CConnectRegistryDialog::OnDestroy() {
    // Saves only when the history was attached to a control.
    if (history_.Hwnd()) history_.Save();
}

}  // namespace dialogs
