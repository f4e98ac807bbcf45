// The connect dialog and the connect command: reach the registry of another machine.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

#include "framework/dialog.h"
#include "registry/connect.h"
#include "dialogs/persist_combo.h"

namespace dialogs {

enum : UINT {
    kConnectDialog = 102,
    kConnectAddress = 1005,
    kConnectName = 1006,
    kConnectRemember = 1021,
    kConnectCommand = 40002,
    kNamesHistoryLimit = 50,
    kTextMachineNameTooLong = 61901,
};

class CConnectRegistryDialog : public fw::Dialog {
public:
    // `historyPath`: the key of the typed-name history ("...\UVTarvex\names").
    explicit CConnectRegistryDialog(std::wstring historyPath);

    const reg::ConnectChoice& Choice() const { return choice_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    CPersistComboBox history_;
    reg::ConnectChoice choice_;
};

}  // namespace dialogs
