// The editor page of text values: REG_SZ, REG_EXPAND_SZ, REG_LINK and REG_MULTI_SZ (one string
// per line), edited in a rich edit box in plain-text mode.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "editors/value_editor.h"

namespace editors {

class CStringView : public CValuePage {
public:
    CStringView(document::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew);

    // OK: writes what the user changed; a text left as it was shown writes nothing.
    bool Save() override;
    bool HasEditMenu() const override { return true; }
    // IDR_EDIT_BOX_MENU: Undo or Redo of the box's last step, Cut, Copy, Paste, Delete.
    void PrepareEditMenu(HMENU menu) const override;
    void EditCommand(UINT id) override;
    // The data box's text with CR LF line breaks.
    std::wstring DataText() const;

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexStringView"; }
    void CreateControls(std::vector<HWND>& controls) override;
    void Load() override;
    void OnControlCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;

private:
    bool loaded_ = false;          // the value was read
    std::wstring originalText_;    // its text as read
    std::wstring shownText_;       // and as the box gave it back after loading
    bool undone_ = false;     // the box's last step was an undo: the menu offers its redo
    bool undoing_ = false;    // an undo or redo of ours is changing the box
};

}  // namespace editors
