// The hex editor page of a value: the "ulvr_hex" control framed by the value's name, its type
// and OK and Cancel.
#pragma once
#include <windows.h>

#include <string>

#include "document/document.h"
#include "editors/value_editor.h"

namespace editors {

class CHexView : public CValuePage {
public:
    CHexView(document::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew);

    // OK: writes the control's bytes with the type of the type box.
    bool Save() override;
    bool HasEditMenu() const override { return true; }
    // The control's context menu (IDR_EDIT_BOX_MENU): its items made to fit the control's state.
    void PrepareEditMenu(HMENU menu) const override;
    void EditCommand(UINT id) override;

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexHexView"; }
    void CreateControls(std::vector<HWND>& controls) override;
    void Load() override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;

private:
    void SetBytes(const BYTE* bytes, size_t length);
    void ShowType();
};

}  // namespace editors
