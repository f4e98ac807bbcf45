/*
 * Finds the DPI of a window or of the screen and makes sizes, system metrics, fonts, icons and
 * bitmap strips fit a DPI, with Scale taking a base-DPI figure to the target. Newer user32 and
 * comctl32 calls are looked up once and used when they exist; otherwise the code falls back to
 * device-context DPI, scaled system metrics and plain LoadImageW. Off the base DPI, LoadImageStrip
 * resamples each picture of a strip itself, with coverage-weighted averaging and alpha built from
 * the transparent key colour.
 */
#include "framework/dpi.h"

#include <algorithm>
#include <vector>

namespace fw {
namespace {

// Calls that only newer systems have, looked up once: the programs also run where they are
// missing (the DC's DPI stands in then).
struct DpiCalls {
    UINT(WINAPI* dpiForWindow)(HWND) = nullptr;
    int(WINAPI* metricsForDpi)(int, UINT) = nullptr;
    HRESULT(WINAPI* iconWithScaleDown)(HINSTANCE, PCWSTR, int, int, HICON*) = nullptr;
    DpiCalls() {
        if (HMODULE user = ::GetModuleHandleW(L"user32.dll")) {
            dpiForWindow = reinterpret_cast<decltype(dpiForWindow)>(
                reinterpret_cast<void*>(::GetProcAddress(user, "GetDpiForWindow")));
            metricsForDpi = reinterpret_cast<decltype(metricsForDpi)>(
                reinterpret_cast<void*>(::GetProcAddress(user, "GetSystemMetricsForDpi")));
        }
        if (HMODULE controls = ::GetModuleHandleW(L"comctl32.dll")) {
            iconWithScaleDown = reinterpret_cast<decltype(iconWithScaleDown)>(
                reinterpret_cast<void*>(::GetProcAddress(controls, "LoadIconWithScaleDown")));
        }
    }
};

const DpiCalls& Calls() {
    // Built once, on first use; C++ makes this first construction thread-safe.
    static const DpiCalls calls;
    return calls;
}

int DcDpi(HWND hwnd) {
    HDC dc = ::GetDC(hwnd);
    int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc) ::ReleaseDC(hwnd, dc);
    // A missing DC or a zero reading falls back to the base DPI.
    return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace

int WindowDpi(HWND hwnd) {
    if (hwnd && Calls().dpiForWindow) {
        // GetDpiForWindow gives 0 for a window it cannot read, which falls through to the DC.
        if (UINT dpi = Calls().dpiForWindow(hwnd)) return static_cast<int>(dpi);
    }
    return DcDpi(hwnd);
}

int ScreenDpi() { return DcDpi(nullptr); }

RECT ScaleRect(const RECT& r, int dpi) {
    return RECT{Scale(r.left, dpi), Scale(r.top, dpi), Scale(r.right, dpi), Scale(r.bottom, dpi)};
}

RECT UnscaleRect(const RECT& r, int dpi) {
    return RECT{Unscale(r.left, dpi), Unscale(r.top, dpi), Unscale(r.right, dpi), Unscale(r.bottom, dpi)};
}

int SystemMetric(int index, int dpi) {
    if (Calls().metricsForDpi) return Calls().metricsForDpi(index, static_cast<UINT>(dpi));
    // Without the per-DPI call the system's figures are those of the system DPI.
    return Scale(Unscale(::GetSystemMetrics(index), ScreenDpi()), dpi);
}

int SmallIconSize(int dpi) { return Scale(16, dpi); }

Font CreateScaledFont(LOGFONTW lf, int dpi) {
    // `lf` is a copy, so the caller's font description stays in base units.
    lf.lfHeight = Scale(lf.lfHeight, dpi);
    return Font(::CreateFontIndirectW(&lf));
}

HICON LoadIconAt(HINSTANCE module, UINT id, int size) {
    HICON icon = nullptr;
    // LoadIconWithScaleDown shrinks a larger image rather than stretching a smaller one. If it is
    // missing or fails, LoadImageW picks the nearest size, or gives null.
    if (Calls().iconWithScaleDown &&
        SUCCEEDED(Calls().iconWithScaleDown(module, MAKEINTRESOURCEW(id), size, size, &icon)) && icon)
        return icon;
    return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
}

HIMAGELIST LoadImageStrip(HINSTANCE module, UINT id, int width, int height, COLORREF transparent, int dpi) {
    if (dpi == kBaseDpi)
        return ::ImageList_LoadImageW(module, MAKEINTRESOURCEW(id), width, 0, transparent, IMAGE_BITMAP,
                                      LR_CREATEDIBSECTION);
    Bitmap source(static_cast<HBITMAP>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    BITMAP info{};
    // The strip must hold at least one whole picture. The columns left over after count = sw /
    // width pictures are ignored.
    if (!source || !::GetObjectW(source.get(), sizeof(info), &info) || info.bmWidth < width || info.bmHeight < height)
        return nullptr;
    const int sw = info.bmWidth, sh = info.bmHeight, count = sw / width;
    // The strip as 32-bit rows, top row first.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = sw;
    // A negative height asks for top-down rows.
    bi.bmiHeader.biHeight = -sh;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> in(static_cast<size_t>(sw) * sh);
    HDC screen = ::GetDC(nullptr);
    const int rows = ::GetDIBits(screen, source.get(), 0, static_cast<UINT>(sh), in.data(), &bi, DIB_RGB_COLORS);
    if (rows != sh) {
        ::ReleaseDC(nullptr, screen);
        return nullptr;
    }
    // The pixels read back hold red in bits 16 to 23 and blue in the low byte, while a COLORREF is
    // the other way round. The key is rebuilt in the pixel order so it can be compared directly.
    const DWORD key = (GetRValue(transparent) << 16) | (GetGValue(transparent) << 8) | GetBValue(transparent);

    const int w = Scale(width, dpi), h = Scale(height, dpi);
    // The scaled pictures lie side by side in one row, w * count wide, and reuse the top-down
    // 32-bit header.
    bi.bmiHeader.biWidth = w * count;
    bi.bmiHeader.biHeight = -h;
    void* bits = nullptr;
    Bitmap scaled(::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    ::ReleaseDC(nullptr, screen);
    if (!scaled || !bits) return nullptr;
    auto* out = static_cast<DWORD*>(bits);
    // Each target pixel covers a box of the source image; it takes the colours under that box
    // weighted by how much of each source pixel it covers. Transparent pixels add coverage but
    // no colour, so edges fade out instead of showing the key colour.
    const double fx = static_cast<double>(width) / w, fy = static_cast<double>(height) / h;
    for (int image = 0; image < count; ++image) {
        for (int y = 0; y < h; ++y) {
            const double y0 = y * fy, y1 = (y + 1) * fy;
            for (int x = 0; x < w; ++x) {
                const double x0 = x * fx, x1 = (x + 1) * fx;
                double r = 0, g = 0, b = 0, opaque = 0, total = 0;
                // Bounding sy and sx by height and width keeps a box from reaching into the
                // neighbouring picture or below the picture.
                for (int sy = static_cast<int>(y0); sy < height && sy < y1; ++sy) {
                    const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                    for (int sx = static_cast<int>(x0); sx < width && sx < x1; ++sx) {
                        const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                        const double weight = wx * wy;
                        if (weight <= 0) continue;
                        total += weight;
                        const DWORD p = in[static_cast<size_t>(sy) * sw + image * width + sx] & 0xFFFFFF;
                        if (p == key) continue;
                        opaque += weight;
                        r += weight * ((p >> 16) & 0xFF);
                        g += weight * ((p >> 8) & 0xFF);
                        b += weight * (p & 0xFF);
                    }
                }
                // A box that covers only key pixels stays fully transparent: zero alpha and zero
                // colour.
                DWORD pixel = 0;
                if (opaque > 0 && total > 0) {
                    const auto channel = [&](double sum) { return static_cast<DWORD>(sum / opaque + 0.5) & 0xFF; };
                    // Colours are averaged over the opaque weight only, while alpha is the opaque
                    // share of all the weight, so a box that is half key colour gets alpha 128 and
                    // undimmed colour.
                    const auto alpha = static_cast<DWORD>(255.0 * opaque / total + 0.5);
                    pixel = (std::min<DWORD>(alpha, 255) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
                }
                out[static_cast<size_t>(y) * w * count + image * w + x] = pixel;
            }
        }
    }
    HIMAGELIST list = ::ImageList_Create(w, h, ILC_COLOR32, count, 0);
    // ImageList_Add cuts the wide bitmap into `count` pictures of width w. A list that could not
    // be made is returned as null.
    if (list && ::ImageList_Add(list, scaled.get(), nullptr) < 0) {
        ::ImageList_Destroy(list);
        return nullptr;
    }
    return list;
}

void MoveScaled(HWND hwnd, int x, int y, int cx, int cy, const Dpi& d) {
    ::MoveWindow(hwnd, d(x), d(y), d(cx), d(cy), TRUE);
}

}  // namespace fw

namespace fw {

SIZE DrawScaledBitmap(HDC dc, HBITMAP picture, int x, int y, int dpi) {
    BITMAP info{};
    // An unreadable or null bitmap draws nothing and reports size 0 by 0.
    if (!picture || !::GetObjectW(picture, sizeof(info), &info)) return SIZE{0, 0};
    const SIZE size{Scale(info.bmWidth, dpi), Scale(info.bmHeight, dpi)};
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, picture);
    // When scaling leaves the size unchanged, a plain copy avoids the cost of resampling.
    if (size.cx == info.bmWidth && size.cy == info.bmHeight) {
        ::BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    } else {
        const int oldMode = ::SetStretchBltMode(dc, HALFTONE);
        POINT origin{};
        ::SetBrushOrgEx(dc, 0, 0, &origin);
        ::StretchBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
        ::SetStretchBltMode(dc, oldMode);
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    return size;
}

}  // namespace fw
