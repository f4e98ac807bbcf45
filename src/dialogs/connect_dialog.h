// The connect dialog and the connect command: reach the registry of another machine.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

#include "framework/dialog.h"
#include "ids.h"
#include "registry/locations.h"
#include "dialogs/persist_combo.h"

namespace dialogs {

enum : UINT {
    kNamesHistoryLimit = 50,
};

// What the user chose in the dialog.
struct ConnectChoice {
    DWORD address = 0;  // IPv4 from the address control, first field in the high byte
    std::wstring name;
    bool remember = true;
};

class CConnectRegistryDialog : public fw::Dialog {
public:
    // `historyPath`: the key of the typed-name history ("...\UVTarvex\names").
    explicit CConnectRegistryDialog(std::wstring historyPath);

    const ConnectChoice& Choice() const { return choice_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    CPersistComboBox history_;
    ConnectChoice choice_;
};

// The machine text the connect command works on: "\\a.b.c.d" for a nonzero address, else the
// name with "\\" in front; "\\localhost" becomes "\\127.0.0.1". Empty when it does not fit.
std::wstring ConnectMachineName(const ConnectChoice& choice);

// Steps after the dialog: drop a stale connection, connect, remember, open the machine.
// `report` shows an error code; `open` opens the machine's address. The connect's result.
LONG ConnectToMachine(const ConnectChoice& choice, reg::RemoteMachineList& machines,
                      const std::function<void(LONG)>& report,
                      const std::function<void(const std::wstring&)>& open);

// Forgetting a machine: off the list, its connection and remembered profile entry dropped.
LONG ForgetRemoteMachine(reg::RemoteMachineList& machines, const std::wstring& name);

}  // namespace dialogs
