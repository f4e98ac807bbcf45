// The inspector's output pane: a list that fills with one row per problem while a scan runs,
// turns its rows into the document's problem entries when the scan ends, runs the replacement
// search over them, and opens an entry's problem page when its row is clicked.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/document.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "panes/row_colours.h"
#include "inspector/places.h"
#include "inspector/problems.h"
#include "inspector/replacement.h"

namespace panes {

class CRegInspOutput : public fw::Window, public fw::View {
public:
    enum Column : int { kColumnLevel = 0, kColumnProblem = 1, kColumnValue = 2, kColumnData = 3, kColumnKey = 4 };
    // Pictures of the pane's list.
    enum Picture : int {
        kPictureLevel = 0,       // + the level
        kPictureSummary = 3,
        kPictureType = 4,        // + the value type, 0 to 11
        kPictureShortcut = 16,
        kPictureKey = 17,
    };

    // One row: the finding as the worker reported it (kept whole, so the entry made from it at
    // the end has the names and data exactly) and what the columns show.
    struct Row {
        inspector::Finding finding;
        bool summary = false;
        int valuePicture = 0;
        std::wstring texts[5];
    };

    explicit CRegInspOutput(document::CTarvexDoc& doc);
    ~CRegInspOutput() override;
    bool CreateView(HWND parent);
    HWND List() const { return list_.Hwnd(); }
    const std::vector<Row>& Rows() const { return rows_; }

    // While a scan, its end-of-scan work or its replacement search runs. A scan stopped from
    // outside is noticed here.
    bool ScanActive();
    // The options of the last start.
    const inspector::ScanOptions& LastOptions() const { return lastOptions_; }
    // Whether the frame shows this pane's tab; set by the output pane.
    std::function<bool()> tabShown;
    bool Shown() const { return tabShown ? tabShown() : ::IsWindowVisible(Hwnd()) != FALSE; }
    // Set by the frame: writes a part of the status bar (its text, and an icon or none).
    std::function<void(int part, const std::wstring& text, HICON icon)> showStatus;
    // Where the scan and the replacement search look; this machine when not set (tests give
    // scratch trees and folders).
    std::optional<inspector::Places> places;
    std::optional<inspector::ReplacementPlaces> replacementPlaces;

    // Opens the problem page of the row, unless a scan is active or the row has no entry.
    void OpenRow(int row);

    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize(int width, int height) override;
    void OnDestroy() override;

private:
    enum class Phase { Idle, Scanning, Finishing, Replacing };

    void ApplyLook();
    void Start(const inspector::ScanOptions& options);
    void AddProblem(const inspector::Finding& finding);
    void MakeEntries();
    void EndScan();
    void OnTimer();
    void ShowStatus(int part, const std::wstring& text, HICON icon) const;
    void ShowRowCount();
    bool OnNotify(NMHDR* header, LRESULT& result);
    Row MakeRow(const inspector::Finding& finding) const;

    document::CTarvexDoc& doc_;
    fw::ListView list_;
    fw::ImageList images_;
    fw::Font font_;
    std::vector<HICON> frames_;
    size_t frame_ = 0;
    std::vector<Row> rows_;
    Phase phase_ = Phase::Idle;
    int problemCount_ = 0;  // rows received
    int keptCount_ = 0;     // 0, or the entries kept after a memory shortage
    inspector::ScanOptions lastOptions_{};
    RowColours rowColours_;
};

}  // namespace panes
