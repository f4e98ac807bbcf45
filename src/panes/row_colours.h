// The alternating row colours of the output lists, as the document's settings give them.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "document/settings.h"

namespace panes {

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
