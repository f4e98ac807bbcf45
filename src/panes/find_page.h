// The find page of the right-hand pane: where to search, what for and how; its start button runs
// the search worker into the search results pane and closes the page.
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/persist_combo.h"
#include "document/document.h"
#include "framework/controls.h"
#include "framework/window.h"
#include "search/find_form.h"

namespace panes {

class CSearchOutput;

class CFindView : public fw::Window {
public:
    // `results` is the pane the searches report to (none: the start button starts nothing).
    CFindView(document::CTarvexDoc& doc, std::wstring startPath, CSearchOutput* results);
    ~CFindView() override;

    bool CreatePage(HWND parent);
    // What the controls hold now.
    search::FindFields ReadFields() const;
    // Stops a running search, starts this one into the result pane (bringing its tab up), keeps
    // the texts in their histories and closes the page.
    void Start();

    // A control's place for a client area of the given size (zero for a control not laid out).
    static RECT ControlPlace(int id, int width, int height, bool themed);

protected:
    bool OnCreate() override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    void OnDestroy() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    HWND AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD ex = 0);
    void FillControls(const search::FindFields& fields);
    // Background, frame lines, labels and the maker's mark.
    void Paint(HDC dc) const;
    void OpenHelp();
    void SaveHistories();
    fw::Button CheckBox(int id) const { return fw::Button(::GetDlgItem(Hwnd(), id)); }
    fw::DateTimePicker Picker(int id) const { return fw::DateTimePicker(::GetDlgItem(Hwnd(), id)); }

    document::CTarvexDoc& doc_;
    std::wstring startPath_;
    CSearchOutput* results_;
    dialogs::CPersistComboBox searchHistory_, replaceHistory_;
    HWND groups_[3] = {};
    fw::Font font_, markFont_;
    COLORREF backgroundColour_ = 0;
    fw::Brush background_;
    bool historiesSaved_ = false;
};

}  // namespace panes
