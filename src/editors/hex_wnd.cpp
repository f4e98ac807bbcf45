/*
 * Implements the hex control's window class. Each window has one CHexWnd, kept in GWLP_USERDATA,
 * which holds a HexDocument and the view state and turns window messages into edits, caret moves
 * and painting. Edits go through the document and then through Changed, which reruns Layout
 * (address width, bytes per line, rows, scroll bar) and repaints. The selection is the inclusive
 * span between anchor_ and caret_, and state_ tells which digit or cell the caret is on.
 * RegisterHexWindowClass must run before copy and paste work, because it creates the single
 * clipboard every control shares; UnregisterHexWindowClass deletes it.
 */
#include "editors/hex_wnd.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "editors/hex_document.h"
#include "editors/hex_layout.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "framework/handles.h"

namespace editors {
namespace {

using Bytes = HexDocument::Bytes;

// One clipboard for every hex control of the process, apart from the system clipboard. It
// holds the copied range by reference, so a copy of any size takes no room for its bytes.
struct HexClipboard {
    // Copy sets this to base_ plus the first copied position.
    uint64_t offset = 0;  // where the bytes came from, display base included
    HexDocument::Range range;
};
// Created by RegisterHexWindowClass and deleted by UnregisterHexWindowClass; while it is null,
// Copy, Paste and HXM_CANPASTE refuse.
HexClipboard* g_clipboard = nullptr;

// Toggles blink_ every 400 ms while the control has the focus.
constexpr UINT_PTR kBlinkTimer = 1;
constexpr COLORREF kAddressBack = RGB(247, 247, 247);
constexpr COLORREF kAddressText = RGB(30, 40, 100);
constexpr COLORREF kInsertCaret = RGB(90, 149, 140);

class CHexWnd {
public:
    explicit CHexWnd(HWND hwnd) : hwnd_(hwnd) {}
    CHexWnd(const CHexWnd&) = delete;
    CHexWnd& operator=(const CHexWnd&) = delete;
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

private:
    void OnCreate();
    void Layout();
    // The font at the window's DPI, and the size of a character cell in it.
    void MakeFont();
    void Paint(HDC dc);
    HexHit Hit(int x, int y) const;
    void ScrollTo(int64_t line);
    void ShowCaret();
    void Keyboard(UINT key);
    void Typed(wchar_t ch);
    void MoveLeft();
    void MoveRight();
    bool InsertMode() const { return (::GetKeyState(VK_INSERT) & 1) != 0; }
    uint64_t SelLow() const { return std::min(anchor_, caret_); }
    uint64_t SelHigh() const { return std::max(anchor_, caret_); }
    void Collapse(uint64_t position, uint32_t state) {
        anchor_ = caret_ = position;
        state_ = state;
    }
    void Changed() {
        Layout();
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
    bool AfterStep(bool done);
    void EndDrag();
    LRESULT GetData(HexGetData* d) const;
    bool Copy();
    bool Paste();
    bool Clear();

    HWND hwnd_;
    HexDocument doc_;
    bool hasData_ = false;  // nothing is shown or given out before the first HXM_SETDATA
    // Added to every shown address and returned as displayBase by GetData; the document's own
    // positions start at 0.
    uint64_t base_ = 0;
    int digits_ = 4;
    // Starts at 16 and is replaced only by a BytesPerLine result of at least 2, so it is never 0.
    uint64_t perLine_ = 16;
    // The number of whole rows that fit the client, at least 1.
    uint64_t perPage_ = 1;
    // The first line shown; Layout and ScrollTo keep it at most lines - perPage_.
    uint64_t top_ = 0;
    // 1 is the hexadecimal column and 2 the character column; a click on the address column counts
    // as 1.
    int column_ = 1;
    // A HexHit state: 1 high digit, 2 low digit, 0 the blank after a byte, 3 a character or a
    // range.
    uint32_t state_ = 1;
    // The inclusive ends of the selection, in either order; caret_ may equal the length, which is
    // the empty cell after the data.
    uint64_t anchor_ = 0, caret_ = 0;
    fw::Font font_;
    int charW_ = 8, charH_ = 16;
    bool blink_ = false;
    bool dragging_ = false;  // the left button is down on the control
    bool ranging_ = false;   // and the pointer has left the byte it went down on
};

uint64_t Lines(uint64_t length, uint64_t perLine) { return LineCount(length, perLine); }

// Adds the edge, the vertical scroll bar and the tab stop to the window after it is created;
// SWP_FRAMECHANGED makes the new frame styles take effect.
void CHexWnd::OnCreate() {
    ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    ::SetWindowLongPtrW(hwnd_, GWL_STYLE, ::GetWindowLongPtrW(hwnd_, GWL_STYLE) | WS_VSCROLL | WS_TABSTOP);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    MakeFont();
}

// The cell width is the width of "A" plus the DC's character extra. Both sizes are at least 1, so
// Layout and Hit never divide by 0, and Layout runs last because it depends on them.
void CHexWnd::MakeFont() {
    // 16 pixels high at 96 DPI; the columns, the caret and the hit test follow the cell size.
    font_.reset(::CreateFontW(fw::Scale(16, fw::WindowDpi(hwnd_)), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 204, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New"));
    HDC dc = ::GetDC(hwnd_);
    HGDIOBJ old = ::SelectObject(dc, font_.get());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"A", 1, &size);
    int extra = ::GetTextCharacterExtra(dc);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd_, dc);
    charW_ = std::max<int>(1, size.cx + extra);
    charH_ = std::max<int>(1, size.cy);
    Layout();
}

// Runs after every change of data, size or font. For example, a client 80 cells wide with 4
// address digits gives 18 bytes per line; a client too narrow for 2 bytes keeps perLine_ as it
// was.
void CHexWnd::Layout() {
    uint64_t length = doc_.Length();
    digits_ = AddressDigits(length);
    RECT r;
    ::GetClientRect(hwnd_, &r);
    if (uint64_t per = BytesPerLine(r.right / charW_, digits_)) perLine_ = per;
    perPage_ = std::max<uint64_t>(1, static_cast<uint64_t>(r.bottom / charH_));
    uint64_t lines = Lines(length, perLine_);
    // Clamps top_ so that the last page ends at the last line, also after the data shrinks.
    uint64_t lastTop = lines > perPage_ ? lines - perPage_ : 0;
    if (top_ > lastTop) top_ = lastTop;
    const uint64_t scale = ScrollScale(lines);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // Range, page and position are all divided by the same scale. For 2^32 lines the scale is 4
    // and nMax is 2^30 - 1.
    si.nMax = static_cast<int>((lines ? lines - 1 : 0) / scale);
    si.nPage = static_cast<UINT>(perPage_ / scale);
    si.nPos = static_cast<int>(top_ / scale);
    ::SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
}

// Draws everything into a memory bitmap the size of the client, then copies it to the window with
// one BitBlt.
void CHexWnd::Paint(HDC dc) {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    fw::MemoryDc memory(::CreateCompatibleDC(dc));
    const HDC mem = memory.get();
    fw::Bitmap bitmap(::CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom)));
    HGDIOBJ oldBitmap = ::SelectObject(mem, bitmap.get());
    HGDIOBJ oldFont = ::SelectObject(mem, font_.get());
    auto fill = [&](int left, int right, COLORREF colour) {
        RECT r{left, 0, right, client.bottom};
        ::SetBkColor(mem, colour);
        ::ExtTextOutW(mem, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    };
    int hexLeft = (digits_ + 2) * charW_;
    fill(0, hexLeft, kAddressBack);
    fill(hexLeft, client.right, ::GetSysColor(COLOR_WINDOW));

    // Before the first HXM_SETDATA the length counts as 0, so no line is drawn.
    uint64_t length = hasData_ ? doc_.Length() : 0;
    uint64_t pageStart = top_ * perLine_;
    // Only the visible bytes are read: perPage_ + 1 lines, the last of them partly visible.
    Bytes page = pageStart < length ? doc_.Read(pageStart, std::min(length - pageStart, perPage_ * perLine_ + perLine_))
                                    : Bytes();
    COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    // The selection colour is the system highlight at 70 % of its brightness.
    COLORREF selectBack = RGB(GetRValue(highlight) * 70 / 100, GetGValue(highlight) * 70 / 100,
                              GetBValue(highlight) * 70 / 100);
    // A range is drawn for state 3 or for two different ends; otherwise only the blinking caret
    // cell is drawn.
    bool range = state_ == 3 || anchor_ != caret_;
    uint64_t low = SelLow(), high = SelHigh();
    // One row more than the full rows, for the partly visible row at the bottom.
    for (uint64_t row = 0; row <= perPage_; ++row) {
        uint64_t line = top_ + row;
        // The lines of the data, and the empty line where a caret after the data stands.
        if (line * perLine_ > length || (line * perLine_ == length && (caret_ < length || !hasData_))) break;
        uint64_t first = line * perLine_ - pageStart;
        // The number of this line's bytes in the page that was read; 0 for the empty line after
        // the data.
        size_t count = first < page.size() ? static_cast<size_t>(std::min<uint64_t>(perLine_, page.size() - first)) : 0;
        std::wstring text = FormatLine(base_ + line * perLine_, digits_, page.data() + std::min<uint64_t>(first, page.size()),
                                       count, perLine_);
        int y = static_cast<int>(row) * charH_;
        ::SetBkMode(mem, TRANSPARENT);
        ::SetTextColor(mem, kAddressText);
        ::TextOutW(mem, 0, y, text.c_str(), digits_);
        ::SetTextColor(mem, ::GetSysColor(COLOR_WINDOWTEXT));
        ::TextOutW(mem, hexLeft, y, text.c_str() + digits_ + 2, static_cast<int>(text.size()) - digits_ - 2);
        // Selected bytes, or the caret's byte in its blink phase, over both data columns.
        for (uint64_t i = 0; i < perLine_; ++i) {
            uint64_t at = line * perLine_ + i;
            // The position equal to the length is let through for a caret after the data, but it
            // is never selected.
            if (at > length) break;
            bool selected = range && at >= low && at <= high && at < length;
            bool caretCell = !range && blink_ && at == caret_ && ::GetFocus() == hwnd_;
            if (!selected && !caretCell) continue;
            COLORREF back = caretCell && InsertMode() ? kInsertCaret : selectBack;
            ::SetBkMode(mem, OPAQUE);
            ::SetBkColor(mem, back);
            ::SetTextColor(mem, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            size_t hexAt = static_cast<size_t>(digits_ + 2 + 3 * i);
            // Three cells carry the blank after a selected byte on to the next byte, so a range
            // reads as one band; the range's last byte and the caret cover only the two digits.
            int cells = selected && at < high ? 3 : 2;
            ::TextOutW(mem, static_cast<int>(hexAt) * charW_, y, text.c_str() + hexAt, cells);
            // The byte's character cell: all the hex cells, one blank, then i.
            size_t charAt = static_cast<size_t>(digits_ + 2 + 3 * perLine_ + 1 + i);
            ::TextOutW(mem, static_cast<int>(charAt) * charW_, y, text.c_str() + charAt, 1);
        }
    }
    ::BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, oldFont);
    ::SelectObject(mem, oldBitmap);
}

// Negative coordinates, as from a captured mouse left of or above the client, count as cell 0.
HexHit CHexWnd::Hit(int x, int y) const {
    return HitTest(std::max(0, x) / charW_, std::max(0, y) / charH_, digits_, perLine_, top_,
                   hasData_ ? doc_.Length() : 0);
}

// Callers may pass any line, and it is clamped between the first and the last top line. Changed
// then reruns Layout and repaints.
void CHexWnd::ScrollTo(int64_t line) {
    uint64_t lines = Lines(doc_.Length(), perLine_);
    int64_t lastTop = lines > perPage_ ? static_cast<int64_t>(lines - perPage_) : 0;
    top_ = static_cast<uint64_t>(std::clamp<int64_t>(line, 0, lastTop));
    Changed();
}

void CHexWnd::ShowCaret() {
    uint64_t line = caret_ / perLine_;
    if (line < top_) ScrollTo(static_cast<int64_t>(line));
    else if (line >= top_ + perPage_) ScrollTo(static_cast<int64_t>(line - perPage_ + 1));
    else ::InvalidateRect(hwnd_, nullptr, FALSE);
}

// In the hex column, Left goes from a byte's low digit to its high digit, otherwise to the
// previous byte's low digit (or its character). At position 0 it stays on the first cell. It
// always collapses the selection.
void CHexWnd::MoveLeft() {
    if (column_ == 1 && state_ == 2) state_ = 1;
    else if (caret_ > 0) Collapse(caret_ - 1, column_ == 1 ? 2 : 3), void();
    else state_ = column_ == 1 ? 1 : 3;
    anchor_ = caret_;
}

// Right goes from the high digit to the low digit, otherwise to the next byte's high digit or
// character. It can reach the length, the cell after the data, and stops there.
void CHexWnd::MoveRight() {
    if (column_ == 1 && state_ == 1 && caret_ < doc_.Length()) state_ = 2;
    else if (caret_ < doc_.Length()) Collapse(caret_ + 1, column_ == 1 ? 1 : 3);
    anchor_ = caret_;
}

void CHexWnd::Keyboard(UINT key) {
    uint64_t length = hasData_ ? doc_.Length() : 0;
    // Nothing moves while Ctrl is held, or before there are bytes to move over.
    if ((::GetKeyState(VK_CONTROL) & 0x8000) || length == 0) return;
    bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Keeps anchor_ and moves caret_, clamped to the last byte, which makes a range.
    auto extend = [&](uint64_t to) {
        caret_ = std::min(to, length - 1);
        state_ = 3;
        ShowCaret();
    };
    switch (key) {
    case VK_LEFT:
        if (shift) extend(caret_ > 0 ? caret_ - 1 : 0);
        else MoveLeft(), ShowCaret();
        break;
    case VK_RIGHT:
        if (shift) extend(caret_ + 1);
        else MoveRight(), ShowCaret();
        break;
    case VK_UP:
        // Up and Down move only when a whole line is there to move to, so Down never lands after
        // the data.
        if (caret_ < perLine_) break;
        if (shift) extend(caret_ - perLine_);
        else Collapse(caret_ - perLine_, state_), ShowCaret();
        break;
    case VK_DOWN:
        if (caret_ + perLine_ >= length) break;
        if (shift) extend(caret_ + perLine_);
        else Collapse(caret_ + perLine_, state_), ShowCaret();
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        // Page keys scroll by a page. The caret moves with them only when Shift extends the range,
        // by a page of bytes clamped to the data.
        int64_t step = key == VK_PRIOR ? -static_cast<int64_t>(perPage_) : static_cast<int64_t>(perPage_);
        if (shift) {
            int64_t to = static_cast<int64_t>(caret_) + step * static_cast<int64_t>(perLine_);
            caret_ = static_cast<uint64_t>(std::clamp<int64_t>(to, 0, static_cast<int64_t>(length - 1)));
            state_ = 3;
        }
        ScrollTo(static_cast<int64_t>(top_) + step);
        break;
    }
    case VK_HOME:
        if (shift) extend(0);
        else ScrollTo(0);
        break;
    // Without Shift, Home and End only scroll; End passes the line count, and ScrollTo clamps it
    // to the last page.
    case VK_END:
        if (shift) extend(length - 1);
        else ScrollTo(static_cast<int64_t>(Lines(length, perLine_)));
        break;
    case VK_BACK:
        // Backspace writes 00 over the caret's byte and moves left. It removes nothing, and it
        // does nothing with a range or after the data.
        if (anchor_ != caret_ || caret_ >= length) break;
        doc_.Overwrite(caret_, Bytes(1, 0));
        MoveLeft();
        Changed();
        break;
    case VK_DELETE: {
        if (caret_ >= length) break;
        // Zeros over the range or the caret's byte, without room for them: a range of any size.
        uint64_t low = SelLow(), high = std::min(SelHigh(), length - 1);
        doc_.Zero(low, high - low + 1);
        // Then on as with Right: after a range, to the byte that follows it; from a single
        // byte's high digit to its low digit, and from there to the next byte.
        if (low != high || state_ == 3 || state_ == 0) Collapse(high, column_ == 1 ? 2 : 3);
        MoveRight();
        Changed();
        ShowCaret();
        break;
    }
    default:
        break;
    }
}

void CHexWnd::Typed(wchar_t ch) {
    uint64_t length = hasData_ ? doc_.Length() : 0;
    // Control characters (Esc, Tab, Enter, Backspace) are keys, never data.
    if (!hasData_ || anchor_ != caret_ || (::GetKeyState(VK_CONTROL) & 0x8000) || ch < 0x20) return;
    bool insert = InsertMode();
    uint8_t value = 0;
    // In the character column the byte is the low 8 bits of the typed character.
    if (column_ == 2) {
        value = static_cast<uint8_t>(ch & 0xff);
    } else {
        int digit;
        if (ch >= L'0' && ch <= L'9') digit = ch - L'0';
        else if (ch >= L'a' && ch <= L'f') digit = ch - L'a' + 10;
        else return;  // upper-case digits are not taken
        // A click on the blank after a byte, or a byte taken whole, types its high digit.
        if (state_ != 1 && state_ != 2) state_ = 1;
        // After the data, the digits are laid over 00.
        uint8_t shown = caret_ < length ? doc_.Read(caret_, 1)[0] : 0;
        if (insert && state_ == 1) shown = 0;  // a new byte: its low digit starts at 0
        // For example, over 3C, typing 7 at the high digit gives 7C and at the low digit gives 37;
        // in insert mode the high digit makes a new byte 70.
        value = state_ == 1 ? static_cast<uint8_t>(digit * 16 + (shown & 15))
                            : static_cast<uint8_t>((shown & 0xf0) | digit);
        // In insert mode the high digit starts a new byte; the low digit then completes it.
        if (state_ == 2) insert = false;
    }
    if (insert) doc_.Insert(caret_, Bytes(1, value));
    else doc_.Overwrite(caret_, Bytes(1, value));  // at the very end this appends
    // With Shift in the character column, the caret moves on one byte, clamped to the length, and
    // state_ is left as it was.
    if ((::GetKeyState(VK_SHIFT) & 0x8000) && column_ == 2) anchor_ = caret_ = std::min(caret_ + 1, doc_.Length());
    else MoveRight();
    Changed();
    ShowCaret();
}

// A drag that made a range leaves anchor_ at its low end and caret_ at its high end; a click
// without a range keeps its caret.
void CHexWnd::EndDrag() {
    // On button up this runs twice: directly, and then from the WM_CAPTURECHANGED that
    // ReleaseCapture sends, which finds dragging_ false.
    if (!dragging_) return;
    dragging_ = false;
    if (ranging_) {
        uint64_t low = SelLow(), high = SelHigh();
        anchor_ = low;
        caret_ = high;
    }
    ranging_ = false;
}

// Selects the bytes the undo or redo put back, clamped to the data: a single byte puts the caret
// on its high digit, and more bytes make a range. Layout runs before ScrollTo so that the clamp
// uses the new length, and the first byte is then shown two lines below the top. The result
// answers HXM_UNDO and HXM_REDO.
bool CHexWnd::AfterStep(bool done) {
    if (!done) return false;
    uint64_t position, count;
    doc_.LastStep(position, count);
    uint64_t length = doc_.Length();
    if (length == 0) {
        Collapse(0, 1);
    } else {
        anchor_ = std::min(position, length - 1);
        caret_ = std::min(position + count - 1, length - 1);
        state_ = anchor_ == caret_ ? 1 : 3;
    }
    Layout();
    uint64_t line = anchor_ / perLine_;
    ScrollTo(line >= 2 ? static_cast<int64_t>(line - 2) : 0);
    return true;
}

// The caller passes its buffer's size in length. With too small a size, or none, the needed length
// comes back with ERROR_MORE_DATA, so a caller asks with 0, sizes a buffer and asks again.
// displayBase is filled in on every path past the pointer check.
LRESULT CHexWnd::GetData(HexGetData* d) const {
    if (!d || ::IsBadWritePtr(d, sizeof *d)) return ERROR_INVALID_PARAMETER;
    uint64_t length = hasData_ ? doc_.Length() : 0;
    d->displayBase = base_;
    if (length == 0) {
        d->length = 0;
        return ERROR_NO_DATA;
    }
    if (d->length < length) {
        d->length = length;
        return ERROR_MORE_DATA;
    }
    // A length beyond SIZE_MAX cannot be addressed in this process and is refused.
    if (length > SIZE_MAX || !d->buffer || ::IsBadWritePtr(d->buffer, static_cast<UINT_PTR>(length)))
        return ERROR_INVALID_PARAMETER;
    d->length = doc_.ReadInto(0, length, d->buffer);
    return ERROR_SUCCESS;
}

// Copies the selection clamped to the data, or the caret's single byte; a caret after the data
// copies nothing. The clipboard shares the document's pieces instead of copying bytes, and it
// replaces the previous content.
bool CHexWnd::Copy() {
    if (!g_clipboard || !hasData_ || doc_.Length() == 0) return false;
    uint64_t low = SelLow(), high = std::min(SelHigh(), doc_.Length() - 1);
    if (low > high) return false;
    HexDocument::Range range = doc_.Copy(low, high - low + 1);
    g_clipboard->offset = base_ + low;
    g_clipboard->range = std::move(range);
    return true;
}

bool CHexWnd::Paste() {
    if (!g_clipboard || !hasData_ || g_clipboard->range.Length() == 0) return false;
    const HexDocument::Range& range = g_clipboard->range;
    uint64_t low = SelLow();
    uint64_t length = doc_.Length();
    // A range, or a byte taken whole, inside the data is replaced; otherwise the bytes go in at
    // the caret, which may be after the data. For example, replacing 4..7 with 2 bytes leaves 4..5
    // selected.
    if ((SelHigh() > low || state_ == 3) && low < length) {
        doc_.Replace(low, std::min(SelHigh(), length - 1) - low + 1, range);
    } else {
        doc_.Insert(low, range);
    }
    anchor_ = low;
    caret_ = low + range.Length() - 1;
    state_ = 3;
    Changed();
    return true;
}

bool CHexWnd::Clear() {
    uint64_t length = hasData_ ? doc_.Length() : 0;
    uint64_t low = SelLow();
    // A caret after the data deletes nothing.
    if (low >= length) return false;
    doc_.Delete(low, std::min(SelHigh(), length - 1) - low + 1);
    Collapse(std::min(low, doc_.Length()), 1);
    Changed();
    return true;
}

LRESULT CHexWnd::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_SIZE:
        Changed();
        return 0;
    case WM_DPICHANGED_AFTERPARENT:
        MakeFont();
        Changed();
        return 0;
    case WM_ERASEBKGND:
        // Paint covers the whole client, so the background is never erased on its own.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd_, &ps);
        Paint(dc);
        ::EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_GETDLGCODE:
        // Asks the dialog to pass arrow keys and characters to the control instead of using them
        // itself.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        ::SetTimer(hwnd_, kBlinkTimer, 400, nullptr);
        return 0;
    case WM_KILLFOCUS:
        ::KillTimer(hwnd_, kBlinkTimer);
        blink_ = false;
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_TIMER:
        if (wp == kBlinkTimer) {
            blink_ = !blink_;
            ::InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN:
        Keyboard(static_cast<UINT>(wp));
        return 0;
    case WM_CHAR:
        Typed(static_cast<wchar_t>(wp));
        return 0;
    case WM_LBUTTONDOWN: {
        ::SetFocus(hwnd_);
        HexHit hit = Hit(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        // A click on the address column puts the caret on the high digit of the line's first byte.
        column_ = hit.column == 0 ? 1 : hit.column;
        state_ = hit.column == 0 ? 1 : hit.state;
        anchor_ = caret_ = hit.position;
        dragging_ = true;
        ranging_ = false;
        ::SetCapture(hwnd_);
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (dragging_ && (wp & MK_LBUTTON) && doc_.Length() > 0) {
            int y = static_cast<short>(HIWORD(lp));
            RECT r;
            ::GetClientRect(hwnd_, &r);
            // Within 10 pixels of the top or bottom edge, the view scrolls one line per mouse
            // move.
            if (y < 10) ScrollTo(static_cast<int64_t>(top_) - 1);
            else if (y > r.bottom - 10) ScrollTo(static_cast<int64_t>(top_) + 1);
            // Points after the data select up to the last byte.
            uint64_t position = std::min(Hit(static_cast<short>(LOWORD(lp)), y).position, doc_.Length() - 1);
            // A hand that trembles within the clicked byte starts no range: the click stands,
            // and typing goes on at it.
            if (!ranging_ && position == std::min(anchor_, doc_.Length() - 1)) return 0;
            ranging_ = true;
            anchor_ = std::min(anchor_, doc_.Length() - 1);
            caret_ = position;
            state_ = 3;
            ::InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) {
            EndDrag();
            ::ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        EndDrag();  // another window took the mouse: the drag is over as if the button came up
        return 0;
    case WM_MOUSEWHEEL:
        // Three lines per message, whatever the size of the wheel delta.
        ScrollTo(static_cast<int64_t>(top_) + (GET_WHEEL_DELTA_WPARAM(wp) > 0 ? -3 : 3));
        return 0;
    case WM_VSCROLL: {
        int64_t top = static_cast<int64_t>(top_);
        switch (LOWORD(wp)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        // A page step keeps one line of the previous page in view.
        case SB_PAGEUP: top -= static_cast<int64_t>(perPage_ > 1 ? perPage_ - 1 : 1); break;
        case SB_PAGEDOWN: top += static_cast<int64_t>(perPage_ > 1 ? perPage_ - 1 : 1); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = static_cast<int64_t>(Lines(doc_.Length(), perLine_)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            ::GetScrollInfo(hwnd_, SB_VERT, &si);
            // The scale the layout gave the bar.
            top = static_cast<int64_t>(static_cast<uint64_t>(si.nTrackPos) * ScrollScale(Lines(doc_.Length(), perLine_)));
            break;
        }
        default: break;
        }
        ScrollTo(top);
        return 0;
    }
    case HXM_SETDATA: {
        auto* d = reinterpret_cast<const HexSetData*>(lp);
        if (!d) return ERROR_INVALID_PARAMETER;
        Bytes bytes;
        if (d->bytes && d->length) bytes.assign(d->bytes, d->bytes + d->length);
        doc_.SetData(std::move(bytes));  // no data: an empty document, typed or pasted into at 0
        hasData_ = true;
        base_ = d->displayBase;
        // The view, the column and the caret start over at the first byte's high digit.
        top_ = 0;
        column_ = 1;
        Collapse(0, 1);
        Changed();
        return 0;
    }
    case HXM_GETDATA:
        return GetData(reinterpret_cast<HexGetData*>(lp));
    case HXM_GETSEL: {
        auto* s = reinterpret_cast<HexSelection*>(lp);
        if (!s) return ERROR_INVALID_PARAMETER;
        s->caretState = state_;
        // afterData is 1 when the caret stands at or past the end.
        s->afterData = caret_ >= doc_.Length() ? 1 : 0;
        s->anchor = anchor_;
        s->caretEnd = caret_;
        return 0;
    }
    case HXM_CANUNDO: return doc_.CanUndo();
    case HXM_UNDO: return AfterStep(doc_.Undo());
    case HXM_CANREDO: return doc_.CanRedo();
    case HXM_REDO: return AfterStep(doc_.Redo());
    case HXM_COPY: return Copy();
    case HXM_PASTE: return Paste();
    // Answers from the shared clipboard alone.
    case HXM_CANPASTE: return g_clipboard && g_clipboard->range.Length() > 0;
    case HXM_CLEAR: return Clear();
    default:
        return ::DefWindowProcW(hwnd_, msg, wp, lp);
    }
}

LRESULT CALLBACK HexProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The CHexWnd is made on the first message the window gets, before WM_CREATE, and lives until
    // WM_NCDESTROY, the window's last message.
    auto* control = reinterpret_cast<CHexWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!control) {
        control = new CHexWnd(hwnd);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    }
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete control;
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
    // No exception leaves a window procedure: an edit that finds no memory changes nothing
    // (the document takes its room before it changes) and is refused with a beep.
    try {
        return control->Handle(msg, wp, lp);
    } catch (const std::exception&) {
        ::MessageBeep(MB_ICONHAND);
        return 0;
    }
}

}  // namespace

bool RegisterHexWindowClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_GLOBALCLASS lets any module of the process create the control by its class name.
    wc.style = CS_GLOBALCLASS | CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HexProc;
    wc.hInstance = fw::ProgramInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kHexWindowClass;
    // A class that is already registered counts as success, and the clipboard is made only once.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    if (!g_clipboard) g_clipboard = new HexClipboard;
    return true;
}

void UnregisterHexWindowClass() {
    ::UnregisterClassW(kHexWindowClass, fw::ProgramInstance());
    // After this, Copy, Paste and HXM_CANPASTE refuse in any control still open.
    delete g_clipboard;
    g_clipboard = nullptr;
}

}  // namespace editors
