/*
 * Ties each window handle to one Window object. Create passes the object as the creation
 * parameter, and Proc stores it in the window's user data on WM_NCCREATE. Proc then routes later
 * messages to the object's HandleMessage, which calls the virtual handlers. The link is cut at
 * WM_NCDESTROY and in the destructor, and any message arriving without a stored object goes to
 * DefWindowProcW.
 */
#include "framework/window.h"

#include "framework/app.h"

namespace fw {

Window::~Window() {
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

bool Window::RegisterClass(const wchar_t* className, HICON icon, HICON smallIcon,
                           HBRUSH background, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = &Window::Proc;
    wc.hInstance = ProgramInstance();
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    // A class that is already registered counts as success, so registering the same class again is
    // harmless.
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool Window::Create(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu) {
    return ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menu,
                             ProgramInstance(), this) != nullptr;
}

LRESULT Window::Default(UINT msg, WPARAM wp, LPARAM lp) {
    return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        // Returning -1 makes CreateWindowExW fail and return null, so Create reports false.
        return OnCreate() ? 0 : -1;
    case WM_COMMAND:
        OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
        return 0;
    case WM_SIZE:
        OnSize(LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd_, &ps);
        OnPaint(dc, ps);
        ::EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_CLOSE:
        // The window is destroyed only when OnClose agrees; otherwise returning 0 keeps it open.
        if (OnClose()) ::DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        return Default(msg, wp, lp);
    }
}

LRESULT CALLBACK Window::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* self = nullptr;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        self = static_cast<Window*>(cs->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Messages that come before WM_NCCREATE find no object stored yet, so they get default
    // handling.
    if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT result = self->HandleMessage(msg, wp, lp);
    // Once the handle is gone, both links are cleared so the destructor does not destroy it a
    // second time.
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

}  // namespace fw
