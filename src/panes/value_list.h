// The value list: the machine's roots, or the current key's values with a ".." row and the
// subkeys. A virtual list: rows are kept here and their texts made when the list draws them.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/document.h"
#include "framework/handles.h"
#include "ids.h"
#include "registry/value_text.h"

namespace panes {

enum : UINT {
    // Asks the window under the pointer to take a dragged key: wParam points to the key's path,
    // lParam holds the screen point.
    kMessageDropKey = WM_USER + 530,
};

// A key dragged from the list and dropped on another pane: `holder` gets kMessageDropKey with
// the point, and reads the key with DroppingKey() while the message lasts. The message itself
// carries no pointer, so one posted or sent by anybody else finds no key and does nothing.
void SendKeyDrop(HWND holder, const std::wstring& source, POINT screen);
const std::wstring& DroppingKey();

struct ListRow {
    enum class Kind { Root, Parent, Subkey, Value, UnsetDefault, Error } kind = Kind::Value;
    std::wstring name;  // as the first column shows it ("(Default)" for the unnamed value)
    std::wstring valueName;
    DWORD type = 0;
    std::vector<BYTE> data;
    int image = -1;  // -1: read when the list asks for it
    std::wstring access, owner, changed;
    bool cut = false;
};

class CRegList : public fw::View {
public:
    explicit CRegList(document::CTarvexDoc& doc) : doc_(doc) {}
    ~CRegList() override;

    bool Create(HWND parent);
    HWND Hwnd() const { return list_.Hwnd(); }

    // Rows as they stand, for the window and for tests.
    const std::vector<ListRow>& Rows() const { return rows_; }
    // The handle the list keeps on the key it shows (none while it shows no key).
    HKEY HeldKey() const { return key_.key.get(); }
    std::wstring CellText(int row, int column);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const std::vector<reg::ColumnSpec>& Columns() const { return columns_; }

    void BuildColumns();
    void Refresh();
    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;

    // Commands: true when handled. Enabled and checked states for menus and toolbars.
    bool OnCommand(UINT id);
    bool CommandState(UINT id, bool& enabled, bool& checked);
    // Notifications from the list control.
    bool OnNotify(NMHDR* header, LRESULT& result);

    // The row menu, or the column menu over the header.
    void ShowContextMenuAt(POINT screen);
    // Dragging a key row onto the key tree: mouse messages of the pane that holds the list.
    bool OnMouse(UINT msg, POINT screen);
    // Ends a drag without dropping (Esc, or the mouse captured by another window).
    void EndDrag();
    bool Dragging() const { return !dragSource_.empty(); }
    int SelectedRow() const;
    std::vector<int> SelectedRows() const;

private:
    std::wstring CurrentPath() const { return doc_.CurrentAddress(); }
    bool AtMachine() const;
    std::wstring RowPath(const ListRow& row) const;
    void ReadSubkeyDetails(ListRow& row);
    void SetCount();
    int FindRow(const std::wstring& name, bool key) const;
    ListRow ValueRow(const std::wstring& name) const;
    // False when the value cannot be read (it is not there); the row is then left as it was.
    bool FillValueRow(ListRow& row);
    void OpenRow(int index);
    // Opens the key above the current one (Backspace).
    void GoToParent();
    void NewKey();
    void DeleteSelected();
    void CopySelected(bool cut);
    void PasteHere();
    void ToggleColumn(UINT id);
    void EndLabelEdit(int index, const std::wstring& text);
    void ShowContextMenu(POINT screen, bool header);

    document::CTarvexDoc& doc_;
    fw::ListView list_;
    fw::ImageList small_, large_;
    fw::Font font_, largeFont_;
    std::vector<reg::ColumnSpec> columns_;
    std::vector<ListRow> rows_;
    reg::KeyInfo key_;
    bool newKeyMode_ = false;
    std::wstring dragSource_;
};

}  // namespace panes
