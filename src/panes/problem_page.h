// The problem page of the right-hand pane: one problem entry of the last scan with its details,
// a suggestion and the replacement candidates found, and the buttons that fix it through the
// journaled key and value operations (so every fix can be undone).
#pragma once
#include <windows.h>

#include <string>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/document.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "inspector/problem_entry.h"

namespace panes {

class CErrorForm : public fw::Window, public fw::View {
public:
    // The rows of the list before the candidates.
    enum Row : int { kRowLevel, kRowValue, kRowData, kRowKey, kRowModified, kRowProblem, kRowSuggestion, kFirstCandidateRow };
    // Pictures: the value types 0 to 11, then these.
    enum Picture : int {
        kPictureKey = 12,
        kPictureModified = 13,
        kPictureLevel = 14,  // + the level
        kPictureSuggestion = 17,
        kPictureShortcut = 18,
    };

    CErrorForm(document::CTarvexDoc& doc, unsigned number);
    ~CErrorForm() override;
    bool CreatePage(HWND parent);
    HWND List() const { return list_.Hwnd(); }
    // The entry's number now (it moves up when an entry before it is removed).
    unsigned Number() const { return number_; }

    // The buttons' work. Remove takes away what the entry names and opens its key; repair
    // points the value at the selected candidate; remove all takes away what every entry names,
    // as one undoable step; open key only shows the key.
    void Remove();
    void Repair();
    void RemoveAll();
    void OpenKey();

    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;

protected:
    bool OnCreate() override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    inspector::CErrorLog* Entry() const;
    // Fills the list from the entry; false when the entry's key has gone (the entry is then
    // removed and the page closes).
    bool Fill();
    void AddRow(const std::wstring& label, const std::wstring& text, int picture);
    int SelectedCandidate() const;
    void UpdateButtons();
    void Close();
    // Tells the views that what the entry named was removed from the registry.
    void NotifyRemoved(const inspector::CErrorLog& entry);
    // After a fix: the entry leaves the list and the page shows where the fix was made.
    void Finish(const inspector::CErrorLog& entry);

    document::CTarvexDoc& doc_;
    unsigned number_;
    fw::ListView list_;
    fw::ImageList images_;
    fw::Font font_, titleFont_;
    fw::Brush background_;
    HWND tips_ = nullptr;
    std::wstring title_, description_;
    bool fixing_ = false;  // while this page's own fix removes entries
    bool gone_ = false;    // this page's entry was removed
};

}  // namespace panes
