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
    ConnectChoice choice;
    DWORD address = 0;
    if (fw::IpAddressBox(Item(kConnectAddress)).GetAddress(address) > 0) choice.address = address;
    choice.name = ItemText(kConnectName);
    choice.remember = ::IsDlgButtonChecked(Hwnd(), kConnectRemember) == BST_CHECKED;
    if (choice.address == 0 && !choice.name.empty() && ConnectMachineName(choice).empty()) {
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

std::wstring ConnectMachineName(const ConnectChoice& choice) {
    std::wstring machine;
    if (choice.address != 0) {
        machine = L"\\\\" + std::to_wstring(FIRST_IPADDRESS(choice.address)) + L"." +
                  std::to_wstring(SECOND_IPADDRESS(choice.address)) + L"." +
                  std::to_wstring(THIRD_IPADDRESS(choice.address)) + L"." +
                  std::to_wstring(FOURTH_IPADDRESS(choice.address));
    } else {
        machine = reg::MachineText(choice.name);
        if (machine.empty()) return {};
    }
    std::wstring lower = machine;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    if (lower == L"\\\\localhost") machine = L"\\\\127.0.0.1";
    return machine;
}

LONG ConnectToMachine(const ConnectChoice& choice, reg::RemoteMachineList& machines,
                      const std::function<void(LONG)>& report,
                      const std::function<void(const std::wstring&)>& open) {
    std::wstring machine = ConnectMachineName(choice);
    if (machine.empty() || machine == L"\\\\") {
        report(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    reg::DisconnectRemoteMachine(machine, 0);
    LONG rc = reg::ConnectRemoteMachine(machine, CONNECT_PROMPT | CONNECT_INTERACTIVE);
    if (rc != ERROR_SUCCESS) {
        report(rc);
        return rc;
    }
    if (choice.remember) machines.Add(machine);
    open(machine);
    return ERROR_SUCCESS;
}

LONG ForgetRemoteMachine(reg::RemoteMachineList& machines, const std::wstring& name) {
    machines.Remove(name);
    return reg::DisconnectRemoteMachine(name, CONNECT_UPDATE_PROFILE);
}

}  // namespace dialogs
