// The key tree: the local computer and remembered remote computers with their keys, filled
// as the user opens them, with the key commands of the registry model.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/document.h"
#include "framework/handles.h"
#include "ids.h"

namespace panes {

// Item data bits.
enum : LPARAM { kItemRoot = 2, kItemComputer = 4, kItemFailed = 8, kItemLocal = 16 };
enum : int { kPictureComputer = 0, kPictureKey = 1, kPictureOpenKey = 2, kPictureNoAccess = 5,
             kPictureComputerFailed = 6 };

class CRegTree : public fw::View {
public:
    explicit CRegTree(document::CTarvexDoc& doc) : doc_(doc) {}
    ~CRegTree() override;

    bool Create(HWND parent);
    HWND Hwnd() const { return tree_.Hwnd(); }

    std::wstring ItemPath(HTREEITEM item) const;
    std::wstring ItemText(HTREEITEM item) const;
    LPARAM ItemData(HTREEITEM item) const;
    HTREEITEM FindChildPath(HTREEITEM start, const std::wstring& relative, bool expand);
    HTREEITEM FindItemByPath(const std::wstring& path, bool expand);
    HTREEITEM LocalItem() const { return local_; }
    HTREEITEM AddComputerItem(const std::wstring& name);
    void FillChildren(HTREEITEM item);
    LONG ConnectComputerItem(HTREEITEM item);
    void SetCommandItem(HTREEITEM item) { command_ = item; }
    // Reads the children of the current key's item again when they were read before (after
    // an import or a refresh changed them behind the tree's back).
    void RereadAddress();

    void OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) override;
    bool OnNotify(NMHDR* header, LRESULT& result);
    bool OnCommand(UINT id);
    bool CommandState(UINT id, bool& enabled);
    void ShowContextMenuAt(POINT screen, bool keyboard);
    // Drag and drop through the mouse messages of the pane that holds the tree.
    bool OnMouse(UINT msg, POINT client);
    // Ends a drag without dropping (Esc, or the mouse captured by another window).
    void EndDrag();
    bool Dragging() const { return dragging_; }
    // A key dragged from elsewhere (the value list) dropped at a screen point.
    void DropKey(const std::wstring& source, POINT screen);

private:
    // The tree font, and the themed background colour, from the settings.
    void ApplyLook();
    HTREEITEM AddItem(HTREEITEM parent, const std::wstring& text, LPARAM data, int picture);
    bool Expanded(HTREEITEM item) const;
    bool ExpandedOnce(HTREEITEM item) const;
    HTREEITEM ChildNamed(HTREEITEM parent, const std::wstring& name) const;
    void Reread(HTREEITEM item);
    void Follow();
    void NewKey();
    void DeleteKey();
    void Copy(bool cut);
    void Paste();
    bool EndLabelEdit(HTREEITEM item, const wchar_t* text);
    void TakeOwnership();
    void EditPermissions();
    void AddBookmark();
    std::wstring Marker(const std::wstring& parentPath) const;

    document::CTarvexDoc& doc_;
    fw::TreeView tree_;
    fw::ImageList images_;
    fw::Font font_;
    HTREEITEM local_ = nullptr;
    HTREEITEM command_ = nullptr;
    bool newKey_ = false;
    bool dragging_ = false;
    fw::ImageList dragImage_;
    bool following_ = false;
};


}  // namespace panes
