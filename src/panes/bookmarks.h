// The bookmarks pane, the first output tab: the bookmarks tree `CBookOutput`, in which the
// bookmark records of the journal are filed into folders by their tree paths, renamed, moved
// and followed; and beside it `CBookDescription`, which edits the selected bookmark's
// description. The records change as the pane changes and are saved with the journal.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/document.h"
#include "framework/handles.h"
#include "framework/window.h"
#include "ids.h"
#include "journal/archive.h"

namespace panes {

class CRegTree;

// A bookmark record for the key (both paths the key's, the standard description) appended to
// the document's list; the bookmarks tree hears hint 33.
void AddBookmark(document::CTarvexDoc& doc, const std::wstring& keyPath, fw::View* sender);

// The names of a tree path, empty names left out.
std::vector<std::wstring> TreePathNames(const std::wstring& path);

class CBookDescription : public fw::Window {
public:
    explicit CBookDescription(document::CTarvexDoc& doc) : doc_(doc) {}
    bool CreateDescription(HWND parent);
    fw::EditBox Edit() const { return fw::EditBox(::GetDlgItem(Hwnd(), IDC_BOOKMARK_DESCRIPTION)); }
    // Shows a text without taking it for the user's typing.
    void Show(const std::wstring& text, bool editable);
    // Told of every change the user makes to the text.
    std::function<void(const std::wstring&)> changed;

protected:
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    void OnCommand(UINT id, UINT code, HWND control) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    document::CTarvexDoc& doc_;
    fw::Font font_;
    fw::Brush background_;
    COLORREF colour_ = 0;
    bool showing_ = false;
};

class CBookOutput : public fw::View {
public:
    // Item numbers of the root and the folders; a bookmark's is its record's position.
    static constexpr LPARAM kNoRecord = -1;
    enum : int { kPictureRoot = 0, kPictureFolder = 1, kPictureOpenFolder = 2, kPictureBookmark = 3 };

    explicit CBookOutput(document::CTarvexDoc& doc) : doc_(doc) {}
    ~CBookOutput() override;
    bool Create(HWND parent, CBookDescription* description);
    HWND Hwnd() const { return tree_.Hwnd(); }
    fw::TreeView Tree() const { return tree_; }

    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;
    // Removes every item and places every record, under a root named for the user.
    void Fill();
    HTREEITEM PlaceBookmark(const journal::CLogBookmark& record, int position);

    HTREEITEM Root() const { return tree_.Root(); }
    HTREEITEM Current() const { return current_; }
    // The record whose description the editor shows, or kNoRecord.
    LPARAM ShownRecord() const { return shown_; }
    LPARAM ItemNumber(HTREEITEM item) const { return item ? tree_.ItemData(item) : kNoRecord; }
    std::wstring Label(HTREEITEM item) const;
    // The labels from below the root down to the item, joined with backslashes.
    std::wstring ItemPath(HTREEITEM item) const;
    // The child of `parent` with that label, or null.
    HTREEITEM ChildNamed(HTREEITEM parent, const std::wstring& label) const;

    bool CommandState(UINT id, bool& enabled) const;
    bool OnCommand(UINT id);
    void GoTo(HTREEITEM item);
    // A folder goes with every bookmark below it; a bookmark that is also a folder loses its
    // own record only and stays a folder.
    void Delete(HTREEITEM item);
    // False (after a message where one is due) when the label stays as it was; a label with
    // a backslash is refused.
    bool Rename(HTREEITEM item, const std::wstring& label);
    // Moves the item with everything below it under the target; false (after a beep) when the
    // target is the item, its parent or one of its own items, or the item is the root.
    bool Drop(HTREEITEM dragged, HTREEITEM target);

    bool OnNotify(NMHDR* header, LRESULT& result);
    // The drag runs through the mouse messages of the window that captured the mouse.
    bool OnMouse(HWND captor, UINT msg, POINT point);
    void EndDrag();
    void ShowContextMenu(POINT screen);

    // The key trees a go-to selects the key in; set by the frame.
    std::vector<CRegTree*> keyTrees;
    // A refused drop; MessageBeep by default.
    std::function<void()> beep;

private:
    HTREEITEM AddItem(HTREEITEM parent, HTREEITEM after, const std::wstring& label, int picture, int selected,
                      LPARAM number);
    void Select(HTREEITEM item);
    // The description of the item's record in the editor, which then writes to that record.
    void ShowDescription(HTREEITEM item);
    void SetItemNumber(HTREEITEM item, LPARAM number);
    // Every record at or below the item, as (item, record position).
    void RecordsBelow(HTREEITEM item, std::vector<LPARAM>& numbers) const;
    // The records at or below the item get the names of `prefix` for their first `depth` names.
    void RewritePaths(HTREEITEM item, size_t depth, const std::vector<std::wstring>& prefix);
    void RemoveRecord(LPARAM number);
    void Renumber(HTREEITEM from, LPARAM removed);
    HTREEITEM CopyBranch(HTREEITEM item, HTREEITEM parent);
    void Beep() const;

    document::CTarvexDoc& doc_;
    fw::TreeView tree_;
    fw::ImageList images_;
    fw::Font font_;
    CBookDescription* description_ = nullptr;
    HTREEITEM current_ = nullptr;
    LPARAM shown_ = kNoRecord;
    HTREEITEM dragging_ = nullptr;
    fw::ImageList dragImage_;
    bool filled_ = false;
    bool added_ = false;
};

// The tab's window: the tree on the left half, the description from 3 pixels right of it.
class CBookmarksPane : public fw::Window {
public:
    explicit CBookmarksPane(document::CTarvexDoc& doc) : tree_(doc), description_(doc), doc_(doc) {}
    bool CreateView(HWND parent);
    CBookOutput& Bookmarks() { return tree_; }
    CBookDescription& Description() { return description_; }

protected:
    void OnSize(int width, int height) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    CBookOutput tree_;
    CBookDescription description_;
    document::CTarvexDoc& doc_;
};

}  // namespace panes
