#include "app/main_frame.h"

#include <shellapi.h>

#include "app/message.h"
#include "framework/app.h"
#include "framework/profile.h"
#include "registry/connect_dialog.h"

namespace app {

bool CMainFrame::CreateFrame(const std::wstring& title) {
    title_ = title;
    HICON big = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(128),
                                                IMAGE_ICON, 32, 32, LR_SHARED));
    HICON small = static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(128),
                                                  IMAGE_ICON, 16, 16, LR_SHARED));
    if (!fw::Window::RegisterClass(kMainFrameClass, big, small,
                                   reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)))
        return false;
    HMENU menu = ::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(kMainMenu));
    return Create(WS_EX_ACCEPTFILES, kMainFrameClass, title.c_str(), WS_OVERLAPPEDWINDOW, 30, 20,
                  750, 520, nullptr, menu);
}

void CMainFrame::OpenAddress(const std::wstring& address) {
    address_ = address;
    std::wstring caption = title_;
    if (!address.empty()) caption = address + L" - " + title_;
    ::SetWindowTextW(Hwnd(), caption.c_str());
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

LRESULT CMainFrame::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(wp);
        UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
            std::wstring file(length + 1, L'\0');
            ::DragQueryFileW(drop, i, file.data(), length + 1);
            file.resize(length);
            OpenAddress(file);
        }
        ::DragFinish(drop);
        return 0;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

void CMainFrame::OnCommand(UINT id, UINT /*code*/, HWND /*control*/) {
    switch (id) {
    case reg::kConnectCommand:
        Connect();
        break;
    case kCommandExit:
        ::PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void CMainFrame::Connect() {
    fw::Profile profile;
    reg::CConnectRegistryDialog dialog(profile.SectionPath(L"names"));
    if (dialog.DoModal(Hwnd()) != IDOK) return;
    ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    MSG msg;
    if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    reg::ConnectToMachine(
        dialog.Choice(), machines_,
        [](LONG code) { ShowErrorMessage(kMessageError, L"", static_cast<DWORD>(code)); },
        [this](const std::wstring& machine) { OpenAddress(machine); });
    machines_.Save();
    ::SetCursor(previous);
}

void CMainFrame::OnPaint(HDC dc, const PAINTSTRUCT& /*ps*/) {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    ::InflateRect(&client, -8, -8);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, address_.c_str(), -1, &client, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

void CMainFrame::OnDestroy() { ::PostQuitMessage(0); }

}  // namespace app
