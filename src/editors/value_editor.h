// The text and number editor pages of a value (shown in the right-hand pane).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/document.h"
#include "framework/window.h"

namespace editors {

enum : int {
    kEditorName = 102,
    kEditorData = 103,
    kEditorDecimal = 104,
    kEditorHex = 105,
    kTextNumberTooLarge = 61904,
};

// A control of an editor page, placed later by the page's layout.
HWND CreatePageChild(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD ex = 0);
// Shows menu 169 at the point of a WM_CONTEXTMENU (lParam) and returns the chosen command, or
// 0; `prepare` fits its items to the page's state first.
UINT TrackEditMenu(HWND owner, LPARAM lp, const std::function<void(HMENU)>& prepare);

// What every value editor page shares: the value it edits, its window, the editor font, the
// captions, and the data control (id 103) with its context menu and the focus.
class CValuePage : public fw::Window {
public:
    DWORD Type() const { return type_; }
    // The context menu 169 of the data control: its items made to fit the control's state, and
    // what each does.
    virtual void PrepareEditMenu(HMENU menu) const = 0;
    virtual void EditCommand(UINT id) = 0;

protected:
    CValuePage(app::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew);
    ~CValuePage() override;
    bool CreatePageWindow(HWND parent, const wchar_t* className);
    // The editor font of the settings, given to every control.
    void UseEditorFont(const std::vector<HWND>& controls);
    void DrawCaption(HDC dc, UINT text, int x, int y) const;
    virtual bool HasEditMenu() const { return true; }
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

    app::CTarvexDoc& doc_;
    std::wstring keyPath_, name_;
    DWORD type_;
    bool isNew_;
    HFONT font_ = nullptr;
};

class CValueEditor : public CValuePage {
public:
    enum class Mode { Text, Number };
    // For an existing value the type is read from the value itself.
    CValueEditor(app::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew);

    // Which editor a type gets; false for the types the hex editor takes.
    static bool Handles(DWORD type, Mode& mode);

    bool CreatePage(HWND parent);
    Mode EditorMode() const { return mode_; }
    // OK: writes the value; true when written (the page then asks to be closed).
    bool Save();
    // The text editor's context menu (menu 169).
    void PrepareEditMenu(HMENU menu) const override;
    void EditCommand(UINT id) override;

protected:
    bool OnCreate() override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    bool HasEditMenu() const override { return mode_ == Mode::Text; }

private:
    void Load();
    void SwitchRadix(bool hex);
    void FilterHexTyping();
    std::wstring Text(int id) const;

    Mode mode_ = Mode::Text;
    bool hex_ = false;
    bool originalEmpty_ = false;
    bool filtering_ = false;
    bool undoState_ = false;  // flips with each undo or redo of the data box
};

}  // namespace editors
