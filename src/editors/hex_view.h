// The hex editor page of a value: the "ulvr_hex" control framed by the value's name, its type
// and OK and Cancel.
#pragma once
#include <windows.h>

#include <string>

#include "app/document.h"
#include "framework/window.h"

namespace editors {

enum : int { kHexControl = 103, kHexType = 106 };

class CHexView : public fw::Window {
public:
    CHexView(app::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew);
    ~CHexView() override;

    bool CreatePage(HWND parent);
    // OK: writes the control's bytes; the page is closed whatever happened.
    void Save();
    // The control's context menu (menu 169): its items made to fit the control's state.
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
    void SetBytes(const BYTE* bytes, size_t length);

    app::CTarvexDoc& doc_;
    std::wstring keyPath_, name_;
    DWORD type_;
    bool isNew_;
    HFONT font_ = nullptr;
};

}  // namespace editors
