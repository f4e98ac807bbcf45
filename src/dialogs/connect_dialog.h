// The connect dialog and the connect command: reach the registry of another machine.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

#include "framework/dialog.h"
#include "ids.h"
#include "registry/connect.h"
#include "dialogs/persist_combo.h"

namespace dialogs {

enum : UINT {
    kNamesHistoryLimit = 50,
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
