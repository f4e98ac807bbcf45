// The registration output of the output pane (tab 3): a list that fills with one row per
// component file while the registration worker walks a folder, and ends with three summary
// rows, the status bar's animation and the notification sound.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/document.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "maintenance/registration.h"
#include "panes/row_colours.h"

namespace panes {

// Sent by the registration page: start a run for a folder; lParam: const std::wstring* (the
// folder as typed). Answers 0, or the Windows error that refused the folder (already shown).
constexpr UINT kMsgRegistStart = WM_USER + 324;
// Sent by the worker for each component file; wParam: the run's number, lParam: const
// maintenance::ComponentFile*.
constexpr UINT kMsgRegistFile = WM_USER + 325;
// Sent by the worker at the end of a walk; wParam: the run's number, lParam: const
// maintenance::RegistrationTotals*. A stopped run sends none.
constexpr UINT kMsgRegistEnd = WM_USER + 326;

class CRegistOutput : public fw::Window, public fw::View {
public:
    enum Column : int { kColumnPicture = 0, kColumnName = 1, kColumnPath = 2, kColumnResult = 3 };
    // Pictures by extension: ".exe" (and the summary rows), ".dll", anything else.
    enum Picture : int { kPictureProgram = 0, kPictureLibrary = 1, kPictureOther = 2 };

    explicit CRegistOutput(document::CTarvexDoc& doc) : doc_(doc) {}
    ~CRegistOutput() override;
    bool CreateView(HWND parent);
    HWND List() const { return list_.Hwnd(); }
    // The number of file rows of the current run (the summary rows not counted).
    int RowCount() const { return rowCount_; }
    // While a run this pane started has not reported its end.
    bool Running() const { return running_; }

    // Whether the frame shows this pane's tab; set by the output pane.
    std::function<bool()> tabShown;
    bool Shown() const { return tabShown ? tabShown() : ::IsWindowVisible(Hwnd()) != FALSE; }
    // Set by the frame: writes a part of the status bar (its text, and an icon or none).
    std::function<void(int part, const std::wstring& text, HICON icon)> showStatus;
    // Plays the end sound file; PlaySoundW when not set (tests listen here).
    std::function<void(const std::wstring& file)> playSound;

    // Starts a run for the folder as typed (stopping a running one first); 0 or the error that
    // refused the folder, which the user has been shown.
    DWORD Start(const std::wstring& typedFolder);
    // Stops a running run and waits until its worker has ended.
    void Stop();

    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize(int width, int height) override;
    void OnDestroy() override;

private:
    void ApplyLook();
    void AddRow(int picture, const std::wstring& name, const std::wstring& path, const std::wstring& result);
    void AddFile(const maintenance::ComponentFile& file);
    void End(const maintenance::RegistrationTotals& totals);
    void OnTimer();
    void ShowStatus(int part, const std::wstring& text, HICON icon) const;

    // What one row shows; the list keeps only the number of rows (owner data).
    struct Row {
        int picture = 0;
        std::wstring texts[4];
    };

    document::CTarvexDoc& doc_;
    fw::ListView list_;
    std::vector<Row> rows_;
    std::wstring folder_;  // the folder of the run under way
    fw::ImageList images_;
    fw::Font font_;
    std::vector<HICON> frames_;
    size_t frame_ = 0;
    int rowCount_ = 0;
    bool running_ = false;
    // The number of the current run: what a stopped run still sends is told apart by it.
    WPARAM run_ = 0;
    RowColours rowColours_;
};

// The end sound: the Windows folder's "\Media\notify.wav".
std::wstring NoticeSoundFile();

}  // namespace panes
