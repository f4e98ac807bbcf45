// The undo journal of the output pane (tab 2): one row per action record, the oldest first,
// whose cells are made from the record when the list draws them. Rows are undone or forgotten
// from here; a row that cannot be undone stays, and the user is told why.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/document.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "journal/archive.h"
#include "panes/row_colours.h"

namespace panes {

// The picture of a record: 14 a group, 12 a key, the value type for types 0 to 10, else 11.
int UndoPicture(const journal::CLogAction& action);

class CUndoOutput : public fw::Window, public fw::View {
public:
    enum Column : int { kColumnPicture, kColumnName, kColumnKind, kColumnTime, kColumnUser, kColumnKey };

    explicit CUndoOutput(document::CTarvexDoc& doc) : doc_(doc) {}
    ~CUndoOutput() override;
    bool CreateView(HWND parent);
    HWND List() const { return list_.Hwnd(); }
    int RowCount() const { return list_.Count(); }
    std::wstring CellText(int row, int column) const;
    // Where the row's change was made, as its tip and its messages name it: a key's path, a
    // value's key path and name, a group's description.
    std::wstring PlaceText(int row) const;

    // The journal commands: whether one applies now, and running it.
    bool CommandState(UINT id, bool& enabled) const;
    bool OnCommand(UINT id);

    // Newest first; the rows that could not be undone stay, unselected (a second press does not
    // simply fail again), and the user hears why.
    void UndoSelected();
    void UndoAll();
    // Oldest first; the registry is not touched.
    void ForgetSelected();
    void ForgetAll();

    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize(int width, int height) override;

private:
    void ApplyLook();
    // The rows follow the action list: added rows select the newest alone.
    void FollowActions();
    // Undoes the rows given in ascending order, newest first.
    void UndoRows(const std::vector<int>& rows);
    // Why the row's undo failed: its kind and place, and the snapshot file when that was why.
    std::wstring FailureText(int row, const journal::UndoResult& undone) const;
    // Tells the user of snapshot files an undo could not remove.
    void ShowFilesLeft(const std::vector<journal::FileLeft>& left) const;
    void ShowColumnsAsShown();
    void ShowContextMenu(POINT at);
    bool OnNotify(NMHDR* header, LRESULT& result);

    document::CTarvexDoc& doc_;
    fw::ListView list_;
    fw::ImageList images_;
    fw::Font font_;
    RowColours rowColours_;
    bool filled_ = false;
};

}  // namespace panes
