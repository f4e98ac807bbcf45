// The editor page of number values: REG_DWORD and REG_DWORD_BIG_ENDIAN, shown in decimal or
// hexadecimal.
#pragma once
#include <windows.h>

#include <string>

#include "editors/value_editor.h"

namespace editors {

class CDwordView : public CValuePage {
public:
    CDwordView(document::CTarvexDoc& doc, std::wstring keyPath, std::wstring name, DWORD type, bool isNew);

    // Refuses (with a message, the page staying open) a text that is not a number of the
    // chosen radix or a decimal number above 4294967295.
    bool Save() override;

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexDwordView"; }
    void CreateControls(std::vector<HWND>& controls) override;
    void Load() override;
    void OnControlCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;

private:
    void SwitchRadix(bool hex);
    // The number of a decimal or hexadecimal text; false, with the warning that says why, for
    // a text that is empty, not a number or too large.
    bool TakeNumber(const std::wstring& text, bool hex, DWORD& n) const;
    void FilterHexTyping();

    bool hex_ = false;
    bool filtering_ = false;
};

}  // namespace editors
