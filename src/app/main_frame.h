// The main window: menu, main toolbar and address bar in a rebar, the status bar, and the
// left, right and output panes in splitters. It keeps its placement and pane sizes in the
// settings and turns what is typed into the address bar into an address to open.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "panes/panes.h"
#include "framework/controls.h"
#include "framework/handles.h"
#include "framework/splitter.h"
#include "framework/window.h"
#include "ids.h"

namespace panes {
class CIniView;
}

namespace app {

constexpr const wchar_t* kMainFrameClass = L"UVTarvexFrame";

// The window's settings in the section "settings".
struct FrameSettings {
    WINDOWPLACEMENT placement{};
    int viewTree = 1, cxCur0 = 250, leftPaneCx = 250, leftPaneCy = 300, viewOutput = -1,
        addressBarState = 1;
};
FrameSettings ReadFrameSettings(const fw::Profile& profile);

class CMainFrame : public fw::Window, public document::DocumentFrame {
public:
    explicit CMainFrame(document::CTarvexDoc& doc);

    bool CreateFrame(const std::wstring& appTitle);
    // The first showing: pane sizes, then the stored placement with its show command.
    void ShowFirstTime();

    // DocumentFrame
    void SetTitle(const std::wstring& title) override;
    void SetStatusText(const std::wstring& text) override;
    void PushAddress(const std::wstring& address, int maxStrings) override;
    bool AskImport(const std::wstring& file) override;
    void ShowImportResult(const std::wstring& text) override;
    int ShowMessage(document::MessageKind kind, const std::wstring& text, DWORD code) override;
    int AskReplace(const reg::ReplaceQuestion& question) override;
    void SetBusy(bool busy) override;

    // For tests and the other panes.
    panes::CRightView& Right() { return *right_; }
    panes::CLeftView& Left() { return *left_; }
    panes::CDownView& Output() { return *down_; }
    HWND AddressBox() const { return addressBox_.Hwnd(); }
    HWND StatusBar() const { return status_.Hwnd(); }
    const FrameSettings& Layout() const { return layout_; }  // in 96-DPI units
    // A command of the frame's own table: the others stay disabled until their parts exist.
    bool CommandAvailable(UINT id) const;
    // Enables the toolbar buttons as the menus would be; run while the program is idle.
    void UpdateToolbar();
    bool CommandEnabled(UINT id) { return Look(id).enabled; }
    // The pane that holds the keyboard focus: panes::kFocusLeft, kFocusRight, kFocusOutput, or 0.
    int FocusPane() const;
    // Cut, Copy, Paste, Delete, Undo and Redo (menu, toolbar or keys) while a text box or a
    // value page's data control has the focus: they edit there, never the registry. True when
    // the command was taken.
    bool RouteEditCommand(UINT id);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    bool OnCreate() override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnDestroy() override;

private:
    // One command of the frame: when menus and buttons show it enabled and checked, and what it
    // does. An empty `enabled` means always, an empty `checked` never. `run` is called whatever
    // `enabled` says (keys reach commands a menu shows greyed); a run that needs a condition
    // checks it itself.
    struct FrameCommand {
        UINT id;
        std::function<bool()> enabled;
        std::function<void()> run;
        std::function<bool()> checked = {};
    };
    // What a menu item or button shows. No `checked` where the pane that decides leaves the
    // check mark as it is.
    struct CommandLook {
        bool enabled = false;
        std::optional<bool> checked;
    };
    void BuildCommands();
    const FrameCommand* FindCommand(UINT id) const;
    // The key tree's state of the command while it has the focus, else the value list's while
    // it is shown, else the frame's own.
    CommandLook Look(UINT id);
    bool TreeTakesCommands() const;
    bool ListTakesCommands() const;
    // The list takes this command: edit commands only while the focus is in the right pane.
    bool ListTakesCommand(UINT id) const;
    bool BookmarksHaveFocus() const;
    // The INI editor page when it is shown and has the focus.
    panes::CIniView* FocusedIniPage() const;
    void ToggleBar(UINT id);

    bool CreateBars();
    // The bars' pictures, button sizes and the address font at the window's DPI.
    void LoadBarImages();
    void SizeToolbarButtons();
    void MakeAddressFont();
    // The window moved to a monitor of another DPI: the suggested rectangle, and everything
    // laid out again at the new size.
    void OnDpiChanged(int dpi, const RECT& suggested);
    void LayoutAddressBar();
    void ToggleOutputTab(int tab);
    void Go();
    void MovePaneFocus(bool next);
    void StartUpdateProgram();
    void Connect();
    // Export, import and load hive: the file dialog, then the document's work.
    void FileCommand(UINT id);
    void UpdateMenu(HMENU menu);
    void SaveLayout();
    // Saves the journal and starts this program again as administrator at the current
    // address; this run ends only when that start succeeded.
    void RestartAsAdministrator();

    document::CTarvexDoc& doc_;
    std::wstring appTitle_;
    FrameSettings layout_;
    HCURSOR busyCursor_ = nullptr;  // the cursor a busy job replaced
    std::vector<FrameCommand> commands_;
    fw::Rebar rebar_;
    fw::Toolbar toolbar_, addressBar_;
    fw::ComboBox addressBox_;
    fw::StatusBar status_;
    fw::Font addressFont_;
    fw::ImageList toolbarImages_, addressImages_;
    std::unique_ptr<fw::Splitter> rows_, columns_;
    std::unique_ptr<panes::CLeftView> left_;
    std::unique_ptr<panes::CRightView> right_;
    std::unique_ptr<panes::CDownView> down_;
    RECT client_{};
    bool shown_ = false;
    int dpi_ = 96;  // the window's DPI; layout_ holds 96-DPI figures
};

}  // namespace app
