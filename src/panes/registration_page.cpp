/*
 * Paints the registration page's welcome panel and moves the page from the welcome panel to the
 * folder chooser and then to a run. Both child windows cover the same rectangle, and welcomeShown_
 * decides which one is visible and which gets the focus. The first start only swaps the panels.
 * The second start checks the typed folder, makes sure the output's tab is shown, and hands the
 * typed text to the output with kMsgRegistStart. The page closes only when the output accepts the
 * run.
 */
#include "panes/registration_page.h"

#include "dialogs/backup_records.h"
#include "framework/app.h"
#include "ids.h"
#include "maintenance/registration.h"
#include "panes/registration_output.h"

namespace panes {
namespace {

// The welcome text's lines, broken at spaces to fit `width`, embossed from `y` on.
void EmbossWrapped(HDC dc, int x, int y, int width, const std::wstring& text, const COLORREF colours[3]) {
    // The step between wrapped lines comes from the font selected into dc, so the caller selects
    // the text font first.
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    std::wstring line;
    size_t at = 0;
    // Words are the runs between spaces, and each word joins the line while the line still fits.
    // Example: at width 100, if "a b" measures 90 and "a b c" measures 120, then "a b" is drawn
    // and "c" starts the next line.
    while (at < text.size()) {
        size_t end = text.find(L' ', at);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring word = text.substr(at, end - at);
        const std::wstring tried = line.empty() ? word : line + L" " + word;
        SIZE size{};
        ::GetTextExtentPoint32W(dc, tried.c_str(), static_cast<int>(tried.size()), &size);
        // A word wider than width is still put on an empty line, so the loop always moves on and
        // the word is drawn unbroken.
        if (size.cx > width && !line.empty()) {
            DrawEmbossedText(dc, x, y, line, colours);
            y += tm.tmHeight + 2;
            line = word;
        } else {
            line = tried;
        }
        // After the last word, end equals size, so at becomes size+1 and the loop stops. Two
        // spaces in a row give an empty word, which adds a trailing space to the line.
        at = end + 1;
    }
    if (!line.empty()) DrawEmbossedText(dc, x, y, line, colours);
}

fw::Font MakeFont(int height, int weight, int dpi) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    wcscpy(lf.lfFaceName, L"Courier New");
    return fw::CreateScaledFont(lf, dpi);
}

}  // namespace

// ---- Welcome panel -------------------------------------------------------------------------------

bool CRegistWelcome::CreatePanel(HWND parent) {
    RegisterClass(L"UVTarvexRegistrationWelcome", nullptr, nullptr, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    titleFont_ = MakeFont(20, FW_HEAVY, fw::WindowDpi(parent));
    textFont_ = MakeFont(15, FW_BOLD, fw::WindowDpi(parent));
    return Create(WS_EX_CLIENTEDGE, L"UVTarvexRegistrationWelcome", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_JOB_PANEL)));
}

void CRegistWelcome::OnPaint(HDC dc, const PAINTSTRUCT&) {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    // The same picture as the inspector's welcome, stretched over the panel.
    fw::Bitmap picture(static_cast<HBITMAP>(
        ::LoadImageW(fw::ResourceModule(), MAKEINTRESOURCEW(IDB_INSPECTOR_WELCOME), IMAGE_BITMAP, 0, 0, 0)));
    const fw::Dpi d = fw::DpiOf(Hwnd());
    int textLeft = d(16);
    // Example at 96 dpi with a picture 200 wide: the picture ends at 212 and the text starts at
    // 228, leaving a 16-pixel gap.
    if (picture) textLeft = fw::DrawScaledBitmap(dc, picture.get(), d(12), d(12), d.dpi).cx + d(28);
    const COLORREF colours[3] = {RGB(255, 255, 255), RGB(160, 170, 190), RGB(20, 50, 110)};
    HGDIOBJ old = ::SelectObject(dc, titleFont_.get());
    DrawEmbossedText(dc, textLeft, d(16), fw::LoadText(IDS_REGIST_WELCOME_TITLE), colours, d.dpi);
    ::SelectObject(dc, textFont_.get());
    EmbossWrapped(dc, textLeft, d(56), client.right - textLeft - d(16), fw::LoadText(IDS_REGIST_WELCOME), colours);
    ::SelectObject(dc, old);
}

LRESULT CRegistWelcome::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Any resize repaints the whole panel, because the wrap width depends on the client width.
    if (msg == WM_SIZE) ::InvalidateRect(Hwnd(), nullptr, TRUE);
    return fw::Window::HandleMessage(msg, wp, lp);
}

// ---- The page ------------------------------------------------------------------------------------

CRegistView::CRegistView(document::CTarvexDoc& doc, CRegistOutput* output)
    : ToolPage(doc, IDS_HELP_REGIST), output_(output), welcome_(doc), chooser_(doc) {}

bool CRegistView::CreateContent() {
    return welcome_.CreatePanel(Hwnd()) && chooser_.CreateChooser(Hwnd(), IDC_DIRECTORY_CHOOSER, false);
}

void CRegistView::LayoutContent(const RECT& r) {
    ::MoveWindow(welcome_.Hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    ::MoveWindow(chooser_.Hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CRegistView::Start() {
    if (welcomeShown_) {
        welcomeShown_ = false;
        ::ShowWindow(welcome_.Hwnd(), SW_HIDE);
        ::ShowWindow(chooser_.Hwnd(), SW_SHOW);
        return;
    }
    const std::wstring typed = chooser_.Path();
    // A folder that cannot be walked is said here, and the page stays for another try.
    std::wstring folder;
    // The resolved folder is used only for this check; the output is sent the text as typed.
    if (DWORD rc = maintenance::RegistrationFolder(typed, folder)) {
        doc_.ShowMessage(document::kMessageError,
                         dialogs::FillText(IDS_REGIST_FOLDER_REFUSED, {typed, fw::SystemMessage(rc)}), 0);
        return;
    }
    if (!output_) {
        doc_.ShowMessage(document::kMessageError, fw::LoadText(IDS_REGIST_NO_OUTPUT), 0);
        return;
    }
    // A hidden output tab is shown first through the frame's view command, so the rows fill where
    // the user can see them.
    if (!output_->Shown())
        ::SendMessageW(::GetAncestor(Hwnd(), GA_ROOT), WM_COMMAND, ID_VIEW_REGISTRATION_OUTPUT, 0);
    // The output has told the user why it refused the run; the page stays for another try.
    if (::SendMessageW(output_->Hwnd(), kMsgRegistStart, 0, reinterpret_cast<LPARAM>(&typed)) != ERROR_SUCCESS)
        return;
    // This is reached only on ERROR_SUCCESS. Passing &typed works because SendMessageW returns
    // only after the output has handled the message.
    Close();
}

void CRegistView::OnButton(int id) {
    if (id == IDOK) Start();
}

LRESULT CRegistView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // The visible panel's control takes the focus, and returning 0 keeps the base handler out of
    // it.
    if (msg == WM_SETFOCUS) {
        if (welcomeShown_) ::SetFocus(::GetDlgItem(Hwnd(), IDOK));
        else ::SetFocus(chooser_.Hwnd());
        return 0;
    }
    return ToolPage::HandleMessage(msg, wp, lp);
}

}  // namespace panes
