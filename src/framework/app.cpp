/*
 * Application-wide helpers and the message loop. Resources are taken from a replaceable module
 * that falls back to the executable; texts, fonts and system messages are loaded with
 * length-probing or fixed-size calls. App keeps one current instance and the lists of modeless
 * dialogs and tab-navigated pages. Its loop calls OnIdle while the queue is empty and passes each
 * message through PreTranslate before dispatch.
 */
#include "framework/app.h"

#include <algorithm>

namespace fw {
namespace {
HMODULE g_resources = nullptr;
}

HINSTANCE ProgramInstance() { return ::GetModuleHandleW(nullptr); }

// A null module means none was set, so the executable is used.
HMODULE ResourceModule() { return g_resources ? g_resources : ProgramInstance(); }

void SetResourceModule(HMODULE module) { g_resources = module; }

std::wstring LoadText(HMODULE module, UINT id) {
    const wchar_t* text = nullptr;
    // With no buffer size LoadStringW hands out the resource's own text, not terminated.
    int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return {};
    return std::wstring(text, static_cast<size_t>(length));
}

std::wstring LoadText(UINT id) { return LoadText(ResourceModule(), id); }

std::wstring AnsiText(std::string_view bytes) {
    if (bytes.empty()) return {};
    // The first call only measures; the second converts, and a failed measure gives an empty text.
    int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

Font CreatePointFont(const std::wstring& face, int points, bool bold, bool italic, int dpi) {
    LOGFONTW lf{};
    if (dpi <= 0) {
        HDC dc = ::GetDC(nullptr);
        dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
        ::ReleaseDC(nullptr, dc);
    }
    // A negative height asks for character height: 9 points at 96 DPI gives -MulDiv(9, 96, 72) =
    // -12.
    lf.lfHeight = -::MulDiv(points, dpi, 72);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    // At most 31 characters are copied; lf{} already zeroed the name, so it stays terminated.
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    return Font(::CreateFontIndirectW(&lf));
}

std::wstring SystemMessage(DWORD code) {
    wchar_t buffer[260] = {};
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, buffer, 260, nullptr);
    // A full buffer is cut to 259 characters; the CR LF that system messages end with is then
    // stripped.
    std::wstring text(buffer, n < 260 ? n : 259);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    return text;
}

App* App::current_ = nullptr;

// The latest App made becomes current, and the destructor clears it only if it is still this one.
App::App() { current_ = this; }

App::~App() {
    if (current_ == this) current_ = nullptr;
}

void App::AddModeless(HWND dialog) { modeless_.push_back(dialog); }

void App::RemoveModeless(HWND dialog) {
    modeless_.erase(std::remove(modeless_.begin(), modeless_.end(), dialog), modeless_.end());
}

void App::AddTabWindow(HWND window) { tabWindows_.push_back(window); }

void App::RemoveTabWindow(HWND window) {
    tabWindows_.erase(std::remove(tabWindows_.begin(), tabWindows_.end(), window), tabWindows_.end());
}

bool App::PreTranslate(MSG& msg) {
    bool tabKey = (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) &&
                  msg.wParam == VK_TAB;
    // Tab keys go to the tab windows first, so Tab inside a page moves focus instead of reaching
    // an accelerator; accelerators then apply only to the main window and its descendants, and
    // modeless dialogs come last.
    if (tabKey)
        for (HWND window : tabWindows_)
            if ((msg.hwnd == window || ::IsChild(window, msg.hwnd)) && ::IsDialogMessageW(window, &msg))
                return true;
    if (accel_ && mainWindow_ &&
        (msg.hwnd == mainWindow_ || ::IsChild(mainWindow_, msg.hwnd)) &&
        ::TranslateAcceleratorW(mainWindow_, accel_, &msg))
        return true;
    for (HWND dialog : modeless_)
        if (::IsDialogMessageW(dialog, &msg)) return true;
    return false;
}

int App::Run() {
    MSG msg{};
    long idleCount = 0;
    for (;;) {
        // PM_NOREMOVE only peeks; OnIdle is called with a rising count until it returns false, and
        // WaitMessage then blocks until new input arrives.
        while (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) {
                ::WaitMessage();
                break;
            }
        }
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // 0 is WM_QUIT, whose wParam becomes the exit code passed to ExitInstance; -1 is an error.
        if (got == 0 || got == -1) break;
        // Each message restarts idle work from count 0.
        idleCount = 0;
        if (PreTranslate(msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return ExitInstance(static_cast<int>(msg.wParam));
}

}  // namespace fw
