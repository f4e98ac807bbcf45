#include "panes/bug_report_page.h"

#include <commctrl.h>
#include <richedit.h>

#include <atomic>

#include "document/program_folder.h"
#include "editors/value_editor.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"
#include "report/report_tool.h"
#include "report/upload.h"
#include "report/wininet_transport.h"

namespace panes {
namespace {

// What the upload worker sends the page. Only the page's own window receives them.
enum : UINT {
    kMsgUploadText = WM_APP + 60,      // lParam: the text (const std::wstring*) for the status box
    kMsgUploadStep = WM_APP + 61,      // the progress bar steps once
    kMsgUploadPosition = WM_APP + 62,  // wParam: the progress bar's position
    kMsgUploadDone = WM_APP + 63,      // the progress bar goes
    kMsgFirstReport = WM_APP + 64,     // the report of a new page, once it is shown
};

const wchar_t kInitialEmail[] = L"email";
const wchar_t kInitialMessage[] = L"Hello! An error occur when I ...";

// After the thanks the progress bar stays this long, so the user sees it full.
constexpr int kFullBarMs = 1000;

std::wstring ErrorText(DWORD code) { return report::InternetErrorText(code); }

// The rich edit class, its library loaded from the system folder only.
const wchar_t* RichEditClass() {
    static const HMODULE library = ::LoadLibraryExW(L"msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return library ? MSFTEDIT_CLASS : nullptr;
}

// A frame of two colours: the first along the top and left, the second along the bottom and right.
void Frame(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    auto line = [dc](int x, int y, int cx, int cy, COLORREF colour) {
        ::SetBkColor(dc, colour);
        RECT part{x, y, x + cx, y + cy};
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &part, nullptr, 0, nullptr);
    };
    const int cx = r.right - r.left, cy = r.bottom - r.top;
    line(r.left, r.top, cx - 1, 1, topLeft);
    line(r.left, r.top, 1, cy - 1, topLeft);
    line(r.right - 1, r.top, 1, cy, bottomRight);
    line(r.left, r.bottom - 1, cx, 1, bottomRight);
}

}  // namespace

FieldCheck CheckReportFields(const std::wstring& email, const std::wstring& message) {
    // Only a rough look at the address: where "@" and "." stand is not checked.
    if (email.size() < kEmailMinChars || email.find(L'@') == std::wstring::npos ||
        email.find(L'.') == std::wstring::npos)
        return {IDS_BUG_BAD_EMAIL, IDC_BUG_EMAIL};
    if (message.size() < kMessageMinChars) return {IDS_BUG_MESSAGE_SHORT, IDC_BUG_MESSAGE};
    if (message.size() > kMessageMaxChars) return {IDS_BUG_MESSAGE_LONG, IDC_BUG_MESSAGE};
    return {};
}

// One upload: its own copies of the texts, its connection and its stop flag, shared by the
// page and the worker until both are done with it.
struct CBugReport::Upload {
    Upload(report::ReportServer server, std::wstring reportText, std::wstring emailText, std::wstring messageText)
        : transport(std::move(server)),
          report(std::move(reportText)),
          email(std::move(emailText)),
          message(std::move(messageText)) {}
    report::WinInetTransport transport;
    const std::wstring report, email, message;
    std::atomic<bool> stop{false};
};

CBugReport::CBugReport(document::CTarvexDoc& doc)
    : doc_(doc), email_(kInitialEmail), message_(kInitialMessage) {}

CBugReport::~CBugReport() {
    // The window goes while this object is whole: OnDestroy ends the upload before the
    // controls go.
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

bool CBugReport::CreatePage(HWND parent) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);
    return editors::CreatePageWindow(*this, L"UVTarvexBugReportPage", parent);
}

HWND CBugReport::AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id) {
    if (!cls) return nullptr;
    HWND control = ::CreateWindowExW(0, cls, text.c_str(), WS_CHILD | style, 0, 0, 10, 10, Hwnd(),
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), fw::ProgramInstance(), nullptr);
    if (control) fw::Control(control).SetFont(buttonFont_.get(), false);
    return control;
}

bool CBugReport::OnCreate() {
    const document::Settings& s = doc_.CurrentSettings();
    backgroundColour_ = s.useTheme ? s.themedFormBackground : ::GetSysColor(COLOR_BTNFACE);
    background_.reset(::CreateSolidBrush(backgroundColour_));
    LOGFONTW lf{};
    lf.lfHeight = 15;
    lf.lfWeight = FW_MEDIUM;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"MS Shell Dlg");
    buttonFont_ = fw::CreateScaledFont(lf, fw::WindowDpi(Hwnd()));

    // The boxes: one look for all four, plain text, no limit short of what a report holds.
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_CHARSET | CFM_COLOR | CFM_BACKCOLOR;
    format.dwEffects = CFE_BOLD;
    format.yHeight = 150;
    format.bCharSet = 204;
    format.crTextColor = RGB(10, 240, 120);
    format.crBackColor = RGB(0, 0, 0);
    wcscpy(format.szFaceName, L"Verdana");
    const DWORD box = WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
                      ES_AUTOVSCROLL | ES_WANTRETURN;
    const struct {
        int id;
        DWORD style;
    } boxes[] = {{IDC_BUG_EMAIL, box}, {IDC_BUG_MESSAGE, box}, {IDC_BUG_REPORT, box | ES_READONLY},
                 {IDC_BUG_STATUS, box | ES_READONLY}};
    for (const auto& b : boxes) {
        fw::RichEditBox edit(AddControl(RichEditClass(), L"", b.style, b.id));
        if (!edit) return false;
        edit.SetTextMode(TM_PLAINTEXT | TM_SINGLELEVELUNDO | TM_MULTICODEPAGE);
        edit.SetCharacterLimit(0x7FFFFFFE);
        edit.SetBackgroundColour(RGB(0, 0, 0));
        edit.SetAllCharFormat(format);
    }
    // In the order they stand, so that Tab moves through them from left to right.
    const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    if (!AddControl(L"BUTTON", fw::LoadText(IDS_BUG_CLEAN), button, IDC_BUG_CLEAN) ||
        !AddControl(L"BUTTON", fw::LoadText(IDS_BUG_REBUILD), button, IDC_BUG_REBUILD) ||
        !AddControl(L"BUTTON", fw::LoadText(IDS_BUG_SEND), button, IDOK) ||
        !AddControl(L"BUTTON", fw::LoadText(IDS_EDITOR_CANCEL), button, IDCANCEL))
        return false;
    // Shown only while an upload runs.
    progress_ = fw::ProgressBar(AddControl(PROGRESS_CLASSW, L"", PBS_SMOOTH, 0));
    if (!progress_) return false;
    ShowTexts();
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    OnSize(r.right, r.bottom);
    // The report is made once the page can be seen: trelk takes a while.
    ::PostMessageW(Hwnd(), kMsgFirstReport, 0, 0);
    return true;
}

void CBugReport::ShowTexts() {
    Box(IDC_BUG_EMAIL).SetText(email_);
    Box(IDC_BUG_MESSAGE).SetText(message_);
    Box(IDC_BUG_REPORT).SetText(report_);
}

void CBugReport::Rebuild() {
    progress_.SetPos(0);
    report_.clear();
    Box(IDC_BUG_REPORT).SetText(L"");
    Box(IDC_BUG_STATUS).SetText(L"");
    ::UpdateWindow(Hwnd());

    HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    const report::ToolReport run =
        report::RunReportTool(toolPath.empty() ? document::ReportToolPath(doc_.ProgramFolder()) : toolPath);
    ::SetCursor(old);
    if (run.startError == ERROR_FILE_NOT_FOUND || run.startError == ERROR_PATH_NOT_FOUND) {
        // Said in the report box; the report stays empty, so the next send asks trelk again.
        Box(IDC_BUG_REPORT).SetText(fw::LoadText(IDS_BUG_TOOL_MISSING));
        return;
    }
    if (run.startError) {
        Box(IDC_BUG_REPORT).SetText(fw::LoadText(IDS_BUG_TOOL_NOT_STARTED) + ErrorText(run.startError));
        return;
    }
    report_ = run.text;
    Box(IDC_BUG_REPORT).SetText(report_);
    // A report cut short is still shown, and said to be so.
    if (run.readError)
        Box(IDC_BUG_STATUS).Append(fw::LoadText(IDS_BUG_TOOL_UNREAD) + ErrorText(run.readError) + L"\n");
    else if (run.exitCode)
        Box(IDC_BUG_STATUS).Append(fw::LoadText(IDS_BUG_TOOL_FAILED) + ErrorText(run.exitCode) + L"\n");
}

void CBugReport::Clean() {
    progress_.SetPos(0);
    report_.clear();
    Box(IDC_BUG_REPORT).SetText(L"");
    Box(IDC_BUG_STATUS).SetText(L"");
}

bool CBugReport::Send() {
    if (Uploading()) {
        doc_.ShowMessage(document::kMessageWarning, fw::LoadText(IDS_BUG_UPLOAD_RUNNING), 0);
        return false;
    }
    email_ = Box(IDC_BUG_EMAIL).Text();
    message_ = Box(IDC_BUG_MESSAGE).Text();
    const FieldCheck check = CheckReportFields(email_, message_);
    if (check.text) {
        doc_.ShowMessage(document::kMessageWarning, fw::LoadText(check.text), 0);
        ::SetFocus(::GetDlgItem(Hwnd(), check.control));
        return false;
    }
    report::ReportServer server;
    if (!report::ParseReportServer(doc_.Profile().GetString(L"", report::kReportServerValue), server)) {
        doc_.ShowMessage(document::kMessageWarning, fw::LoadText(IDS_BUG_NO_SERVER) + doc_.Profile().Path() + L".", 0);
        return false;
    }
    if (report_.size() < kReportMinChars) Rebuild();

    const int high = static_cast<int>((report_.size() + message_.size() + email_.size()) / report::kPacketSize) + 4;
    progress_.SetRange(0, high);
    progress_.SetStep(1);
    progress_.SetPos(0);
    ::ShowWindow(progress_.Hwnd(), SW_SHOW);

    upload_ = std::make_shared<Upload>(server, report_, email_, message_);
    const HWND page = Hwnd();
    std::shared_ptr<Upload> job = upload_;
    worker_.Start(
        [page, job](const std::atomic<bool>& running) {
            // Before each word to the page the flag is looked at: a closing page hears nothing more.
            auto tell = [&](UINT msg, WPARAM wp, LPARAM lp) {
                if (running) ::SendMessageW(page, msg, wp, lp);
            };
            report::PageUploadText events(
                [&](const std::wstring& text) { tell(kMsgUploadText, 0, reinterpret_cast<LPARAM>(&text)); },
                [&] { tell(kMsgUploadStep, 0, 0); });
            report::TextReportSource source(job->report);
            const report::UploadClient client{L"uvrep", L"Tarvex", false};
            report::CReportUploader::Send(source, job->email, job->message, client, job->transport, events,
                                          &job->stop);
            tell(kMsgUploadStep, 0, 0);
            tell(kMsgUploadPosition, 100, 0);
            if (!running) return;
            ::MessageBeep(MB_ICONINFORMATION);
            for (int waited = 0; waited < kFullBarMs && running; waited += 50) ::Sleep(50);
            tell(kMsgUploadDone, 0, 0);
        },
        [job] {
            job->stop = true;
            job->transport.Abort();
        });
    return true;
}

void CBugReport::StopUpload() { worker_.Stop(); }

void CBugReport::OnCommand(UINT id, UINT code, HWND) {
    if (code != BN_CLICKED) return;
    switch (id) {
    case IDOK:
        Send();
        break;
    case IDCANCEL:
        editors::ClosePage(*this);
        break;
    case IDC_BUG_REBUILD:
        Rebuild();
        break;
    case IDC_BUG_CLEAN:
        Clean();
        break;
    default:
        break;
    }
}

void CBugReport::OnSize(int width, int height) {
    // Laid out in 96-DPI units, placed at the window's DPI.
    const fw::Dpi d = fw::DpiOf(Hwnd());
    const int w = d.Un(width), h = d.Un(height);
    auto place = [this, d](int id, int x, int y, int cx, int cy) {
        fw::MoveScaled(::GetDlgItem(Hwnd(), id), x, y, cx > 0 ? cx : 0, cy > 0 ? cy : 0, d);
    };
    place(IDC_BUG_EMAIL, 10, 40, w - 20, h * 5 / 100);
    place(IDC_BUG_MESSAGE, 10, h * 5 / 100 + 56, w - 20, h * 18 / 100);
    place(IDC_BUG_REPORT, 10, h * 23 / 100 + 59, w - 20, h * 38 / 100);
    place(IDC_BUG_STATUS, 10, h * 61 / 100 + 62, w - 20, h * 12 / 100);
    place(IDOK, w - 160, h - 25, 70, 21);
    place(IDCANCEL, w - 80, h - 25, 70, 21);
    place(IDC_BUG_REBUILD, w - 240, h - 25, 70, 21);
    place(IDC_BUG_CLEAN, w - 320, h - 25, 70, 21);
    // The bar keeps whether it is shown.
    ::SetWindowPos(progress_.Hwnd(), nullptr, 10, h - 22, w - 340 > 0 ? w - 340 : 0, 14,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

void CBugReport::OnPaint(HDC dc, const PAINTSTRUCT&) {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    ::FillRect(dc, &client, background_.get());
    // A sunken double frame just inside the edge.
    Frame(dc, client, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_3DHILIGHT));
    const fw::Dpi d = fw::DpiOf(Hwnd());
    RECT inner{client.left + d(4), client.top + d(4), client.right - d(4), client.bottom - d(4)};
    Frame(dc, inner, ::GetSysColor(COLOR_3DSHADOW), ::GetSysColor(COLOR_3DLIGHT));

    const int w = d.Un(client.right), h = d.Un(client.bottom);  // the layout's 96-DPI units
    HGDIOBJ old = ::SelectObject(dc, buttonFont_.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    const std::wstring emailCaption = fw::LoadText(IDS_BUG_EMAIL_CAPTION);
    RECT above = fw::ScaleRect(RECT{15, 8, w - 20, 35}, d.dpi);
    ::DrawTextW(dc, emailCaption.c_str(), -1, &above, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    const std::wstring messageCaption = fw::LoadText(IDS_BUG_MESSAGE_CAPTION);
    RECT message = fw::ScaleRect(RECT{15, h * 5 / 100 + 41, w - 20, h * 5 / 100 + 56}, d.dpi);
    ::DrawTextW(dc, messageCaption.c_str(), -1, &message, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

void CBugReport::OnDestroy() {
    // The upload ends and is joined while every control is still there; what it says on its
    // way out is not shown.
    closing_ = true;
    StopUpload();
}

LRESULT CBugReport::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kMsgFirstReport:
        Rebuild();
        return 0;
    case kMsgUploadText:
        if (!closing_) Box(IDC_BUG_STATUS).Append(*reinterpret_cast<const std::wstring*>(lp));
        return 0;
    case kMsgUploadStep:
        if (!closing_) progress_.StepIt();
        return 0;
    case kMsgUploadPosition:
        if (!closing_) progress_.SetPos(static_cast<int>(wp));
        return 0;
    case kMsgUploadDone:
        if (!closing_) ::ShowWindow(progress_.Hwnd(), SW_HIDE);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // painted whole in OnPaint
    case WM_SETFOCUS:
        ::SetFocus(::GetDlgItem(Hwnd(), IDC_BUG_EMAIL));
        return 0;
    default:
        return fw::Window::HandleMessage(msg, wp, lp);
    }
}

}  // namespace panes
