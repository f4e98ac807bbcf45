// What the value editor pages of the right-hand pane share, and which page a value gets.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "ids.h"

namespace editors {

// Posted by a page to its parent, the right pane, which then closes it.
constexpr UINT kMessageClosePage = WM_USER + 500;  // 1524

// Creates `page` in its own window class as a tool page filling its parent, the right pane,
// with tab moves among its controls.
bool CreatePageWindow(fw::Window& page, const wchar_t* className, HWND parent,
                      DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
// Asks the page's parent, the right pane, to close it once the current message is handled.
void ClosePage(const fw::Window& page);

// Room of the name box: at most 259 characters and the end mark.
constexpr size_t kNameChars = 260;

// One editor page: the value it edits, its window with the value-name box, the data control
// (IDC_VALUE_DATA) and OK and Cancel, the editor font, the captions, and the data control's
// context menu and focus.
class CValuePage : public fw::Window {
public:
    ~CValuePage() override;
    DWORD Type() const { return type_; }
    bool CreatePage(HWND parent);
    // OK: writes the value; true when written. A page whose write failed stays open with what
    // the user entered.
    virtual bool Save() = 0;
    // Pages whose data control has the context menu IDR_EDIT_BOX_MENU (and takes the Edit
    // commands) say so, fit its items to the control's state, and carry out each.
    virtual bool HasEditMenu() const { return false; }
    virtual void PrepareEditMenu(HMENU /*menu*/) const {}
    virtual void EditCommand(UINT /*id*/) {}

protected:
    CValuePage(document::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew);
    virtual const wchar_t* PageClass() const = 0;
    // The page's own controls, created after the name box and before OK and Cancel.
    virtual void CreateControls(std::vector<HWND>& controls) = 0;
    // Fills the page from the registry once its controls have their places.
    virtual void Load() = 0;
    virtual void OnControlCommand(UINT /*id*/, UINT /*code*/, HWND /*control*/) {}

    bool OnCreate() override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    // The captions above the name box and the data control.
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

    // A control of the page, placed later by the page's layout.
    HWND CreateChild(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD ex = 0);
    int ButtonHeight() const;
    // Figures at 96 DPI (OnSize gets the client's size in them too): scaled to the window's DPI.
    void Place(int id, int x, int y, int cx, int cy) const;
    void DrawCaption(HDC dc, UINT text, int x, int y) const;
    std::wstring ControlText(int id) const;
    // The name to write: the name box for a new value (at most 259 characters), else the
    // value's own name.
    std::wstring NameToWrite() const;
    // Creates or sets the value through the journaled operations and tells the views; shows the
    // error and returns false when the write failed.
    bool WriteValue(const std::wstring& name, DWORD type, const std::vector<BYTE>& data, const std::wstring& noticeType);

    document::CTarvexDoc& doc_;
    std::wstring keyPath_, name_;
    DWORD type_;
    bool isNew_;
    fw::Font font_;
    COLORREF backgroundColour_ = 0;
    fw::Brush background_;
};

// The page for a value page address: text types get `CStringView`, numbers `CDwordView`, and
// every other type (binary, none, custom numbers) `CHexView`. An existing value's own type
// decides, since an address cannot carry every type.
std::unique_ptr<CValuePage> MakeValuePage(document::CTarvexDoc& doc, const std::wstring& keyPath, const std::wstring& name,
                                          DWORD type, bool isNew);

}  // namespace editors
