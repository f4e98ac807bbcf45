/*
 * Shared helpers for the output lists: they create an owner-data report list, apply the settings'
 * background and font, and turn the settings into alternating row colours that answer the list's
 * custom draw. Paint does nothing until Take has set on, because on starts false.
 */
#include "panes/row_colours.h"

#include "framework/dpi.h"
#include "framework/app.h"

namespace panes {

fw::ListView CreateOutputList(HWND owner, bool singleSelection) {
    return fw::ListView(::CreateWindowExW(0, WC_LISTVIEWW, L"",
                                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                                              LVS_SHOWSELALWAYS | (singleSelection ? LVS_SINGLESEL : 0) |
                                              LVS_SHAREIMAGELISTS,
                                          0, 0, 10, 10, owner, nullptr, fw::ProgramInstance(), nullptr));
}

void RowColours::Take(const document::Settings& s) {
    // Any rowColors above zero turns the colours on; zero or below leaves the list's default
    // drawing.
    on = s.rowColors > 0;
    text = s.itemText[0];
    background[0] = s.itemBackground[0];
    background[1] = s.itemBackground[1];
}

LRESULT RowColours::Paint(NMLVCUSTOMDRAW* draw) const {
    if (!on) return CDRF_DODEFAULT;
    // Item notifications arrive only when the prepaint stage asks for them.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    // Row parity picks the background: rows 0, 2 and 4 use background[0], and rows 1 and 3 use
    // background[1].
    draw->clrTextBk = background[draw->nmcd.dwItemSpec % 2];
    draw->clrText = text;
    return CDRF_NEWFONT;
}

void ApplyListColoursAndFont(const fw::ListView& list, const document::Settings& s, fw::Font& font) {
    const COLORREF back = s.useTheme ? s.themedListBackground : ::GetSysColor(COLOR_WINDOW);
    list.SetBackColor(back);
    list.SetTextBackColor(back);
    fw::Font fresh = fw::CreatePointFont(s.listFont.name, s.listFont.size, s.listFont.bold, s.listFont.italic,
                                         fw::WindowDpi(list.Hwnd()));
    list.SetFont(fresh.get(), true);
    font = std::move(fresh);
}

}  // namespace panes
