// A combo box whose list of typed texts lives in a registry key as values "row0", "row1", ...
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "framework/controls.h"

namespace dialogs {

class CPersistComboBox {
public:
    // Longest text a row value keeps.
    static constexpr size_t kRowChars = 520;

    CPersistComboBox(std::wstring keyPath, size_t limit) : keyPath_(std::move(keyPath)), limit_(limit) {}

    // Takes over a combo box of a dialog; Load fills it from the key.
    void Attach(HWND combo) { combo_ = fw::ComboBox(combo); }
    HWND Hwnd() const { return combo_.Hwnd(); }

    void Load();
    // An empty text is not added; an entry equal without regard to case moves, the oldest
    // entry goes when the box is full.
    void Add(const std::wstring& text);
    void Save() const;

    std::vector<std::wstring> Entries() const;

private:
    std::wstring keyPath_;
    size_t limit_;
    fw::ComboBox combo_;
};

}  // namespace dialogs
