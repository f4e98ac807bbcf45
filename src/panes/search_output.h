// The search results: an output pane whose list fills with the hits the search worker reports,
// ends with a summary row, and opens a hit in the key tree and the value list.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/document.h"
#include "framework/window.h"
#include "panes/row_colours.h"
#include "search/search.h"

namespace panes {

class CRegTree;
class CRegList;

class CSearchOutput : public fw::Window, public fw::View {
public:
    // One row as the list shows it.
    struct Row {
        int picture = 0;       // search::HitPicture, or search::kHitPictureSummary
        std::wstring name;     // the hit's name as reported (empty: the default value)
        std::wstring keyPath;  // the hit's key; the summary text on the summary row
    };

    explicit CSearchOutput(document::CTarvexDoc& doc);
    ~CSearchOutput() override;
    bool CreateView(HWND parent);
    HWND List() const { return list_.Hwnd(); }

    // Set by the frame: the panes a hit opens in, and the status bar's third part (its text and
    // icon; a null icon takes the icon away).
    std::vector<CRegTree*> keyTrees;
    std::vector<CRegList*> valueLists;
    std::function<void(const std::wstring& text, HICON icon)> showStatus;

    // The rows received so far; the list may show fewer while a burst of hits is held back.
    const std::vector<Row>& Rows() const { return rows_; }
    // True while the pane is on screen (its tab chosen and the output row shown).
    // Whether the frame shows the results tab among its output tabs; set by the output pane.
    std::function<bool()> tabShown;
    bool Shown() const { return tabShown ? tabShown() : ::IsWindowVisible(Hwnd()) != FALSE; }
    bool HasSelection() const { return list_.FirstSelected() >= 0; }
    // Opens the selected row's key in every key tree and selects its value in every value list.
    void GoToHit();

    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize(int width, int height) override;
    void OnDestroy() override;

private:
    void ApplyLook();
    void OnSearchStarted();
    void OnHit(const search::Hit& hit);
    void OnSearchFinished(const wchar_t* text);
    // Hands the rows received so far to the list, which draws those that are in view.
    void ShowPendingRows();
    void ShowStatus(const std::wstring& text, HICON icon) const;
    bool OnNotify(NMHDR* header, LRESULT& result);
    void ShowContextMenu(POINT screen);
    std::wstring NameText(const Row& row) const;

    document::CTarvexDoc& doc_;
    fw::ListView list_;
    fw::ImageList images_;
    fw::Font font_;
    std::vector<HICON> frames_;  // the status bar's animation; none when the program has none
    size_t frame_ = 0;
    std::vector<Row> rows_;
    size_t shownRows_ = 0;   // rows the list has been told of
    DWORD lastShown_ = 0;    // tick count of the last time rows were handed to the list
    bool searching_ = false;
    RowColours rowColours_;
};

}  // namespace panes
