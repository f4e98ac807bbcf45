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

class CValueEditor : public fw::Window {
public:
    enum class Mode { Text, Number };
    // For an existing value the type is read from the value itself.
    CValueEditor(app::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew);
    ~CValueEditor() override;

    // Which editor a type gets; false for the types the hex editor takes.
    static bool Handles(DWORD type, Mode& mode);

    bool CreatePage(HWND parent);
    Mode EditorMode() const { return mode_; }
    DWORD Type() const { return type_; }
    // OK: writes the value; true when written (the page then asks to be closed).
    bool Save();
    // The text editor's context menu (menu 169): its items made to fit the data box's state,
    // and what each does.
    void PrepareEditMenu(HMENU menu) const;
    void EditCommand(UINT id);

protected:
    bool OnCreate() override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Load();
    void SwitchRadix(bool hex);
    void FilterHexTyping();
    std::wstring Text(int id) const;

    app::CTarvexDoc& doc_;
    std::wstring keyPath_, name_;
    DWORD type_;
    bool isNew_;
    Mode mode_ = Mode::Text;
    bool hex_ = false;
    bool originalEmpty_ = false;
    bool filtering_ = false;
    bool undoState_ = false;  // flips with each undo or redo of the data box
    HFONT font_ = nullptr;
};

}  // namespace editors
