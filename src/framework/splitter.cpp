/*
 * Lays out two child windows side by side (Split::Columns) or stacked, with a bar between them
 * that the user drags. ideal_ holds the requested size of the first pane, and Layout clamps it
 * again on each call. Dragging sets ideal_ and lays out again. Commands and notifications from the
 * children are passed on to the parent.
 */
#include "framework/splitter.h"

#include "framework/app.h"
#include "framework/dpi.h"

namespace fw {

bool Splitter::CreateSplitter(HWND parent, int id) {
    static const wchar_t* kClass = L"FrameworkSplitter";
    RegisterClass(kClass, nullptr, nullptr, ::GetSysColorBrush(COLOR_BTNFACE));
    return Create(0, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

// Trace with columns 500 wide, a 5-pixel bar and secondMin_ 100: `most` is 395, so an ideal_ of
// 450 gives first 395 and second 100.
void Splitter::Layout() {
    if (!Hwnd()) return;
    RECT r;
    ::GetClientRect(Hwnd(), &r);
    const int total = split_ == Split::Columns ? r.right : r.bottom;
    const int across = split_ == Split::Columns ? r.bottom : r.right;
    int first = total;
    const int barWidth = Scale(kBar, WindowDpi(Hwnd()));
    if (secondShown_) {
        int most = total - barWidth - secondMin_;
        first = ideal_ < most ? ideal_ : most;
        // Below min_, columns collapse the first pane to 0; rows keep min_, capped at the total.
        if (first < min_) first = split_ == Split::Columns ? 0 : (min_ < total ? min_ : total);
        if (first < 0) first = 0;
    }
    current_ = first;
    auto place = [&](HWND h, int at, int size) {
        if (!h) return;
        // A pane left with no room is hidden rather than sized to zero.
        if (size <= 0) {
            ::ShowWindow(h, SW_HIDE);
            return;
        }
        if (split_ == Split::Columns) ::MoveWindow(h, at, 0, size, across, TRUE);
        else ::MoveWindow(h, 0, at, across, size, TRUE);
        ::ShowWindow(h, SW_SHOW);
    };
    if (!secondShown_) {
        place(first_, 0, total);
        place(second_, 0, 0);
        return;
    }
    // A collapsed first pane takes no bar, so the second pane fills the whole width.
    int bar = first > 0 ? barWidth : 0;
    place(first_, 0, first);
    place(second_, first + bar, total - first - bar);
}

LRESULT Splitter::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SETCURSOR:
        // The sizing cursor shows only while there are two panes to divide.
        if (LOWORD(lp) == HTCLIENT && secondShown_) {
            ::SetCursor(::LoadCursorW(nullptr, split_ == Split::Columns ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
        if (secondShown_) {
            dragging_ = true;
            ::SetCapture(Hwnd());
        }
        return 0;
    case WM_MOUSEMOVE:
        if (dragging_) {
            int at = Along(lp);
            // Negative positions become 0; Layout does the rest of the clamping.
            ideal_ = at < 0 ? 0 : at;
            Layout();
        }
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            ::ReleaseCapture();
        }
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        // Children report to the frame.
        return ::SendMessageW(::GetParent(Hwnd()), msg, wp, lp);
    default:
        break;
    }
    return Window::HandleMessage(msg, wp, lp);
}

}  // namespace fw
