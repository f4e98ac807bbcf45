// The look the tool pages of the right-hand pane share: a content area with a sunken edge,
// a row of buttons along the bottom edge (by default help, start and close), the form font,
// the page colour and the maker's mark at the bottom left. A page derives from ToolPage,
// creates what it shows in CreateContent() and places it in LayoutContent().
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/dpi.h"
#include "framework/handles.h"
#include "framework/window.h"

namespace panes {

// One button of the bottom row: its control number and text, its left edge as a distance from
// the client's right edge, and its width; whether the themed look draws it flat, and the
// number of its tip text (0: none).
struct ToolButton {
    int id;
    UINT text;
    int fromRight;
    int width;
    bool isDefault = false;
    bool themed = true;
    UINT tip = 0;
};

// Help (207) at the width less 255, start (IDOK) at less 170, close (IDCANCEL) at less 85.
std::vector<ToolButton> StandardToolButtons();

// The content area: at 5,5, the client width less 10 and the client height less 33. Like every
// figure of the pages, in 96-DPI units: the page scales what it lays out by its DPI.
RECT ToolContentRect(int clientWidth, int clientHeight);

// Text drawn three times, each copy one pixel up and left of the one before, in three colours:
// the embossed look of the tool pages' titles and marks. Drawn transparently in the DC's font;
// the steps grow with the DPI.
void DrawEmbossedText(HDC dc, int x, int y, const std::wstring& text, const COLORREF colours[3],
                      int dpi = fw::kBaseDpi);
// The maker's mark at the bottom left of a client area of that height.
void DrawMakerMark(HDC dc, int clientHeight, bool ntFamily, int dpi = fw::kBaseDpi);

// The look of the bottom row: with the themed look the buttons are flat and drawn by the page
// in its colour; pages whose buttons carry tip texts get a tip control while tips are on.
class ToolPage : public fw::Window {
public:
    // `helpText`: the number of the text that names the page's help file.
    ToolPage(document::CTarvexDoc& doc, UINT helpText, std::vector<ToolButton> buttons = StandardToolButtons(),
             int buttonRise = kButtonRise);
    // Button tops above the bottom edge.
    static constexpr int kButtonRise = 24;
    ~ToolPage() override;

    // Creates the page in its own window class, filling its parent (the right pane).
    bool CreatePage(HWND parent);

    HFONT PageFont() const { return font_.get(); }
    // The page's DPI: d(figure at 96 DPI) gives its pixels.
    fw::Dpi PageDpi() const;
    COLORREF PageColour() const { return colour_; }
    fw::Button PageButton(int id) const { return fw::Button(::GetDlgItem(Hwnd(), id)); }
    // The tip control of the buttons (empty when no button has a tip, or tips are off).
    fw::ToolTip Tips() const { return tips_; }
    // The buttons and the page itself, off while a long job runs on this thread.
    void EnablePage(bool enabled);
    // Asks the right pane to close the page once the current message is handled.
    void Close();
    void OpenHelp();

protected:
    // The window class of the page.
    virtual const wchar_t* PageClass() const = 0;
    // What the page shows above its buttons; false fails the page's creation.
    virtual bool CreateContent() = 0;
    // `content` is in the window's pixels; figures inside it go through PageDpi().
    virtual void LayoutContent(const RECT& content) = 0;
    // Where the content goes in a client of that size, all in 96-DPI units (ToolContentRect
    // unless a page differs).
    virtual RECT ContentRect(int width, int height) const { return ToolContentRect(width, height); }
    // IDOK, and any button of the row besides help and close.
    virtual void OnButton(int id) = 0;
    // Commands of the content's own controls.
    virtual void OnContentCommand(UINT /*id*/, UINT /*code*/, HWND /*control*/) {}
    // Drawn over the page colour, after the maker's mark.
    virtual void PaintPage(HDC /*dc*/, const RECT& /*client*/) {}

    // A child control with the page's font; null when it could not be made.
    HWND AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD exStyle = 0);

    document::CTarvexDoc& doc_;

    bool OnCreate() override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    UINT helpText_;
    std::vector<ToolButton> buttons_;
    int buttonRise_;
    fw::Font font_;
    fw::Font markFont_;
    fw::Brush background_;
    COLORREF colour_ = 0;
    fw::ToolTip tips_;
};

}  // namespace panes
