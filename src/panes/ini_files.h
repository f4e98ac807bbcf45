// The INI file list: a node of the tools tree whose children are the INI and INF files the user
// has opened, each opening the INI editor page. The list is kept under the profile's section
// "file list" as "file1", "file2" and so on.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"

namespace panes {

class IniFileList {
public:
    static constexpr const wchar_t* kSection = L"file list";

    explicit IniFileList(document::CTarvexDoc& doc) : doc_(doc) {}
    // Fills the node with the stored files, in their order.
    void Attach(fw::TreeView tree, HTREEITEM node);
    HTREEITEM Node() const { return node_; }
    // The node itself, or one of its file items.
    bool Holds(HTREEITEM item) const;
    std::vector<std::wstring> Files() const;
    // The file as the last item, selected (which opens it); the list is stored at once.
    HTREEITEM AddFile(const std::wstring& path);
    // Takes the item out of the list; the file itself stays.
    void RemoveFile(HTREEITEM item);
    // Writes the list anew, numbered from 1 in tree order; false after a message.
    bool Store() const;
    // The open dialog, then AddFile.
    void ChooseAndAdd();
    // The tree's notices about the node and its items; true when taken.
    bool OnNotify(NMHDR* header, LRESULT& result);
    // The menu of the node or a file item at a screen point.
    void ShowMenu(HTREEITEM item, POINT screen);
    // Runs a command of the list's menu on the item.
    void RunCommand(UINT id, HTREEITEM item);

    // The open dialog: the chosen path, or empty. Tests put their own.
    std::function<std::wstring(HWND owner)> chooseFile;

private:
    document::CTarvexDoc& doc_;
    std::wstring PathOf(HTREEITEM item) const;

    fw::TreeView tree_;
    HTREEITEM node_ = nullptr;
    // The full path of each file item.
    std::vector<std::pair<HTREEITEM, std::wstring>> paths_;
    bool removing_ = false;  // an item is being taken out: selections open nothing
    bool choosing_ = false;  // the open dialog is up
};

}  // namespace panes
