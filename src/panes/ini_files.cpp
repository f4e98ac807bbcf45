/*
 * Keeps the INI file list node of a tree: Attach reads "file1", "file2" and onward from the
 * profile and inserts one child per path, and AddFile and RemoveFile change the tree and paths_
 * together and write the list back at once through Store. OnNotify turns tree notices into
 * actions: a file item opens through a "\\.\Rini:" address, while the node asks for a file through
 * chooseFile. ShowMenu trims the menu resource to the item's kind and passes the chosen command to
 * RunCommand. The flags removing_ and choosing_ stop deletions from opening files and stop a
 * second dialog from opening.
 */
#include "panes/ini_files.h"

#include <commdlg.h>

#include "dialogs/message.h"
#include "framework/app.h"
#include "framework/handles.h"
#include "ids.h"

namespace panes {
namespace {

// Returns the chosen path, or empty when the dialog is cancelled or fails; the buffer starts
// empty, so no name is offered.
std::wstring OpenDialog(HWND owner) {
    wchar_t file[MAX_PATH] = L"";
    // The filter text holds "|" where the dialog wants its zeros.
    std::wstring filter = fw::LoadText(IDS_INI_FILTER);
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    // The dialog's filter list ends in two zeros: this one and the string's own terminator.
    filter += L'\0';
    const std::wstring title = fw::LoadText(IDS_INI_OPEN_TITLE);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
    return ::GetOpenFileNameW(&ofn) ? std::wstring(file) : std::wstring();
}

// For example, "C:\dir\a.ini" gives "a.ini"; a path with no backslash comes back whole.
std::wstring FileName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

void IniFileList::Attach(fw::TreeView tree, HTREEITEM node) {
    tree_ = tree;
    node_ = node;
    if (!chooseFile) chooseFile = OpenDialog;
    // Stops at the first empty entry, so with file1 and file2 set and file3 empty, two items are
    // made and any later entries stay unread.
    for (int n = 1;; ++n) {
        const std::wstring path = doc_.Profile().GetString(kSection, L"file" + std::to_wstring(n));
        if (path.empty()) break;
        paths_.push_back({tree_.InsertItem(node_, FileName(path), 0), path});
    }
}

bool IniFileList::Holds(HTREEITEM item) const {
    // Only the node and its direct children count; a null item, or a list not yet attached, gives
    // false.
    return item && node_ && (item == node_ || tree_.Parent(item) == node_);
}

// A linear search; an item not in paths_ gives an empty path.
std::wstring IniFileList::PathOf(HTREEITEM item) const {
    for (const auto& p : paths_)
        if (p.first == item) return p.second;
    return {};
}

std::vector<std::wstring> IniFileList::Files() const {
    std::vector<std::wstring> files;
    if (!node_) return files;
    for (HTREEITEM c = tree_.Child(node_); c; c = tree_.Next(c)) files.push_back(PathOf(c));
    return files;
}

bool IniFileList::Store() const {
    // The new values first and only then the ones past the end, so a failure half-way never
    // leaves the stored list shorter than it was.
    const fw::Profile& profile = doc_.Profile();
    bool stored = true;
    int n = 0;
    // The write comes before `&& stored`, so every entry is still written after one fails.
    for (const std::wstring& path : Files())
        stored = profile.WriteString(kSection, L"file" + std::to_wstring(++n), path) && stored;
    // Continues past the last written number, so a list that shrank from five files to three
    // deletes file4 and file5 and stops at the empty file6.
    for (++n; stored && !profile.GetString(kSection, L"file" + std::to_wstring(n)).empty(); ++n)
        stored = profile.DeleteEntry(kSection, L"file" + std::to_wstring(n));
    if (!stored) dialogs::ShowTextMessage(dialogs::kMessageError, IDS_INI_LIST_NOT_STORED);
    return stored;
}

HTREEITEM IniFileList::AddFile(const std::wstring& path) {
    if (!node_ || path.empty()) return nullptr;
    HTREEITEM item = tree_.InsertItem(node_, FileName(path), 0);
    if (!item) return nullptr;
    paths_.push_back({item, path});
    // Kept at once, so a program that does not end normally still knows the file.
    Store();
    tree_.Expand(node_, TVE_EXPAND);
    tree_.Select(item);
    return item;
}

void IniFileList::RemoveFile(HTREEITEM item) {
    // Only file items are removed; the node itself never is.
    if (!item || tree_.Parent(item) != node_) return;
    {
        // The selection moving on to a neighbour opens nothing.
        removing_ = true;
        tree_.DeleteItem(item);
        removing_ = false;
    }
    for (auto it = paths_.begin(); it != paths_.end(); ++it) {
        if (it->first == item) {
            paths_.erase(it);
            break;
        }
    }
    Store();
}

void IniFileList::ChooseAndAdd() {
    // One dialog at a time: selections while it is open ask for no second one.
    if (choosing_ || !chooseFile) return;
    choosing_ = true;
    // The owner is the top-level window holding the tree.
    const std::wstring path = chooseFile(::GetAncestor(tree_.Hwnd(), GA_ROOT));
    choosing_ = false;
    if (!path.empty()) AddFile(path);
}

void IniFileList::RunCommand(UINT id, HTREEITEM item) {
    switch (id) {
    case ID_FILE_IMPORT: ChooseAndAdd(); break;
    case ID_KEY_EXPAND: tree_.Expand(node_, TVE_EXPAND); break;
    case ID_KEY_COLLAPSE: tree_.Expand(node_, TVE_COLLAPSE); break;
    case ID_EDIT_OPEN:
        // Opens only an item that is already selected; otherwise it selects it, and
        // TVN_SELCHANGEDW then opens it.
        if (tree_.Selection() == item) doc_.OpenAddress(L"\\\\.\\Rini:" + PathOf(item));
        else tree_.Select(item);
        break;
    case ID_EDIT_DELETE: RemoveFile(item); break;
    default: break;
    }
}

void IniFileList::ShowMenu(HTREEITEM item, POINT screen) {
    if (!Holds(item)) return;
    fw::Menu menu(::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_INI_LIST_MENU)));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu.get(), 0);
    // The node's menu offers import, expand and collapse; a file's menu offers open and delete.
    if (item == node_) {
        ::DeleteMenu(popup, ID_EDIT_OPEN, MF_BYCOMMAND);
        ::DeleteMenu(popup, ID_EDIT_DELETE, MF_BYCOMMAND);
        // Of expand and collapse, the one that applies, as the default; neither without files.
        const bool expanded = tree_.HasState(node_, TVIS_EXPANDED);
        const bool any = tree_.Child(node_) != nullptr;
        ::DeleteMenu(popup, expanded ? ID_KEY_EXPAND : ID_KEY_COLLAPSE, MF_BYCOMMAND);
        // For example, an expanded node with files shows only collapse, as the default; a node
        // with no files shows neither.
        if (!any) ::DeleteMenu(popup, expanded ? ID_KEY_COLLAPSE : ID_KEY_EXPAND, MF_BYCOMMAND);
        else ::SetMenuDefaultItem(popup, expanded ? ID_KEY_COLLAPSE : ID_KEY_EXPAND, FALSE);
    } else {
        ::DeleteMenu(popup, ID_FILE_IMPORT, MF_BYCOMMAND);
        ::DeleteMenu(popup, ID_KEY_EXPAND, MF_BYCOMMAND);
        ::DeleteMenu(popup, ID_KEY_COLLAPSE, MF_BYCOMMAND);
        ::SetMenuDefaultItem(popup, ID_EDIT_OPEN, FALSE);
    }
    // With TPM_RETURNCMD the command is returned instead of sent; 0 means the menu was dismissed.
    const UINT id = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                                       tree_.Hwnd(), nullptr));
    if (id) RunCommand(id, item);
}

bool IniFileList::OnNotify(NMHDR* header, LRESULT& result) {
    if (!node_ || header->hwndFrom != tree_.Hwnd()) return false;
    switch (header->code) {
    case TVN_SELCHANGEDW: {
        // A file item opens as it is selected, and the list node asks for a file to open.
        // Arrow keys only pass over the node (a dialog at every step would trap keyboard
        // users); Enter asks there.
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        HTREEITEM item = info->itemNew.hItem;
        // Selection changes caused by a deletion, and items outside the list, are left to other
        // handlers.
        if (removing_ || !Holds(item)) return false;
        if (item == node_) {
            if (info->action != TVC_BYKEYBOARD) ChooseAndAdd();
        } else {
            doc_.OpenAddress(L"\\\\.\\Rini:" + PathOf(item));
        }
        return true;
    }
    case NM_DBLCLK:
    case NM_RETURN: {
        HTREEITEM item = tree_.Selection();
        if (item == node_) {
            ChooseAndAdd();
        } else if (Holds(item)) {
            doc_.OpenAddress(L"\\\\.\\Rini:" + PathOf(item));
        } else {
            return false;
        }
        // A result of 1 tells the tree that the default handling is replaced.
        result = 1;
        return true;
    }
    case NM_RCLICK: {
        const DWORD pos = ::GetMessagePos();
        // The casts to short keep negative coordinates on monitors left of or above the primary
        // one.
        POINT screen{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        POINT client = screen;
        ::ScreenToClient(tree_.Hwnd(), &client);
        HTREEITEM item = tree_.HitTest(client);
        if (!Holds(item)) return false;
        ShowMenu(item, screen);
        result = 1;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace panes
