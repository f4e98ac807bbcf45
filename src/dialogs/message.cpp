/*
 * Shows the program's message window for errors, warnings, information and questions, with a plain
 * message box as fallback. ShowErrorMessage is the entry point: it may first turn an access-denied
 * error into a question that offers elevation, then runs CTarvexMessage modally and maps its
 * result to IDOK or IDCANCEL. The elevation offer and the opener of the report address are set by
 * the window layer and kept in function-local statics. OnInitDialog shapes the one dialog template
 * for each kind by hiding and moving controls, and HandleMessage paints the texts on the top band.
 */
#include "dialogs/message.h"

#include "framework/app.h"
#include "framework/controls.h"

namespace dialogs {
namespace {

// Empty until SetAddressOpener gives it a function; an empty opener makes the report button open
// nothing.
std::function<void(const std::wstring&)>& AddressOpener() {
    static std::function<void(const std::wstring&)> opener;
    return opener;
}

ElevationOffer& Offer() {
    static ElevationOffer offer;
    return offer;
}

// Converts the control's screen rectangle into the dialog's client coordinates, both corners at
// once.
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

void SetElevationOffer(ElevationOffer offer) { Offer() = std::move(offer); }

bool OffersElevation(UINT kind, DWORD code) {
    // Only for an access-denied error, and only when both callbacks are set; available() is called
    // last, once the other tests hold.
    return kind == kMessageError && code == ERROR_ACCESS_DENIED && Offer().available && Offer().restart &&
           Offer().available();
}

void SetAddressOpener(std::function<void(const std::wstring&)> opener) {
    AddressOpener() = std::move(opener);
}

CTarvexMessage::CTarvexMessage(UINT kind, std::wstring text)
    : fw::Dialog(IDD_MESSAGE), kind_(kind), text_(std::move(text)) {}

// Puts control `id` at the top-left corner of `placeOf` and keeps its size, so a button can take
// the place of a hidden one.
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
    // The font is kept for the window's life, since the text control only uses it and does not
    // free it.
    titleFont_.reset(::CreateFontIndirectW(&lf));
    fw::Control(Item(IDC_MESSAGE_TEXT)).SetFont(titleFont_.get(), true);
    SetItemText(IDC_MESSAGE_TEXT, text_);
    SetSmallIcon(ProgramIcon(IDI_PROGRAM, 16));

    fw::Static icon(Item(IDC_MESSAGE_ICON));
    // The error kind uses the system's error icon instead.
    auto setIcon = [&](UINT id) { icon.SetIcon(ProgramIcon(id, 32)); };
    switch (kind_) {
    case kMessageWarning:
        setIcon(IDI_MESSAGE_WARNING);
        Show(dlg, IDC_MESSAGE_REPORT, false);
        // OK takes Cancel's place at the right edge, and Cancel is hidden.
        MoveOnto(IDOK, IDCANCEL);
        Show(dlg, IDCANCEL, false);
        Show(dlg, IDC_MESSAGE_REPORT_HINT, false);
        ::MessageBeep(MB_ICONWARNING);
        break;
    case kMessageInformation: {
        setIcon(IDI_MESSAGE_INFORMATION);
        Show(dlg, IDC_MESSAGE_REPORT, false);
        MoveOnto(IDOK, IDCANCEL);
        for (int id : {IDCANCEL, (int)IDC_MESSAGE_REPORT_HINT, (int)IDC_MESSAGE_INTRO, (int)IDC_MESSAGE_RULE})
            Show(dlg, id, false);
        // The text gets the room of the hidden lines.
        int bottom = ChildRect(dlg, IDC_MESSAGE_RULE).bottom;
        RECT frame = ChildRect(dlg, IDC_MESSAGE_FRAME);
        ::SetWindowPos(Item(IDC_MESSAGE_FRAME), nullptr, 0, 0, frame.right - frame.left,
                       bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        RECT text = ChildRect(dlg, IDC_MESSAGE_TEXT);
        ::SetWindowPos(Item(IDC_MESSAGE_TEXT), nullptr, 0, 0, text.right - text.left,
                       bottom - 2 - text.top, SWP_NOMOVE | SWP_NOZORDER);
        SetItemText(IDC_MESSAGE_TITLE, L"\nInformation Message");
        ::MessageBeep(MB_ICONWARNING);
        break;
    }
    case kMessageQuestion:
        setIcon(IDI_MESSAGE_QUESTION);
        Show(dlg, IDC_MESSAGE_REPORT, false);
        Show(dlg, IDC_MESSAGE_REPORT_HINT, false);
        Show(dlg, IDC_MESSAGE_QUESTION_HINT, true);
        SetItemText(IDC_MESSAGE_TITLE, L"\nQuestion");
        SetItemText(IDOK, fw::LoadText(IDS_QUESTION_YES));
        SetItemText(IDC_MESSAGE_INTRO, fw::LoadText(IDS_QUESTION_INTRO));
        ::MessageBeep(MB_ICONWARNING);
        break;
    default:  // error
        icon.SetIcon(::LoadIconW(nullptr, IDI_ERROR));
        // The report button moves into OK's place and OK into Cancel's, so both fit without
        // Cancel.
        MoveOnto(IDC_MESSAGE_REPORT, IDOK);
        MoveOnto(IDOK, IDCANCEL);
        Show(dlg, IDCANCEL, false);
        Show(dlg, IDC_MESSAGE_REPORT_HINT, true);
        ::MessageBeep(MB_ICONERROR);
        break;
    }
    ::SetFocus(Item(IDOK));
    return false;  // the focus is set
}

bool CTarvexMessage::OnCommand(UINT id, UINT code, HWND control) {
    // The report button's own result tells ShowErrorMessage to open the report address.
    if (id == IDC_MESSAGE_REPORT) {
        End(kMessageReportResult);
        return true;
    }
    return fw::Dialog::OnCommand(id, code, control);
}

bool CTarvexMessage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // Any other message goes to the default handling.
    if (msg != WM_CTLCOLORSTATIC) return false;
    // The texts on the white band at the top share its colour.
    int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lp));
    if (id != IDC_MESSAGE_TITLE && id != IDC_MESSAGE_INTRO && id != IDC_MESSAGE_ICON) return false;
    HDC dc = reinterpret_cast<HDC>(wp);
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    // A system colour brush, which is not freed by its user.
    result = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    return true;
}

std::wstring MessageTextFor(const std::wstring& text, DWORD code) {
    // Empty text means the system's message for `code`.
    if (!text.empty()) return text;
    return fw::SystemMessage(code);
}

int ShowTextMessage(UINT kind, UINT textNumber) {
    return ShowErrorMessage(kind, fw::LoadText(textNumber), 0);
}

int ShowErrorMessage(UINT kind, const std::wstring& text, DWORD code) {
    if (OffersElevation(kind, code)) {
        // The error, and the way out of it in the same window.
        const std::wstring question = MessageTextFor(text, code) + L"\n\n" + fw::LoadText(IDS_ELEVATE_OFFER);
        // The question is shown with code 0, so it cannot offer elevation again; the restart runs
        // only on Yes.
        if (ShowErrorMessage(kMessageQuestion, question, 0) == IDOK) Offer().restart();
        // The error is answered either way, so the caller sees IDCANCEL.
        return IDCANCEL;
    }
    HWND parent = fw::App::Current() ? fw::App::Current()->MainWindow() : nullptr;
    CTarvexMessage window(kind, MessageTextFor(text, code));
    INT_PTR result = window.DoModal(parent);
    if (result == -1) {
        // The language library lacks the window: the message still reaches the user.
        UINT icon = kind == kMessageError     ? MB_ICONERROR
                    : kind == kMessageWarning ? MB_ICONWARNING
                    : kind == kMessageQuestion ? MB_ICONQUESTION
                                               : MB_ICONINFORMATION;
        // Only a question gets a Cancel button.
        UINT buttons = kind == kMessageQuestion ? MB_OKCANCEL : MB_OK;
        result = ::MessageBoxW(parent, MessageTextFor(text, code).c_str(), L"UVTarvex",
                               icon | buttons);
    }
    if (result == kMessageReportResult) {
        // A message box fallback never returns this result, so only the message window can open
        // the report address.
        if (AddressOpener()) AddressOpener()(kBugReportAddress);
        return IDCANCEL;
    }
    // Every other result, closing the window included, counts as IDCANCEL.
    return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace dialogs
