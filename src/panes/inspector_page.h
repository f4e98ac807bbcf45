// The inspector page of the right-hand pane: a welcome panel, then the list of the groups of
// checks; its start button hands the chosen groups to the inspector's output pane and closes
// the page.
#pragma once
#include <windows.h>

#include <memory>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "inspector/problems.h"
#include "panes/tool_page.h"

namespace panes {

class CRegInspOutput;

// The welcome panel: the picture, a title banner and the welcome text.
class CRegInspWelcome : public fw::Window {
public:
    explicit CRegInspWelcome(document::CTarvexDoc& doc) : doc_(doc) {}
    bool CreatePanel(HWND parent);

protected:
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;

private:
    document::CTarvexDoc& doc_;
    fw::Font titleFont_, textFont_;
};

// The options list: one row with a check box per group of checks, and check all and clear all
// below it.
class CRegInspOptions : public fw::Window {
public:
    static constexpr int kRows = 16;
    explicit CRegInspOptions(document::CTarvexDoc& doc) : doc_(doc) {}
    bool CreatePanel(HWND parent);
    HWND List() const { return list_.Hwnd(); }
    bool Ticked(int row) const;
    void SetTicked(int row, bool ticked) const;
    // Byte i is row i for rows 0 to 14, byte 15 is 0 and byte 16 is row 15.
    inspector::ScanOptions Options() const;

protected:
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    document::CTarvexDoc& doc_;
    fw::ListView list_;
    fw::Font font_;
};

class CRegInspView : public ToolPage {
public:
    // `output` is the pane the scans run in (none: start starts nothing).
    CRegInspView(document::CTarvexDoc& doc, CRegInspOutput* output);

    bool WelcomeShown() const;
    CRegInspOptions& OptionsPanel() { return options_; }
    // Start: from the welcome panel to the options; from the options, the scan.
    void Start();

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexInspectorPage"; }
    bool CreateContent() override;
    void LayoutContent(const RECT& content) override;
    RECT ContentRect(int width, int height) const override;
    void OnButton(int id) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void ReadRemembered();
    void Remember(const inspector::ScanOptions& options);

    CRegInspOutput* output_;
    CRegInspWelcome welcome_;
    CRegInspOptions options_;
};

}  // namespace panes
