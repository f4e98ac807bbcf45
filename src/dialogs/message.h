// The program's message window and the one way every part reports an error, a warning, an
// information or a question to the user.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

#include "document/message_kind.h"
#include "framework/dialog.h"
#include "framework/handles.h"
#include "ids.h"

namespace dialogs {

using document::MessageKind;
using document::kMessageError;
using document::kMessageWarning;
using document::kMessageInformation;
using document::kMessageQuestion;

// What the message window ends with when the user presses its report button.
enum : UINT { kMessageReportResult = 6 };

class CTarvexMessage : public fw::Dialog {
public:
    CTarvexMessage(UINT kind, std::wstring text);

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void MoveOnto(int id, int placeOf);
    UINT kind_;
    std::wstring text_;
    fw::Font titleFont_;
};

// The text the window shows for (text, code): the text itself; else the system's message for
// the Windows error code (at most 260 characters). A code is never taken for a text number:
// error 132 is not the library's text 132.
std::wstring MessageTextFor(const std::wstring& text, DWORD code);

// Shows the message window over the main window; 1 (OK) or 2 (Cancel). The report button
// opens the bug report page and gives 2.
int ShowErrorMessage(UINT kind, const std::wstring& text, DWORD code);
// The same for a numbered text of the language library.
int ShowTextMessage(UINT kind, UINT textNumber);

// What an access-denied error may offer: to start the program again as administrator.
// `available` says whether it may be offered now; `restart` does it. Empty: never offered.
struct ElevationOffer {
    std::function<bool()> available;
    std::function<void()> restart;
};
void SetElevationOffer(ElevationOffer offer);
// Whether a message of that kind and code offers the restart: an error, access denied, and
// an offer that is available now. ShowErrorMessage then asks instead, and restarts on Yes.
bool OffersElevation(UINT kind, DWORD code);

// How the report button reaches the bug report page: opens an address ("\\.\Brep:").
void SetAddressOpener(std::function<void(const std::wstring&)> opener);
constexpr const wchar_t* kBugReportAddress = L"\\\\.\\Brep:";

}  // namespace dialogs
