// Asks for the name a loaded hive gets (dialog 154).
#pragma once
#include <string>

#include "framework/dialog.h"

namespace dialogs {

class CLoadNameDlg : public fw::Dialog {
public:
    static constexpr int kNameBox = 1000;
    static constexpr size_t kNameChars = 32;
    CLoadNameDlg() : fw::Dialog(154) {}
    const std::wstring& Name() const { return name_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::wstring name_;
};

}  // namespace dialogs
