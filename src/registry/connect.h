// Reaching the registry of another machine: the machine text, connecting and forgetting.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

#include "registry/locations.h"

namespace reg {

// What the user chose to connect to.
struct ConnectChoice {
    DWORD address = 0;  // IPv4 from the address control, first field in the high byte
    std::wstring name;
    bool remember = true;
};

// The machine text the connect command works on: "\\a.b.c.d" for a nonzero address, else the
// name with "\\" in front; "\\localhost" becomes "\\127.0.0.1". Empty when it does not fit.
std::wstring ConnectMachineName(const ConnectChoice& choice);

// Steps after the dialog: drop a stale connection, connect, remember, open the machine.
// `report` shows an error code; `open` opens the machine's address. The connect's result.
LONG ConnectToMachine(const ConnectChoice& choice, RemoteMachineList& machines,
                      const std::function<void(LONG)>& report,
                      const std::function<void(const std::wstring&)>& open);

// Forgetting a machine: off the list, its connection and remembered profile entry dropped.
LONG ForgetRemoteMachine(RemoteMachineList& machines, const std::wstring& name);

}  // namespace reg
