/*
 * Thin wrappers over the common controls and the rich edit box. Each one sends the control's
 * messages to the wrapped handle and converts between std::wstring and the Win32 structures. Text
 * getters size a buffer from the control's length query and trim it to what was actually copied.
 * MakeIconList fills an image list in which any icon that cannot be loaded or added is replaced by
 * a transparent placeholder, so image indexes stay aligned with the id array.
 */
#include "framework/controls.h"

#include "framework/dpi.h"
#include "framework/handles.h"

#include <richedit.h>

#include <cstring>
#include <cwchar>

namespace fw {

HIMAGELIST MakeIconList(HINSTANCE module, const UINT* ids, size_t count, int size) {
    // The list is made with room for count images and no growth step.
    ImageList images(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, static_cast<int>(count), 0));
    if (!images) return nullptr;
    // The placeholder: no colour, and a mask that lets everything behind it through.
    std::vector<BYTE> colour(static_cast<size_t>(size) * size * 4, 0);
    std::vector<BYTE> mask(static_cast<size_t>((size + 15) / 16) * 2 * size, 0xFF);
    for (size_t i = 0; i < count; ++i) {
        Icon icon(LoadIconAt(module, ids[i], size));
        // The placeholder is used whether loading or adding the icon failed, so image i always
        // belongs to ids[i].
        if (icon && ::ImageList_AddIcon(images.get(), icon.get()) >= 0) continue;
        Bitmap blank(::CreateBitmap(size, size, 1, 32, colour.data()));
        Bitmap blankMask(::CreateBitmap(size, size, 1, 1, mask.data()));
        // If even the placeholder cannot be added, no list is returned.
        if (::ImageList_Add(images.get(), blank.get(), blankMask.get()) < 0) return nullptr;
    }
    return images.release();
}

std::wstring Control::Text() const {
    int length = ::GetWindowTextLengthW(hwnd_);
    // A negative length counts as zero; the extra unit is for the terminator.
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool ToolTip::AddTool(HWND owner, HWND tool, const std::wstring& text) const {
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    // TTF_IDISHWND makes uId the tool's window handle, and TTF_SUBCLASS lets the tooltip watch
    // that window's mouse messages itself.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = owner;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    std::wstring copy = text;  // the control copies the text; the field is not const
    info.lpszText = copy.data();
    return Send(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

std::vector<int> ListView::SelectedItems() const {
    std::vector<int> items;
    // Starting at -1 begins the search at the first item; NextItem gives -1 after the last match.
    for (int i = -1; (i = NextItem(i, LVNI_SELECTED)) >= 0;) items.push_back(i);
    return items;
}

int ListView::ItemImage(int item) const {
    LVITEMW row{};
    row.mask = LVIF_IMAGE;
    row.iItem = item;
    // iImage stays -1 when the get fails.
    row.iImage = -1;
    return ListView_GetItem(hwnd_, &row) ? row.iImage : -1;
}

int ListView::InsertColumn(int index, const std::wstring& header, int width, int format) const {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = format;
    column.cx = width;
    // The cast only satisfies the non-const field; the insert reads the text.
    column.pszText = const_cast<wchar_t*>(header.c_str());
    return ListView_InsertColumn(hwnd_, index, &column);
}

HTREEITEM TreeView::InsertItem(HTREEITEM parent, const std::wstring& text, LPARAM data) const {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    insert.item.lParam = data;
    return InsertItem(insert);
}

std::wstring TreeView::ItemText(HTREEITEM item, int capacity) const {
    // capacity counts the terminator; wcslen trims to the NUL the control wrote.
    std::wstring text(static_cast<size_t>(capacity), L'\0');
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text.data();
    tv.cchTextMax = capacity;
    GetItem(tv);
    text.resize(std::wcslen(text.c_str()));
    return text;
}

void TreeView::SetItemText(HTREEITEM item, const std::wstring& text) const {
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = const_cast<wchar_t*>(text.c_str());
    SetItem(tv);
}

int TreeView::ItemImage(HTREEITEM item) const {
    TVITEMW tv{};
    tv.mask = TVIF_IMAGE | TVIF_HANDLE;
    tv.hItem = item;
    return TreeView_GetItem(hwnd_, &tv) ? tv.iImage : -1;
}

LPARAM TreeView::ItemData(HTREEITEM item) const {
    TVITEMW tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    GetItem(tv);
    return tv.lParam;
}

HTREEITEM TreeView::HitTest(POINT client) const {
    UINT flags = 0;
    return HitTest(client, flags);
}

HTREEITEM TreeView::HitTest(POINT client, UINT& flags) const {
    TVHITTESTINFO hit{};
    hit.pt = client;
    HTREEITEM item = TreeView_HitTest(hwnd_, &hit);
    flags = hit.flags;
    return item;
}

bool TreeView::ItemRect(HTREEITEM item, bool textOnly, RECT& rect) const {
    // The item goes in where the rectangle comes out.
    std::memcpy(&rect, &item, sizeof(item));
    // textOnly asks for the rectangle of the item's text alone rather than its whole row.
    return Send(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&rect)) != FALSE;
}

void TabControl::InsertItem(int index, const std::wstring& text, int image) const {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.iImage = image;
    TabCtrl_InsertItem(hwnd_, index, &item);
}

int TabControl::ItemImage(int index) const {
    TCITEMW item{};
    item.mask = TCIF_IMAGE;
    item.iImage = -1;
    return TabCtrl_GetItem(hwnd_, index, &item) ? item.iImage : -1;
}

void Toolbar::SetButtonWidth(int command, int cx) const {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_SIZE;
    // The width is cut to 16 bits to fit the field.
    info.cx = static_cast<WORD>(cx);
    Send(TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
}

SIZE Toolbar::MaxSize() const {
    SIZE size{};
    Send(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    return size;
}

RECT Toolbar::ItemRect(int index) const {
    RECT rect{};
    Send(TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

bool ComboBox::ItemText(int index, std::wstring& text) const {
    LRESULT length = Send(CB_GETLBTEXTLEN, index);
    // CB_ERR (-1) for an index out of range gives false.
    if (length < 0) return false;
    text.assign(static_cast<size_t>(length) + 1, L'\0');
    LRESULT got = Send(CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    // CB_GETLBTEXT returns the length without the terminator, or CB_ERR, which becomes an empty
    // text.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return true;
}

void RichEditBox::SetTextMode(UINT mode) const { Send(EM_SETTEXTMODE, mode); }

void RichEditBox::SetCharacterLimit(LONG chars) const { Send(EM_EXLIMITTEXT, 0, chars); }

void RichEditBox::SetEventMask(DWORD mask) const { Send(EM_SETEVENTMASK, 0, mask); }

std::wstring RichEditBox::Text() const {
    // A precise count in characters with CR LF counted as two, for code page 1200 (UTF-16).
    GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
    LRESULT n = Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    if (n < 0) return L"";
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    // The buffer size is given in bytes including the terminator; the returned count is in
    // characters copied.
    GETTEXTEX get{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_USECRLF, 1200, nullptr, nullptr};
    text.resize(static_cast<size_t>(Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

bool RichEditBox::HasSelection() const {
    CHARRANGE selection{};
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // An empty selection has cpMin equal to cpMax.
    return selection.cpMax > selection.cpMin;
}

bool RichEditBox::CanRedo() const { return Send(EM_CANREDO) != 0; }

void RichEditBox::Redo() const { Send(EM_REDO); }

void RichEditBox::SetAllCharFormat(const CHARFORMAT2W& format) const {
    // SCF_DEFAULT covers text typed later and SCF_ALL the text already present.
    Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

void RichEditBox::Append(const std::wstring& text) const {
    // The range {-1, -1} puts the caret at the end, so the replacement inserts there; FALSE keeps
    // it out of the undo stack, and the box then scrolls to the bottom.
    CHARRANGE end{-1, -1};
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    Send(WM_VSCROLL, SB_BOTTOM, 0);
}

}  // namespace fw
