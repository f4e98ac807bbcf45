// The flat push button of the program's own look: drawn by its parent from WM_DRAWITEM in the
// themed page colour, with the pressed, focused, default and disabled states.
#pragma once
#include <windows.h>

namespace fw {

// Draws an owner-drawn push button. `face` is the page colour the button stands on; the
// default button gets a heavier frame.
void DrawFlatButton(const DRAWITEMSTRUCT& item, COLORREF face, bool isDefault);

}  // namespace fw
