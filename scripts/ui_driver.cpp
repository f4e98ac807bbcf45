// A small helper for the scripts: waits for a window and drives dialogs, so that a window can
// be shown and photographed without a person at the keyboard.
//   ui_driver wait CLASS MS              wait for a visible top-level window of CLASS
//   ui_driver command CLASS ID           post WM_COMMAND ID to that window
//   ui_driver dialog-text CTRL TEXT      set the text of control CTRL of the visible dialog
//   ui_driver dialog-press ID            post WM_COMMAND ID to the visible dialog
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Search {
    const wchar_t* cls;
    HWND found;
};

BOOL CALLBACK MatchVisible(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    wchar_t cls[128] = {};
    ::GetClassNameW(hwnd, cls, 128);
    if (::IsWindowVisible(hwnd) && std::wcscmp(cls, s->cls) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindVisible(const wchar_t* className) {
    Search search{className, nullptr};
    ::EnumWindows(&MatchVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitVisible(const wchar_t* className, DWORD ms) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND h = FindVisible(className)) return h;
        if (::GetTickCount() - start > ms) return nullptr;
        ::Sleep(100);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: ui_driver wait|sleep|command|dialog-text|dialog-press|click|rclick|type ...\n", stderr);
        return 2;
    }
    std::wstring verb = argv[1];
    if (verb == L"wait" && argc == 4) return WaitVisible(argv[2], std::wcstoul(argv[3], nullptr, 10)) ? 0 : 1;
    if (verb == L"sleep" && argc == 3) {  // for a job the picture should show finished
        ::Sleep(std::wcstoul(argv[2], nullptr, 10));
        return 0;
    }
    if (verb == L"command" && argc == 4) {
        HWND h = WaitVisible(argv[2], 10000);
        return h && ::PostMessageW(h, WM_COMMAND, std::wcstoul(argv[3], nullptr, 10), 0) ? 0 : 1;
    }
    if (verb == L"dialog-text" && argc == 4) {
        HWND dialog = WaitVisible(L"#32770", 10000);
        if (!dialog) return 1;
        return ::SendMessageW(::GetDlgItem(dialog, std::wcstoul(argv[2], nullptr, 10)), WM_SETTEXT,
                              0, reinterpret_cast<LPARAM>(argv[3])) ? 0 : 1;
    }
    if (verb == L"dialog-press" && argc == 3) {
        HWND dialog = WaitVisible(L"#32770", 10000);
        return dialog && ::PostMessageW(dialog, WM_COMMAND, std::wcstoul(argv[2], nullptr, 10), 0) ? 0 : 1;
    }
    if ((verb == L"click" || verb == L"rclick") && argc == 4) {
        // A mouse click at a point of the screen, as the user makes it.
        ::SetCursorPos(std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10));
        bool right = verb == L"rclick";
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_MOUSE;
        in[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
        return ::SendInput(2, in, sizeof(INPUT)) == 2 ? 0 : 1;
    }
    if (verb == L"type" && argc == 3) {
        // Characters typed into whatever has the focus; "\n" is the Enter key.
        std::vector<INPUT> in;
        for (const wchar_t* c = argv[2]; *c; ++c) {
            INPUT key{};
            key.type = INPUT_KEYBOARD;
            if (c[0] == L'\\' && c[1] == L'n') {
                key.ki.wVk = VK_RETURN;
                ++c;
            } else {
                key.ki.wScan = *c;
                key.ki.dwFlags = KEYEVENTF_UNICODE;
            }
            in.push_back(key);
            key.ki.dwFlags |= KEYEVENTF_KEYUP;
            in.push_back(key);
        }
        return ::SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) == in.size() ? 0 : 1;
    }
    std::fputs("ui_driver: unknown command\n", stderr);
    return 2;
}
