// The main window: menu, main toolbar and address bar in a rebar, the status bar, and the
// left, right and output panes in splitters. It keeps its placement and pane sizes in the
// settings and turns what is typed into the address bar into an address to open.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <set>
#include <string>

#include "document/document.h"
#include "panes/panes.h"
#include "framework/handles.h"
#include "framework/splitter.h"
#include "framework/window.h"

namespace app {

constexpr const wchar_t* kMainFrameClass = L"UVTarvexFrame";
enum : UINT {
    kTextAppTitle = 57344,
    kMainMenu = 128,
    kAccelerators = 128,
    kMainToolbar = 128,
    kAddressToolbar = 359,
    kAddressBox = 192,
    kCommandNew = 57600,
    kCommandExit = 57665,
    kCommandGo = 32852,
    kCommandUpdate = 32828,
    kCommandToolbar = 59392,
    kCommandStatusBar = 59393,
    kCommandAddressBar = 32856,
    kCommandFirstOutputTab = 32773,
    kCommandNextPane = 57680,
    kCommandPreviousPane = 57681,
    kTextUpdateMissing = 61693,
};

// The window's settings in the section "settings".
struct FrameSettings {
    WINDOWPLACEMENT placement{};
    int viewTree = 1, cxCur0 = 250, leftPaneCx = 250, leftPaneCy = 300, viewOutput = -1,
        addressBarState = 1;
};
FrameSettings ReadFrameSettings(const fw::Profile& profile);

class CMainFrame : public fw::Window, public document::DocumentFrame {
public:
    explicit CMainFrame(document::CTarvexDoc& doc) : doc_(doc) {}

    bool CreateFrame(const std::wstring& appTitle);
    // The first showing: pane sizes, then the stored placement with its show command.
    void ShowFirstTime();

    // DocumentFrame
    void SetTitle(const std::wstring& title) override;
    void SetStatusText(const std::wstring& text) override;
    void PushAddress(const std::wstring& address, int maxStrings) override;
    bool AskImport(const std::wstring& file) override;
    void ShowImportResult(const std::wstring& text) override;
    void ShowError(DWORD code) override;

    // For tests and the other panes.
    panes::CRightView& Right() { return *right_; }
    panes::CLeftView& Left() { return *left_; }
    panes::CDownView& Output() { return *down_; }
    HWND AddressBox() const { return addressBox_; }
    HWND StatusBar() const { return status_; }
    const FrameSettings& Layout() const { return layout_; }
    bool CommandAvailable(UINT id) const;
    // Enables the toolbar buttons as the menus would be; run while the program is idle.
    void UpdateToolbar();
    bool CommandEnabled(UINT id);
    // The pane that holds the keyboard focus: 193, 194, 195, or 0.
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
    bool CreateBars();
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

    document::CTarvexDoc& doc_;
    std::wstring appTitle_;
    FrameSettings layout_;
    HWND rebar_ = nullptr, toolbar_ = nullptr, addressBar_ = nullptr, addressBox_ = nullptr,
         status_ = nullptr;
    fw::Font addressFont_;
    fw::ImageList toolbarImages_, addressImages_;
    std::unique_ptr<fw::Splitter> rows_, columns_;
    std::unique_ptr<panes::CLeftView> left_;
    std::unique_ptr<panes::CRightView> right_;
    std::unique_ptr<panes::CDownView> down_;
    RECT client_{};
    bool shown_ = false;
};

}  // namespace app
