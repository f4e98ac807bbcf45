// Display scaling. Every pixel figure in the windows code is a size at 96 DPI (100 %); a window
// turns it into its own pixels with the DPI of the monitor it stands on. Stored sizes stay in
// 96-DPI units, so they mean the same after a change of scaling or monitor.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "framework/handles.h"

// The messages of a DPI change, for builds aimed at systems older than the ones that send them.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace fw {

constexpr int kBaseDpi = 96;

// The DPI a window is drawn at: the system's per-window DPI where the system has it, else the
// window's (or the screen's, for null) device context.
int WindowDpi(HWND hwnd);
// The screen's DPI, for what is made before its window exists.
int ScreenDpi();

// A 96-DPI figure at `dpi`, and back. Negative figures (distances from a right or bottom
// edge) scale the same way.
inline int Scale(int px, int dpi) { return ::MulDiv(px, dpi, kBaseDpi); }
inline int Unscale(int px, int dpi) { return ::MulDiv(px, kBaseDpi, dpi > 0 ? dpi : kBaseDpi); }
RECT ScaleRect(const RECT& r, int dpi);
RECT UnscaleRect(const RECT& r, int dpi);

// A window's DPI, held for laying out: d(96-DPI figure) gives pixels.
struct Dpi {
    int dpi = kBaseDpi;
    int operator()(int px) const { return Scale(px, dpi); }
    int Un(int px) const { return Unscale(px, dpi); }
};
inline Dpi DpiOf(HWND hwnd) { return Dpi{WindowDpi(hwnd)}; }

// GetSystemMetrics for that DPI (scroll bars, borders, icons).
int SystemMetric(int index, int dpi);

// The side of the small icons at that DPI: 16 at 96, 20 at 120, 24 at 144, 32 at 192.
int SmallIconSize(int dpi);

// A font from a description whose height (lfHeight) is in 96-DPI pixels.
Font CreateScaledFont(LOGFONTW lf, int dpi);

// An icon of the program's resources at `size` pixels, scaled down from a larger image where
// the resource has one. Shared: not destroyed by the caller.
HICON LoadIconAt(HINSTANCE module, UINT id, int size);

// A strip of `width` x `height` images from a bitmap resource with `transparent` as its
// transparent colour, at the size for `dpi`. At 96 DPI the bitmap as it is; at other DPIs each
// image is resampled (a box filter over coverage, transparency kept as alpha) into a 32-bit
// image list, since the strips are drawn at 96 DPI only.
HIMAGELIST LoadImageStrip(HINSTANCE module, UINT id, int width, int height, COLORREF transparent, int dpi);

// Sends a child window to a rectangle given in 96-DPI units.
void MoveScaled(HWND hwnd, int x, int y, int cx, int cy, const Dpi& d);

}  // namespace fw

namespace fw {
// Draws a picture made for 96 DPI at (x, y), sized for `dpi` with a smoothing filter; the
// size it took (0 x 0 without a picture).
SIZE DrawScaledBitmap(HDC dc, HBITMAP picture, int x, int y, int dpi);
}  // namespace fw
