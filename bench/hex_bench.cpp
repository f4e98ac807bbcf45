// Opening a large binary value in the hex editor control, jumping to its end and typing a byte.
// Prints the value size and the time of each step.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "editors/hex_wnd.h"

namespace {

double Millis(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Paints now, as the screen would after each step.
void Show(HWND hwnd) {
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::UpdateWindow(hwnd);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    size_t megabytes = argc > 1 ? static_cast<size_t>(_wtoi(argv[1])) : 16;
    if (megabytes == 0) megabytes = 16;
    editors::RegisterHexWindowClass();
    HWND hex = ::CreateWindowExW(0, editors::kHexWindowClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr,
                                 nullptr, nullptr, nullptr);
    if (!hex) {
        std::printf("the control could not be created\n");
        return 1;
    }
    std::vector<uint8_t> data(megabytes << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 9));

    auto start = std::chrono::steady_clock::now();
    editors::HexSetData set{data.size(), 5, 0, data.data()};
    ::SendMessageW(hex, editors::HXM_SETDATA, 0, reinterpret_cast<LPARAM>(&set));
    Show(hex);
    double open = Millis(start);

    start = std::chrono::steady_clock::now();
    ::SendMessageW(hex, WM_KEYDOWN, VK_END, 0);  // the last page
    RECT r;
    ::GetClientRect(hex, &r);
    LPARAM corner = MAKELPARAM(r.right - 2, r.bottom - 2);  // the character column of the last line
    ::SendMessageW(hex, WM_LBUTTONDOWN, MK_LBUTTON, corner);
    ::SendMessageW(hex, WM_LBUTTONUP, 0, corner);
    Show(hex);
    double seek = Millis(start);

    start = std::chrono::steady_clock::now();
    ::SendMessageW(hex, WM_CHAR, L'x', 0);
    Show(hex);
    double edit = Millis(start);

    editors::HexSelection sel{};
    ::SendMessageW(hex, editors::HXM_GETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    editors::HexGetData get{0, 0, nullptr};
    ::SendMessageW(hex, editors::HXM_GETDATA, 0, reinterpret_cast<LPARAM>(&get));
    std::printf("value %zu bytes: open %.1f ms, jump to the end %.1f ms (caret at %llu), type a byte %.1f ms; "
                "length after %llu\n",
                data.size(), open, seek, static_cast<unsigned long long>(sel.caretEnd), edit,
                static_cast<unsigned long long>(get.length));
    // No floor: nothing cheaper does the same job.
    bench::Figure("hex_open", open, "ms", "-", 0);
    bench::Figure("hex_jump_to_end", seek, "ms", "-", 0);
    bench::Figure("hex_type_a_byte", edit, "ms", "-", 0);
    ::DestroyWindow(hex);
    editors::UnregisterHexWindowClass();
    return 0;
}
