// The settings page ("\\.\Pref:"): three tabs over the document's settings, the look tab's
// switches, the journal tab's data folder and days, and the fonts tab's four fonts. Nothing is
// stored before OK; OK stores everything or, when a value is refused, nothing, and the page
// stays open.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "ids.h"
#include "panes/directory_chooser.h"
#include "panes/tool_page.h"

namespace panes {

// The font dialog's answer as the document keeps it: the size in whole points (the dialog's
// tenths over 10), at most 19; bold only at weight 700 exactly; the face name as its field
// keeps it.
document::FontSetting FontFromDialog(const LOGFONTW& chosen, int pointTenths);
// "face, Size = n, Bold = 0|1, Italic = 0|1".
std::wstring DescribeFont(const document::FontSetting& font);

// Asks for a font starting from `current`; false when the user cancelled. The answer is the
// chosen LOGFONT and the size in tenths of a point.
using FontChooser = std::function<bool(HWND owner, const document::FontSetting& current, LOGFONTW& chosen, int& pointTenths)>;
// The system's font dialog: screen fonts, no vertical fonts, no script choice, 12 to 20 points.
bool ChooseFontWithDialog(HWND owner, const document::FontSetting& current, LOGFONTW& chosen, int& pointTenths);

// A tab's window: the form font, the page's background, captions drawn on it.
class SettingsTab : public fw::Window {
public:
    bool CreateTab(HWND parent, HFONT font, COLORREF background);

protected:
    // A child control with the tab's font.
    HWND AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD exStyle = 0);
    void DrawCaption(HDC dc, int x, int y, UINT text) const;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    HFONT font_ = nullptr;
    COLORREF background_ = 0;
    fw::Brush brush_;
};

// The look tab: sixteen check boxes, each bound to one setting.
class CLook : public SettingsTab {
public:
    static constexpr int kBoxes = 16;
    bool CreateLook(HWND parent, HFONT font, COLORREF background);
    void Fill(const document::Settings& settings) const;
    // Into the settings' fields: switches as 1 or 0, columns as 0 (shown) or -1 (hidden).
    void Write(document::Settings& settings) const;
    fw::Button Box(int row) const;

protected:
    void OnSize(int width, int height) override;
};

// The journal tab: the data folder and the days records are kept, and a browse button that
// lays the folder chooser over the whole tab until one of the chooser's own buttons is pressed.
class CUndoSettings : public SettingsTab {
public:
    explicit CUndoSettings(document::CTarvexDoc& doc) : chooser_(doc) {}
    // With the program's own look the browse button is 20 high and drawn with its pictures
    // (up, held down, disabled), else a push button 22 high.
    bool CreateJournal(HWND parent, HFONT font, COLORREF background, bool themed);
    void Fill(const std::wstring& folder, int days) const;
    std::wstring Folder() const;
    // False (and no value) unless the days field holds a whole number from 1 to 90.
    bool ReadDays(int& days) const;
    HWND FolderField() const { return ::GetDlgItem(Hwnd(), IDC_UNDO_FOLDER); }
    HWND DaysField() const { return ::GetDlgItem(Hwnd(), IDC_UNDO_DAYS); }
    HWND BrowseButton() const { return ::GetDlgItem(Hwnd(), IDC_UNDO_BROWSE); }
    CDirectory& Chooser() { return chooser_; }
    // The fields again in place of the chooser (its choice not taken), e.g. to show a refusal.
    void ShowFields() { ShowChooser(false); }

protected:
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // The fields and the browse button, or the chooser in their place.
    void ShowChooser(bool show);
    void DrawBrowseButton(const DRAWITEMSTRUCT& item) const;
    CDirectory chooser_;
    fw::Bitmap browseFaces_[3];
};

// The fonts tab: four rows, each a working copy of one font with its description and button.
class CFontOptions : public SettingsTab {
public:
    static constexpr int kRows = 4;
    bool CreateFonts(HWND parent, HFONT font, COLORREF background);
    void Fill(const document::Settings& settings);
    // The tree, list, form and tab fonts (face, size, bold, italic) into the settings.
    void Write(document::Settings& settings) const;
    const document::FontSetting& Font(int row) const { return fonts_[row]; }
    std::wstring Description(int row) const;
    // The font button of a row.
    void PickFont(int row);
    FontChooser chooseFont = ChooseFontWithDialog;
    // With the program's own look the buttons are 20 high, else 22.
    bool themed = false;

protected:
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;

private:
    document::FontSetting fonts_[kRows];
};

class CSettingsView : public ToolPage {
public:
    explicit CSettingsView(document::CTarvexDoc& doc);
    CLook& Look() { return look_; }
    CUndoSettings& JournalTab() { return journal_; }
    CFontOptions& Fonts() { return fonts_; }
    int CurrentTab() const;
    void SelectTab(int index);
    // OK: true when everything was stored and the page closes.
    bool Confirm();

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexSettingsPage"; }
    bool CreateContent() override;
    void LayoutContent(const RECT& content) override;
    RECT ContentRect(int width, int height) const override;
    void OnButton(int id) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void ShowCurrentTab();
    fw::TabControl tabs_;
    fw::ImageList pictures_;
    fw::Font tabFont_;
    CLook look_;
    CUndoSettings journal_;
    CFontOptions fonts_;
};

}  // namespace panes
