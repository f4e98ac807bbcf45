#include "dialogs/message.h"

#include "framework/app.h"
#include "framework/controls.h"

namespace dialogs {
namespace {

std::function<void(const std::wstring&)>& AddressOpener() {
    static std::function<void(const std::wstring&)> opener;
    return opener;
}

RECT ChildRect(HWND dialog, int id) {
    RECT r{};
    HWND item = ::GetDlgItem(dialog, id);
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Show(HWND dialog, int id, bool visible) {
    ::ShowWindow(::GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE);
}

HICON ProgramIcon(UINT id, int size) {
    return static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id),
                                           IMAGE_ICON, size, size, LR_SHARED));
}

}  // namespace

void SetAddressOpener(std::function<void(const std::wstring&)> opener) {
    AddressOpener() = std::move(opener);
}

CTarvexMessage::CTarvexMessage(UINT kind, std::wstring text)
    : fw::Dialog(kMessageDialog), kind_(kind), text_(std::move(text)) {}

void CTarvexMessage::MoveOnto(int id, int placeOf) {
    RECT r = ChildRect(Hwnd(), placeOf);
    ::SetWindowPos(Item(id), nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

bool CTarvexMessage::OnInitDialog() {
    HWND dlg = Hwnd();
    LOGFONTW lf{};
    lf.lfHeight = 14;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"MS Shell Dlg");
    titleFont_.reset(::CreateFontIndirectW(&lf));
    fw::Control(Item(kMessageText)).SetFont(static_cast<HFONT>(titleFont_.get()), true);
    SetItemText(kMessageText, text_);
    SetSmallIcon(ProgramIcon(kIconProgram, 16));

    fw::Static icon(Item(kMessageIcon));
    auto setIcon = [&](UINT id) { icon.SetIcon(ProgramIcon(id, 32)); };
    switch (kind_) {
    case kMessageWarning:
        setIcon(kIconWarning);
        Show(dlg, kMessageReport, false);
        MoveOnto(IDOK, IDCANCEL);
        Show(dlg, IDCANCEL, false);
        Show(dlg, kMessageReportHint, false);
        ::MessageBeep(MB_ICONWARNING);
        break;
    case kMessageInformation: {
        setIcon(kIconInformation);
        Show(dlg, kMessageReport, false);
        MoveOnto(IDOK, IDCANCEL);
        for (int id : {IDCANCEL, (int)kMessageReportHint, (int)kMessageIntro, (int)kMessageRule})
            Show(dlg, id, false);
        // The text gets the room of the hidden lines.
        int bottom = ChildRect(dlg, kMessageRule).bottom;
        RECT frame = ChildRect(dlg, kMessageFrame);
        ::SetWindowPos(Item(kMessageFrame), nullptr, 0, 0, frame.right - frame.left,
                       bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        RECT text = ChildRect(dlg, kMessageText);
        ::SetWindowPos(Item(kMessageText), nullptr, 0, 0, text.right - text.left,
                       bottom - 2 - text.top, SWP_NOMOVE | SWP_NOZORDER);
        SetItemText(kMessageTitle, L"\nInformation Message");
        ::MessageBeep(MB_ICONWARNING);
        break;
    }
    case kMessageQuestion:
        setIcon(kIconQuestion);
        Show(dlg, kMessageReport, false);
        Show(dlg, kMessageReportHint, false);
        Show(dlg, kMessageQuestionHint, true);
        SetItemText(kMessageTitle, L"\nQuestion");
        SetItemText(IDOK, fw::LoadText(kTextQuestionOk));
        SetItemText(kMessageIntro, fw::LoadText(kTextQuestionIntro));
        ::MessageBeep(MB_ICONWARNING);
        break;
    default:  // error
        icon.SetIcon(::LoadIconW(nullptr, IDI_ERROR));
        MoveOnto(kMessageReport, IDOK);
        MoveOnto(IDOK, IDCANCEL);
        Show(dlg, IDCANCEL, false);
        Show(dlg, kMessageReportHint, true);
        ::MessageBeep(MB_ICONERROR);
        break;
    }
    ::SetFocus(Item(IDOK));
    return false;  // the focus is set
}

bool CTarvexMessage::OnCommand(UINT id, UINT code, HWND control) {
    if (id == kMessageReport) {
        End(kMessageReportResult);
        return true;
    }
    return fw::Dialog::OnCommand(id, code, control);
}

bool CTarvexMessage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg != WM_CTLCOLORSTATIC) return false;
    // The texts on the white band at the top share its colour.
    int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lp));
    if (id != kMessageTitle && id != kMessageIntro && id != kMessageIcon) return false;
    HDC dc = reinterpret_cast<HDC>(wp);
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    result = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    return true;
}

std::wstring MessageTextFor(const std::wstring& text, DWORD code) {
    if (!text.empty()) return text;
    return fw::SystemMessage(code);
}

int ShowTextMessage(UINT kind, UINT textNumber) {
    return ShowErrorMessage(kind, fw::LoadText(textNumber), 0);
}

int ShowErrorMessage(UINT kind, const std::wstring& text, DWORD code) {
    HWND parent = fw::App::Current() ? fw::App::Current()->MainWindow() : nullptr;
    CTarvexMessage window(kind, MessageTextFor(text, code));
    INT_PTR result = window.DoModal(parent);
    if (result == -1) {
        // The language library lacks the window: the message still reaches the user.
        UINT icon = kind == kMessageError     ? MB_ICONERROR
                    : kind == kMessageWarning ? MB_ICONWARNING
                    : kind == kMessageQuestion ? MB_ICONQUESTION
                                               : MB_ICONINFORMATION;
        UINT buttons = kind == kMessageQuestion ? MB_OKCANCEL : MB_OK;
        result = ::MessageBoxW(parent, MessageTextFor(text, code).c_str(), L"UVTarvex",
                               icon | buttons);
    }
    if (result == kMessageReportResult) {
        if (AddressOpener()) AddressOpener()(kBugReportAddress);
        return IDCANCEL;
    }
    return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace dialogs
