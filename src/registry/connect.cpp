/*
 * Turns the connect dialog's choice into a "\\machine" text, connects to that machine's registry,
 * and adds the machine to the remembered list or removes it.
 */
#include "registry/connect.h"

#include <cwctype>

namespace reg {

std::wstring ConnectMachineName(const ConnectChoice& choice) {
    std::wstring machine;
    if (choice.address != 0) {
        machine = L"\\\\";
        for (int shift = 24; shift >= 0; shift -= 8) {
            machine += std::to_wstring((choice.address >> shift) & 0xFF);
            if (shift) machine += L'.';
        }
    } else {
        machine = MachineText(choice.name);
        if (machine.empty()) return {};
    }
    std::wstring lower = machine;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    if (lower == L"\\\\localhost") machine = L"\\\\127.0.0.1";
    return machine;
}

LONG ConnectToMachine(const ConnectChoice& choice, RemoteMachineList& machines,
                      const std::function<void(LONG)>& report,
                      const std::function<void(const std::wstring&)>& open) {
    std::wstring machine = ConnectMachineName(choice);
    // "\\" alone names no machine.
    if (machine.empty() || machine == L"\\\\") {
        report(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    DisconnectRemoteMachine(machine, 0);
    LONG rc = ConnectRemoteMachine(machine, CONNECT_PROMPT | CONNECT_INTERACTIVE);
    if (rc != ERROR_SUCCESS) {
        report(rc);
        return rc;
    }
    // Remembered only after a successful connect, and before the machine is opened.
    if (choice.remember) machines.Add(machine);
    open(machine);
    return ERROR_SUCCESS;
}

LONG ForgetRemoteMachine(RemoteMachineList& machines, const std::wstring& name) {
    // The name leaves the list even when the disconnect fails; the result is the disconnect's.
    machines.Remove(name);
    return DisconnectRemoteMachine(name, CONNECT_UPDATE_PROFILE);
}

}  // namespace reg
