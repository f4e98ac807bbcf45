/*
 * Draws an owner-drawn push button in one pass: fill, frame, label, then focus ring. Every brush
 * is held by Brush, so it is deleted when its scope ends, and the text settings of the device
 * context are put back before returning.
 */
#include "framework/flat_button.h"

#include <string>

#include "framework/handles.h"

namespace fw {
namespace {

// Each channel moved `amount` steps towards white (positive) or black (negative).
COLORREF Shade(COLORREF colour, int amount) {
    // Clamps each channel into 0..255: 250 + 18 = 268 becomes 255, and 10 - 28 = -18 becomes 0.
    auto move = [amount](int c) {
        const int v = c + amount;
        return v < 0 ? 0 : v > 255 ? 255 : v;
    };
    return RGB(move(GetRValue(colour)), move(GetGValue(colour)), move(GetBValue(colour)));
}

// Draws `thickness` nested one-pixel frames, shrinking the box by a pixel on each side every time;
// `box` is a copy, so the caller's rectangle is unchanged.
void FrameBox(HDC dc, RECT box, COLORREF colour, int thickness) {
    Brush brush(::CreateSolidBrush(colour));
    for (int i = 0; i < thickness; ++i) {
        ::FrameRect(dc, &box, brush.get());
        ::InflateRect(&box, -1, -1);
    }
}

}  // namespace

void DrawFlatButton(const DRAWITEMSTRUCT& item, COLORREF face, bool isDefault) {
    HDC dc = item.hDC;
    RECT box = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;

    // A little lighter than the page when up, darker while held down.
    Brush fill(::CreateSolidBrush(pressed ? Shade(face, -28) : Shade(face, 18)));
    ::FillRect(dc, &box, fill.get());
    // Only an enabled default button gets the two-pixel frame.
    FrameBox(dc, box, ::GetSysColor(disabled ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW), isDefault && !disabled ? 2 : 1);

    const int length = ::GetWindowTextLengthW(item.hwndItem);
    // One extra character leaves room for the terminator; the string is then cut to the count
    // GetWindowTextW actually copied.
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(item.hwndItem, text.data(), static_cast<int>(text.size()))));
    RECT label = box;
    // The label moves one pixel right and down while held, so the button looks pushed in.
    if (pressed) ::OffsetRect(&label, 1, 1);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, ::GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);

    // The ring sits 4 pixels inside the frame and is left out on a disabled button.
    if (focused && !disabled) {
        RECT ring = box;
        ::InflateRect(&ring, -4, -4);
        ::DrawFocusRect(dc, &ring);
    }
}

}  // namespace fw
