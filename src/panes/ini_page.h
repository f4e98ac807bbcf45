// The INI/INF editor page ("\\.\Rini:" and a file's path): the file's sections and rows in a
// tree with check boxes (unchecked = commented out with ";"), edited, moved and saved. A save
// writes only the lines the user changed; the others keep their bytes.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "codec/ini_lines.h"
#include "document/document.h"
#include "framework/controls.h"
#include "framework/handles.h"
#include "panes/tool_page.h"

namespace panes {

// The system's 8-bit code page for INI text; a character it has no byte for fails the write.
codec::AnsiCodePage SystemCodePage();

class CIniView : public ToolPage {
public:
    // Pictures of the tree: a section, and a row.
    static constexpr int kSectionImage = 0, kRowImage = 2;

    CIniView(document::CTarvexDoc& doc, std::wstring path);

    const std::wstring& Path() const { return path_; }
    fw::TreeView Tree() const { return tree_; }
    // True when the tree would write other bytes than the file holds.
    bool Changed() const;
    // Writes the file (a new file put in place of the old); false after a message.
    bool Save();
    void NewSection();
    // Below a section, or after a row in its own section.
    void NewRow();
    void DeleteSelected();
    // Opens the selected item's label for editing (F2).
    void RenameSelected();
    // Moves a row onto a section (at its end) or after another row; false for a root item (a
    // section, or a row before the first section), which is refused with a message.
    bool MoveRow(HTREEITEM row, HTREEITEM target);
    // Each item keeps its own box; a row is written active only when its section's box is
    // checked too.
    void CheckItem(HTREEITEM item, bool checked);
    bool IsSection(HTREEITEM item) const { return tree_.ItemImage(item) == kSectionImage; }

protected:
    const wchar_t* PageClass() const override { return L"UVTarvexIniPage"; }
    bool CreateContent() override;
    void LayoutContent(const RECT& content) override;
    RECT ContentRect(int width, int height) const override;
    void OnButton(int id) override;
    void OnContentCommand(UINT id, UINT code, HWND control) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Load();
    HTREEITEM AddItem(HTREEITEM parent, HTREEITEM after, size_t line);
    size_t NewLine(codec::IniLine::Kind kind, const std::wstring& label);
    // The lines in tree order, with the tree's labels and check states.
    codec::IniText Collect() const;
    bool OnNotify(NMHDR* header, LRESULT& result);
    void ShowMenu(POINT screen);
    void EndDrag();

    std::wstring path_;
    fw::TreeView tree_;
    fw::ImageList images_;
    fw::Font treeFont_;
    codec::IniText text_;                 // the file's encoding, line end and end
    static constexpr size_t kNoSection = static_cast<size_t>(-1);
    std::vector<codec::IniLine> lines_;   // every line read or added; item data is the index
    std::vector<size_t> home_;            // per line: the section line a row was read under
    std::string read_;                    // the bytes the file held
    bool unreadable_ = false;             // there, but not readable: never overwritten
    HTREEITEM dragging_ = nullptr;
};

}  // namespace panes
