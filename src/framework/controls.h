// Thin wrappers over the controls the windows use: list view, tree view, tab control, toolbar,
// rebar, status bar, combo box, text boxes, buttons, date pickers, tips. Each holds a control's
// window without owning it (a parent window destroys its children) and names the messages the
// windows send, so a window file reads as what it does rather than as message plumbing. A
// wrapper costs no more than the HWND it holds: make one wherever a control is at hand.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <string>
#include <vector>

namespace fw {

// An image list of `size` by `size` pictures, one for each icon number of `module` in order. An
// icon that cannot be loaded leaves a transparent picture in its place, so that the pictures
// after it keep their numbers. Null when the list cannot be made whole; the caller destroys it.
HIMAGELIST MakeIconList(HINSTANCE module, const UINT* ids, size_t count, int size);

class Control {
public:
    explicit Control(HWND h = nullptr) : hwnd_(h) {}
    HWND Hwnd() const { return hwnd_; }
    explicit operator bool() const { return hwnd_ != nullptr; }

    void SetFont(HFONT font, bool redraw) const { Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
    // Off while many items go in, then on again: the control draws once.
    void SetRedraw(bool on) const { Send(WM_SETREDRAW, on, 0); }
    bool Enabled() const { return ::IsWindowEnabled(hwnd_) != FALSE; }
    void Enable(bool on) const { ::EnableWindow(hwnd_, on); }
    std::wstring Text() const;
    void SetText(const std::wstring& text) const { ::SetWindowTextW(hwnd_, text.c_str()); }

protected:
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageW(hwnd_, msg, wp, lp); }
    HWND hwnd_;
};

class ToolTip : public Control {
public:
    using Control::Control;
    // `which` is TTDT_INITIAL, TTDT_RESHOW or TTDT_AUTOPOP.
    void SetDelayTime(DWORD which, int ms) const { Send(TTM_SETDELAYTIME, which, ms); }
    void SetMargin(const RECT& margin) const { Send(TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margin)); }
    void SetMaxTipWidth(int width) const { Send(TTM_SETMAXTIPWIDTH, 0, width); }
    // A tip for the child control `tool` of `owner`; the control's mouse messages reach the tip
    // by themselves. False when the tip control refused it.
    bool AddTool(HWND owner, HWND tool, const std::wstring& text) const;
};

class ListView : public Control {
public:
    using Control::Control;
    int Count() const { return ListView_GetItemCount(hwnd_); }
    // A list of LVS_OWNERDATA keeps no rows, only their number; it asks for texts as it draws.
    void SetItemCount(size_t count, DWORD flags = 0) const { ListView_SetItemCountEx(hwnd_, count, flags); }
    int NextItem(int after, UINT flags) const { return ListView_GetNextItem(hwnd_, after, flags); }
    // The first selected row, or -1; all of them in order.
    int FirstSelected() const { return NextItem(-1, LVNI_SELECTED); }
    std::vector<int> SelectedItems() const;
    void SetItemState(int item, UINT state, UINT mask) const { ListView_SetItemState(hwnd_, item, state, mask); }
    void EnsureVisible(int item, bool partlyIsEnough) const { ListView_EnsureVisible(hwnd_, item, partlyIsEnough); }
    // The picture a row shows, or -1.
    int ItemImage(int item) const;
    // The label editor that came up, or null.
    HWND EditLabel(int item) const { return ListView_EditLabel(hwnd_, item); }
    HWND EditControl() const { return ListView_GetEditControl(hwnd_); }

    int InsertColumn(int index, const std::wstring& header, int width, int format = LVCFMT_LEFT) const;
    bool DeleteColumn(int index) const { return ListView_DeleteColumn(hwnd_, index) != FALSE; }
    void SetColumnWidth(int index, int width) const { ListView_SetColumnWidth(hwnd_, index, width); }
    HWND Header() const { return ListView_GetHeader(hwnd_); }

    // Every extended style at once: those not given are switched off.
    void SetExtendedStyle(DWORD style) const { ListView_SetExtendedListViewStyleEx(hwnd_, ~0u, style); }
    void SetView(DWORD view) const { ListView_SetView(hwnd_, view); }
    // `which` is LVSIL_SMALL or LVSIL_NORMAL.
    void SetImageList(HIMAGELIST images, int which) const { ListView_SetImageList(hwnd_, images, which); }
    HIMAGELIST ImageList(int which) const { return ListView_GetImageList(hwnd_, which); }
    void SetBackColor(COLORREF color) const { ListView_SetBkColor(hwnd_, color); }
    void SetTextBackColor(COLORREF color) const { ListView_SetTextBkColor(hwnd_, color); }
    void SetHoverTime(DWORD ms) const { ListView_SetHoverTime(hwnd_, ms); }
    ToolTip ToolTips() const { return ToolTip(ListView_GetToolTips(hwnd_)); }
};

class TreeView : public Control {
public:
    using Control::Control;
    HTREEITEM InsertItem(const TVINSERTSTRUCTW& insert) const { return TreeView_InsertItem(hwnd_, &insert); }
    // An item with a text and item data, after the parent's last child.
    HTREEITEM InsertItem(HTREEITEM parent, const std::wstring& text, LPARAM data) const;
    void DeleteItem(HTREEITEM item) const { TreeView_DeleteItem(hwnd_, item); }
    void DeleteAllItems() const { TreeView_DeleteAllItems(hwnd_); }
    void GetItem(TVITEMW& item) const { TreeView_GetItem(hwnd_, &item); }
    void SetItem(const TVITEMW& item) const { TreeView_SetItem(hwnd_, &item); }
    // At most capacity - 1 characters.
    std::wstring ItemText(HTREEITEM item, int capacity) const;
    void SetItemText(HTREEITEM item, const std::wstring& text) const;
    LPARAM ItemData(HTREEITEM item) const;
    // True when the item has every bit of `state` (TVIS_EXPANDED, TVIS_EXPANDEDONCE, ...).
    bool HasState(HTREEITEM item, UINT state) const { return (TreeView_GetItemState(hwnd_, item, state) & state) == state; }
    void SetItemState(HTREEITEM item, UINT state, UINT mask) const { TreeView_SetItemState(hwnd_, item, state, mask); }

    HTREEITEM Root() const { return TreeView_GetRoot(hwnd_); }
    HTREEITEM Parent(HTREEITEM item) const { return TreeView_GetParent(hwnd_, item); }
    HTREEITEM Child(HTREEITEM item) const { return TreeView_GetChild(hwnd_, item); }
    HTREEITEM Next(HTREEITEM item) const { return TreeView_GetNextSibling(hwnd_, item); }
    // The topmost item in view, and the item shown below one (null at the end).
    HTREEITEM FirstVisible() const { return TreeView_GetFirstVisible(hwnd_); }
    HTREEITEM NextVisible(HTREEITEM item) const { return TreeView_GetNextVisible(hwnd_, item); }
    // The selected item (the caret).
    HTREEITEM Selection() const { return TreeView_GetSelection(hwnd_); }
    void Select(HTREEITEM item) const { TreeView_SelectItem(hwnd_, item); }
    // Marks the item a drag would drop on; null takes the mark away.
    void SelectDropTarget(HTREEITEM item) const { TreeView_SelectDropTarget(hwnd_, item); }
    // `action` is TVE_EXPAND, TVE_COLLAPSE, possibly with TVE_COLLAPSERESET.
    void Expand(HTREEITEM item, UINT action) const { TreeView_Expand(hwnd_, item, action); }
    void EnsureVisible(HTREEITEM item) const { TreeView_EnsureVisible(hwnd_, item); }
    // The label editor that came up, or null.
    HWND EditLabel(HTREEITEM item) const { return TreeView_EditLabel(hwnd_, item); }
    HWND EditControl() const { return TreeView_GetEditControl(hwnd_); }
    // Ends a running label edit, taking the text or (cancel) dropping it.
    void EndEditLabel(bool cancel) const { TreeView_EndEditLabelNow(hwnd_, cancel); }
    // The item at a point of the tree's client area, or null.
    HTREEITEM HitTest(POINT client) const;
    // The same, with where on the item the point lies (TVHT_ONITEMSTATEICON, ...).
    HTREEITEM HitTest(POINT client, UINT& flags) const;
    bool ItemRect(HTREEITEM item, bool textOnly, RECT& rect) const;
    // An image list the caller destroys.
    HIMAGELIST CreateDragImage(HTREEITEM item) const { return TreeView_CreateDragImage(hwnd_, item); }

    void SetImageList(HIMAGELIST images) const { TreeView_SetImageList(hwnd_, images, TVSIL_NORMAL); }
    // Gives the items check boxes; the control wants the style set after it was created.
    void UseCheckBoxes() const {
        ::SetWindowLongPtrW(hwnd_, GWL_STYLE, ::GetWindowLongPtrW(hwnd_, GWL_STYLE) | TVS_CHECKBOXES);
    }
    // The check box of a tree with TVS_CHECKBOXES.
    bool Checked(HTREEITEM item) const { return TreeView_GetCheckState(hwnd_, item) == 1; }
    void SetChecked(HTREEITEM item, bool checked) const { TreeView_SetCheckState(hwnd_, item, checked); }
    // The item's normal picture.
    int ItemImage(HTREEITEM item) const;
    // CLR_NONE: the system's colour.
    void SetBackColor(COLORREF color) const { TreeView_SetBkColor(hwnd_, color); }
};

class TabControl : public Control {
public:
    using Control::Control;
    int Count() const { return TabCtrl_GetItemCount(hwnd_); }
    void InsertItem(int index, const std::wstring& text, int image) const;
    int Selected() const { return TabCtrl_GetCurSel(hwnd_); }
    void Select(int index) const { TabCtrl_SetCurSel(hwnd_, index); }
    // The display area of a window rectangle (larger = false), or the reverse.
    void AdjustRect(bool larger, RECT& rect) const { TabCtrl_AdjustRect(hwnd_, larger, &rect); }
    void SetImageList(HIMAGELIST images) const { TabCtrl_SetImageList(hwnd_, images); }
    HIMAGELIST ImageList() const { return TabCtrl_GetImageList(hwnd_); }
    // The picture of a tab, or -1.
    int ItemImage(int index) const;
};

class Toolbar : public Control {
public:
    using Control::Control;
    // Tells the toolbar which TBBUTTON it is given; first, before any button.
    void SetButtonStructSize() const { Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0); }
    void SetImageList(HIMAGELIST images) const { Send(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)); }
    void SetExtendedStyle(DWORD style) const { Send(TB_SETEXTENDEDSTYLE, 0, style); }
    void AddButtons(const TBBUTTON* buttons, size_t count) const {
        Send(TB_ADDBUTTONSW, count, reinterpret_cast<LPARAM>(buttons));
    }
    void SetButtonSize(int cx, int cy) const { Send(TB_SETBUTTONSIZE, 0, MAKELPARAM(cx, cy)); }
    // The width of one button, found by its command.
    void SetButtonWidth(int command, int cx) const;
    void AutoSize() const { Send(TB_AUTOSIZE); }
    SIZE MaxSize() const;
    RECT ItemRect(int index) const;
    bool IsButtonEnabled(int command) const { return Send(TB_ISBUTTONENABLED, command) != 0; }
    void EnableButton(int command, bool enabled) const { Send(TB_ENABLEBUTTON, command, MAKELPARAM(enabled, 0)); }
    void CheckButton(int command, bool checked) const { Send(TB_CHECKBUTTON, command, MAKELPARAM(checked, 0)); }
};

class Rebar : public Control {
public:
    using Control::Control;
    // After the last band.
    void InsertBand(const REBARBANDINFOW& band) const {
        Send(RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    }
    int BandCount() const { return static_cast<int>(Send(RB_GETBANDCOUNT)); }
    void SetBandInfo(UINT index, const REBARBANDINFOW& band) const {
        Send(RB_SETBANDINFOW, index, reinterpret_cast<LPARAM>(&band));
    }
    void ShowBand(int index, bool show) const { Send(RB_SHOWBAND, index, show); }
    // Lays the bar out along its parent's top edge again (after the parent changed its size).
    void FitParent() const { Send(WM_SIZE); }
};

class StatusBar : public Control {
public:
    using Control::Control;
    // The right edge of each part; -1 for a part up to the bar's end.
    void SetParts(int count, const int* rightEdges) const {
        Send(SB_SETPARTS, count, reinterpret_cast<LPARAM>(rightEdges));
    }
    void SetText(int part, const std::wstring& text) const {
        Send(SB_SETTEXTW, part, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Null takes the part's icon away.
    void SetIcon(int part, HICON icon) const { Send(SB_SETICON, part, reinterpret_cast<LPARAM>(icon)); }
    // Lays the bar out along its parent's bottom edge again.
    void FitParent() const { Send(WM_SIZE); }
};

class ComboBox : public Control {
public:
    using Control::Control;
    int Count() const { return static_cast<int>(Send(CB_GETCOUNT)); }
    // The entry equal to `text` without regard to case, or CB_ERR.
    int FindExact(const std::wstring& text) const {
        return static_cast<int>(Send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
    }
    // False when there is no such entry.
    bool ItemText(int index, std::wstring& text) const;
    void InsertString(int index, const std::wstring& text) const {
        Send(CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void DeleteString(int index) const { Send(CB_DELETESTRING, index); }
    // -1 selects nothing.
    void Select(int index) const { Send(CB_SETCURSEL, static_cast<WPARAM>(index)); }
    void LimitText(int chars) const { Send(CB_LIMITTEXT, chars); }
    bool DroppedDown() const { return Send(CB_GETDROPPEDSTATE) != 0; }
};

class EditBox : public Control {
public:
    using Control::Control;
    void LimitText(int chars) const { Send(EM_LIMITTEXT, chars); }
    void SetReadOnly(bool readOnly) const { Send(EM_SETREADONLY, readOnly); }
    DWORD SelectionStart() const {
        DWORD start = 0;
        Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        return start;
    }
    void Select(DWORD start, DWORD end) const { Send(EM_SETSEL, start, end); }
    // Undoable, as typing is.
    void ReplaceSelection(const std::wstring& text) const {
        Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    bool CanUndo() const { return Send(EM_CANUNDO) != 0; }
    void Undo() const { Send(EM_UNDO); }
    void EmptyUndoBuffer() const { Send(EM_EMPTYUNDOBUFFER); }
    void Cut() const { Send(WM_CUT); }
    void Copy() const { Send(WM_COPY); }
    void Paste() const { Send(WM_PASTE); }
    void Clear() const { Send(WM_CLEAR); }
};

// A rich edit box (the library's MSFTEDIT_CLASS), with what the plain text box has as well.
class RichEditBox : public EditBox {
public:
    using EditBox::EditBox;
    // TM_ flags.
    void SetTextMode(UINT mode) const;
    void SetCharacterLimit(LONG chars) const;
    // ENM_ flags: the notices the parent gets.
    void SetEventMask(DWORD mask) const;
    // The whole text, each line break as CR LF.
    std::wstring Text() const;
    bool HasSelection() const;
    bool CanRedo() const;
    void Redo() const;
    // The colour behind the text.
    void SetBackgroundColour(COLORREF colour) const { Send(EM_SETBKGNDCOLOR, 0, colour); }
    // One character format for the whole box, also for text that comes later.
    void SetAllCharFormat(const CHARFORMAT2W& format) const;
    // Adds the text at the end (read-only boxes too) and scrolls to it; no undo step.
    void Append(const std::wstring& text) const;
};

class ProgressBar : public Control {
public:
    using Control::Control;
    void SetRange(int low, int high) const { Send(PBM_SETRANGE32, low, high); }
    void SetStep(int step) const { Send(PBM_SETSTEP, step); }
    void SetPos(int pos) const { Send(PBM_SETPOS, pos); }
    void StepIt() const { Send(PBM_STEPIT); }
    int Pos() const { return static_cast<int>(Send(PBM_GETPOS)); }
    int High() const { return static_cast<int>(Send(PBM_GETRANGE, FALSE)); }
};

// Push buttons, check boxes and group frames.
class Button : public Control {
public:
    using Control::Control;
    bool Checked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
    void SetCheck(bool checked) const { Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED); }
    // As the mouse clicks it: a check box changes, and the parent hears BN_CLICKED.
    void Click() const { Send(BM_CLICK); }
    // The button's kind (BS_PUSHBUTTON, BS_OWNERDRAW...), redrawn at once.
    void SetStyle(DWORD style) const { Send(BM_SETSTYLE, style, TRUE); }
};

// A date or time picker; with DTS_SHOWNONE its check box says whether it holds a value at all.
class DateTimePicker : public Control {
public:
    using Control::Control;
    // False while the "none" check is clear.
    bool Get(SYSTEMTIME& time) const { return Send(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) == GDT_VALID; }
    void Set(const SYSTEMTIME& time) const { Send(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)); }
    void SetNone() const { Send(DTM_SETSYSTEMTIME, GDT_NONE, 0); }
};

class Static : public Control {
public:
    using Control::Control;
    void SetIcon(HICON icon) const { Send(STM_SETICON, reinterpret_cast<WPARAM>(icon), 0); }
};

class IpAddressBox : public Control {
public:
    using Control::Control;
    // The number of fields filled in; the address has 0 in the blank ones.
    int GetAddress(DWORD& address) const { return static_cast<int>(Send(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address))); }
};

}  // namespace fw
