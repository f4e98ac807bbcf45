// The three panes of the main window: the left pane (tools, key tree, help contents), the
// right pane (the value list or a tool page) and the output pane (six tabs).
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/document.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "panes/backup_output.h"
#include "panes/bookmarks.h"
#include "panes/ini_files.h"
#include "panes/inspector_output.h"
#include "panes/key_tree.h"
#include "panes/registration_output.h"
#include "panes/search_output.h"
#include "panes/undo_output.h"
#include "panes/value_list.h"

namespace panes {

enum : UINT {
    kFocusLeft = 193,
    kFocusRight = 194,
    kFocusOutput = 195,
};

// The output tabs that hold the bookmarks, the search results and the inspector's problems.
constexpr int kBookmarksTab = 0;
constexpr int kSearchResultsTab = 1;
constexpr int kRegistrationTab = 3;
constexpr int kUndoTab = 2;
constexpr int kInspectorTab = 4;
constexpr int kBackupTab = 5;

// A tab control whose tabs each show one child window filling its display area.
class TabPane : public fw::Window {
public:
    bool CreatePane(HWND parent, const wchar_t* className, const std::vector<UINT>& captions,
                    const std::vector<UINT>& images, const std::vector<int>& tabImages,
                    bool bottom, const document::Settings& settings);
    void AddPage(HWND page) { pages_.push_back(page); }
    void Select(int index);
    int Selected() const;
    void SelectNext();
    HWND Tabs() const { return tabs_.Hwnd(); }
    HWND PageWindow(int index) const { return index >= 0 && index < (int)pages_.size() ? pages_[index] : nullptr; }
    void LayoutPages();

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize(int, int) override;
    virtual void OnTabChanged(int /*index*/) {}

private:
    fw::TabControl tabs_;
    fw::ImageList images_;
    fw::Font font_;
    std::vector<HWND> pages_;
};

class CLeftView : public TabPane {
public:
    explicit CLeftView(document::CTarvexDoc& doc) : doc_(doc), tree_(doc), iniFiles_(doc) {}
    bool CreateView(HWND parent);
    void FillHelpContents();
    panes::CRegTree& Tree() { return tree_; }
    // The tools tree's INI file list.
    IniFileList& IniFiles() { return iniFiles_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    document::CTarvexDoc& doc_;
    panes::CRegTree tree_;
    IniFileList iniFiles_;
};

class CDownView : public TabPane, public fw::View {
public:
    explicit CDownView(document::CTarvexDoc& doc)
        : doc_(doc), bookmarks_(doc), results_(doc), registration_(doc), inspector_(doc), backups_(doc), undo_(doc) {}
    ~CDownView() override { doc_.RemoveView(this); }
    bool CreateView(HWND parent);
    // The bookmarks (tab 0).
    CBookmarksPane& Bookmarks() { return bookmarks_; }
    // The search results (tab 1).
    CSearchOutput& Results() { return results_; }
    // The component registration's results (tab 3).
    CRegistOutput& Registration() { return registration_; }
    // The inspector's problems (tab 4).
    CRegInspOutput& Inspector() { return inspector_; }
    // The backups (tab 5).
    CRegbkpOutput& Backups() { return backups_; }
    // The undo journal (tab 2).
    CUndoOutput& Undo() { return undo_; }
    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;
    // Set by the frame: told when the user picks a tab; asked which tab is to be shown.
    std::function<void(int)> tabChosen;
    std::function<int()> shownTab;

protected:
    void OnTabChanged(int index) override;

private:
    document::CTarvexDoc& doc_;
    CBookmarksPane bookmarks_;
    CSearchOutput results_;
    CRegistOutput registration_;
    CRegInspOutput inspector_;
    CRegbkpOutput backups_;
    CUndoOutput undo_;
};

// An empty page with its caption, for the pages that are not built yet.
class CaptionPage : public fw::Window {
public:
    bool CreatePage(HWND parent, const std::wstring& caption);

protected:
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;

private:
    std::wstring caption_;
};

class CRightView : public fw::Window, public fw::View {
public:
    explicit CRightView(document::CTarvexDoc& doc) : doc_(doc), list_(doc) {}
    ~CRightView() override {
        ClosePage();
        doc_.RemoveView(this);
    }
    bool CreateView(HWND parent);
    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;

    HWND List() const { return list_.Hwnd(); }
    panes::CRegList& Values() { return list_; }
    int PageKind() const { return pageKind_; }
    HWND PageWindow() const { return page_ ? page_->Hwnd() : nullptr; }
    fw::Window* Page() const { return page_.get(); }
    void ClosePage();
    // Set by the frame: the pane the find page starts its searches into.
    CSearchOutput* searchResults = nullptr;
    // Set by the frame: the pane the inspector page starts its scans in.
    CRegInspOutput* inspectorOutput = nullptr;
    // Set by the frame: the pane the registration page starts its runs in.
    CRegistOutput* registrationOutput = nullptr;
    // Set by the frame: ends the program once Windows took a restart request.
    std::function<void()> endProgram;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize(int width, int height) override;

private:
    void ShowPage();
    // Puts a page that was created in place of the value list.
    void Adopt(std::unique_ptr<fw::Window> page);

    document::CTarvexDoc& doc_;
    panes::CRegList list_;
    std::unique_ptr<fw::Window> page_;
    int pageKind_ = document::kNoPage;
};

}  // namespace panes
