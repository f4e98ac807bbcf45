// Asks for the name a loaded hive gets (IDD_LOAD_HIVE_NAME).
#pragma once
#include <string>

#include "framework/dialog.h"
#include "ids.h"

namespace dialogs {

class CLoadNameDlg : public fw::Dialog {
public:
    static constexpr size_t kNameChars = 32;
    CLoadNameDlg() : fw::Dialog(IDD_LOAD_HIVE_NAME) {}
    const std::wstring& Name() const { return name_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::wstring name_;
};

}  // namespace dialogs
