// The backup list of the output pane (tab 5): one row per backup record, cells made when the
// list asks for them; a click opens the record's restore page.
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
#include "panes/row_colours.h"

namespace panes {

class CRegbkpOutput : public fw::Window, public fw::View {
public:
    enum Column : int { kColumnIcon = 0, kColumnTime = 1, kColumnUser = 2, kColumnSize = 3, kColumnDescription = 4 };

    explicit CRegbkpOutput(document::CTarvexDoc& doc) : doc_(doc) {}
    ~CRegbkpOutput() override;
    bool CreateView(HWND parent);
    HWND List() const { return list_.Hwnd(); }
    // The record each row shows, in row order.
    const std::vector<size_t>& Rows() const { return rows_; }
    // The text of a cell, as the list gets it.
    std::wstring CellText(int row, int column) const;

    void OpenRow(int row);
    // Deletes the selected rows' files and records; a file that cannot be deleted is reported
    // and keeps its record and row.
    void DeleteSelected();
    // Takes the selected rows off the list; their records stay.
    void RemoveSelected();
    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize(int width, int height) override;

private:
    void ApplyLook();
    void Refill();
    void ShowContextMenu(POINT at);
    bool OnNotify(NMHDR* header, LRESULT& result);
    std::vector<int> SelectedRows() const;

    document::CTarvexDoc& doc_;
    fw::ListView list_;
    fw::ImageList images_;
    fw::Font font_;
    std::vector<size_t> rows_;
    RowColours rowColours_;
    bool filled_ = false;
};

}  // namespace panes
