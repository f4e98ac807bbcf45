// The replace question of a paste (IDD_REPLACE).
#pragma once
#include <windows.h>

#include "framework/dialog.h"
#include "ids.h"
#include "registry/clipboard.h"

namespace dialogs {

class CReplaceMsgDlg : public fw::Dialog {
public:
    CReplaceMsgDlg(const reg::ReplaceQuestion& question, bool windows9x)
        : fw::Dialog(IDD_REPLACE), q_(question), windows9x_(windows9x) {}

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;

private:
    std::wstring Fill(std::wstring text, bool pasted) const;
    reg::ReplaceQuestion q_;
    bool windows9x_;
};

// Date and time as the question shows them: the user's long date picture and time.
std::wstring ReplaceTimeText(const FILETIME& time, bool windows9x);

}  // namespace dialogs
