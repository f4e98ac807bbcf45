// What the output lists share: their list control, and their alternating row colours as the
// document's settings give them.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "document/settings.h"
#include "framework/controls.h"
#include "framework/handles.h"

namespace panes {

// A report list with one row selected at a time (or any number, `singleSelection` false), whose
// rows the pane hands out on request (owner data). The pane owns the picture lists: the list
// shares them and never frees them.
fw::ListView CreateOutputList(HWND owner, bool singleSelection = true);

// Gives an output list the background and the list font of the settings; `font` keeps the
// font alive for as long as the list uses it (the old one goes only after the new one is set).
void ApplyListColoursAndFont(const fw::ListView& list, const document::Settings& s, fw::Font& font);

struct RowColours {
    bool on = false;
    COLORREF text = 0;
    COLORREF background[2] = {};

    void Take(const document::Settings& s);
    // The answer to a list's custom-draw notification: with the colours on, each row is
    // painted in the background of its parity.
    LRESULT Paint(NMLVCUSTOMDRAW* draw) const;
};

}  // namespace panes
