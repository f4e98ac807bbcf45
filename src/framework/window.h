// Window base: one C++ object per window, messages routed to virtual handlers.
#pragma once
#include <windows.h>
#include <string>

namespace fw {

class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Registers a class whose window procedure routes to Window objects.
    static bool RegisterClass(const wchar_t* className, HICON icon, HICON smallIcon,
                              HBRUSH background, UINT style = CS_HREDRAW | CS_VREDRAW);

    bool Create(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                int x, int y, int width, int height, HWND parent, HMENU menu);
    HWND Hwnd() const { return hwnd_; }

protected:
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);

    virtual bool OnCreate() { return true; }
    virtual void OnCommand(UINT /*id*/, UINT /*code*/, HWND /*control*/) {}
    virtual void OnSize(int /*width*/, int /*height*/) {}
    virtual void OnPaint(HDC /*dc*/, const PAINTSTRUCT& /*ps*/) {}
    // Return false to keep the window open.
    virtual bool OnClose() { return true; }
    virtual void OnDestroy() {}

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND hwnd_ = nullptr;
};

}  // namespace fw
