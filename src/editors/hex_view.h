// The hex editor page of a value: the "ulvr_hex" control framed by the value's name, its type
// and OK and Cancel.
#pragma once
#include <windows.h>

#include <string>

#include "app/document.h"
#include "editors/value_editor.h"

namespace editors {

enum : int { kHexControl = kEditorData, kHexType = 106 };

class CHexView : public CValuePage {
public:
    CHexView(app::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew);

    bool CreatePage(HWND parent);
    // OK: writes the control's bytes; the page is closed whatever happened.
    void Save();
    // The control's context menu (menu 169): its items made to fit the control's state.
    void PrepareEditMenu(HMENU menu) const override;
    void EditCommand(UINT id) override;

protected:
    bool OnCreate() override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;

private:
    void Load();
    void SetBytes(const BYTE* bytes, size_t length);
};

}  // namespace editors
