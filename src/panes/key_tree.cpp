/*
 * Shows registry keys as a tree under the local computer and any remembered remote computers, and
 * turns tree actions into registry changes through the document. Each item's data holds flag bits
 * (computer, local, root, failed). Key items get their pictures and child buttons from
 * TVN_GETDISPINFOW, which opens the key on each request, and get their children only on first
 * expansion. Selecting an item opens its path in the document and notifies the other views, and
 * OnUpdate moves or edits the tree when they change things. following_ marks selections the tree
 * makes itself so they are not sent back, and command_ names the item that menu, keyboard and drag
 * commands act on.
 */
#include "panes/key_tree.h"

#include "panes/bookmarks.h"

#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <vector>

#include "dialogs/message.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "journal/journal.h"
#include "dialogs/connect_dialog.h"
#include "editors/permissions.h"
#include "registry/ownership.h"
#include "registry/enumeration.h"
#include "registry/key_ops.h"
#include "registry/locations.h"

namespace panes {
namespace {

// 0, or the error that kept the text off the clipboard (another program holding it).
DWORD PutText(HWND owner, const std::wstring& text) {
    // GetLastError can be 0 after a failed open, so ERROR_ACCESS_DENIED stands in for it and the
    // caller always gets a nonzero code on failure.
    if (!::OpenClipboard(owner)) return ::GetLastError() ? ::GetLastError() : ERROR_ACCESS_DENIED;
    ::EmptyClipboard();
    // Starts as out-of-memory so that a failed GlobalAlloc or GlobalLock reports that code without
    // another assignment.
    DWORD rc = ERROR_NOT_ENOUGH_MEMORY;
    // Includes the terminating null: a 6-character path such as "HKEY_A" takes (6 + 1) * 2 = 14
    // bytes.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* p = ::GlobalLock(memory)) {
            std::memcpy(p, text.c_str(), bytes);
            ::GlobalUnlock(memory);
            // On success the clipboard owns the memory; only a failed SetClipboardData leaves it
            // ours to free below.
            rc = ::SetClipboardData(CF_UNICODETEXT, memory) ? ERROR_SUCCESS
                 : ::GetLastError()                         ? ::GetLastError()
                                                            : ERROR_ACCESS_DENIED;
        }
        if (rc != ERROR_SUCCESS) ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return rc;
}

}  // namespace

// Pairs with AddView at the end of Create, so no update reaches the tree after it is destroyed.
CRegTree::~CRegTree() {
    doc_.RemoveView(this);
}

// Returns false only when the tree control itself cannot be created. The tracking and
// single-expand styles come from the settings read here, so later settings changes reach only the
// font and colour (ApplyLook).
bool CRegTree::Create(HWND parent) {
    const document::Settings& s = doc_.CurrentSettings();
    DWORD style = WS_CHILD | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                  TVS_SHOWSELALWAYS | TVS_EDITLABELS;
    if (s.trackSelection) style |= TVS_TRACKSELECT;
    if (s.singleExpand) style |= TVS_SINGLEEXPAND;
    tree_ = fw::TreeView(::CreateWindowExW(0, WC_TREEVIEWW, L"", style, 0, 0, 10, 10, parent, nullptr,
                                           fw::ProgramInstance(), nullptr));
    if (!tree_) return false;
    // Icon size follows the parent's DPI; the image list order must match the kPicture indices
    // used on items.
    const int iconSize = fw::SmallIconSize(fw::WindowDpi(parent));
    images_.reset(::ImageList_Create(iconSize, iconSize, ILC_COLOR32 | ILC_MASK, 7, 0));
    // Pictures 3 and 4 are no item's: the key picture holds their places.
    for (UINT id : {IDI_COMPUTER, IDI_KEY, IDI_KEY_OPEN, IDI_KEY, IDI_KEY, IDI_ITEM_ERROR, IDI_COMPUTER_FAILED}) {
        fw::Icon icon(fw::LoadIconAt(fw::ProgramInstance(), id, iconSize));
        ::ImageList_AddIcon(images_.get(), icon.get());
    }
    tree_.SetImageList(images_.get());
    ApplyLook();

    // The local computer item comes first and holds the flags kItemComputer | kItemLocal. ItemPath
    // stops at it, so local keys have paths starting at their root name.
    local_ = AddItem(TVI_ROOT, doc_.ComputerName(), kItemComputer | kItemLocal, kPictureComputer);
    // Root items take their pictures from TVN_GETDISPINFOW, so a root that cannot be opened shows
    // the no-access picture.
    for (const std::wstring& root : reg::MachineRootList(L"", doc_.ComputerName(), doc_.Version()).names)
        AddItem(local_, root, kItemRoot, I_IMAGECALLBACK);
    tree_.Expand(local_, TVE_EXPAND);
    // Selecting with following_ set lets TVN_SELCHANGEDW record command_ without opening an
    // address or notifying the document.
    following_ = true;
    tree_.Select(local_);
    following_ = false;
    // Remembered computers are listed as "\\name" with their roots, but nothing connects until the
    // item is expanded or selected.
    for (const std::wstring& name : doc_.Machines().Names()) AddComputerItem(L"\\\\" + name);
    // Registered last, so document updates never see a half-built tree.
    doc_.AddView(this);
    return true;
}

// Safe to call again at any time: kHintSettings does so to pick up new font and colour settings.
void CRegTree::ApplyLook() {
    const document::Settings& s = doc_.CurrentSettings();
    fw::Font font = fw::CreatePointFont(s.treeFont.name, s.treeFont.size, s.treeFont.bold != 0, s.treeFont.italic != 0,
                                        fw::WindowDpi(tree_.Hwnd()));
    // The new font is set on the tree before font_ releases the old one, so the control never
    // holds a handle that is already gone.
    tree_.SetFont(font.get(), true);
    font_ = std::move(font);
    // CLR_NONE gives the control back its default background when themed colours are off.
    tree_.SetBackColor(s.useTheme ? s.themedListBackground : CLR_NONE);
}

// Appends the item at the end of parent's children; callers that need order sort first
// (FillChildren).
HTREEITEM CRegTree::AddItem(HTREEITEM parent, const std::wstring& text, LPARAM data, int picture) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    ins.item.pszText = const_cast<wchar_t*>(text.c_str());
    ins.item.lParam = data;
    ins.item.iImage = picture;
    ins.item.iSelectedImage = picture;
    // Computer items always claim one child so their expand button shows before any connection;
    // other items report children through TVN_GETDISPINFOW.
    ins.item.cChildren = (data & kItemComputer) ? 1 : I_CHILDRENCALLBACK;
    return tree_.InsertItem(ins);
}

HTREEITEM CRegTree::AddComputerItem(const std::wstring& name) {
    HTREEITEM item = AddItem(TVI_ROOT, name, kItemComputer, kPictureComputer);
    // The roots are listed from the bare machine name, while the item text keeps the leading
    // backslashes that FindItemByPath matches on.
    for (const std::wstring& root : reg::MachineRootList(reg::StripMachinePrefix(name), L"", doc_.Version()).names)
        AddItem(item, root, kItemRoot, I_IMAGECALLBACK);
    return item;
}

// Buffer sized one past the longest key name to leave room for the terminator.
std::wstring CRegTree::ItemText(HTREEITEM item) const { return tree_.ItemText(item, reg::kLongestName + 1); }

LPARAM CRegTree::ItemData(HTREEITEM item) const { return tree_.ItemData(item); }

// Joins item texts up to, but not including, the local computer item: "Software" under
// HKEY_CURRENT_USER gives "HKEY_CURRENT_USER\Software", the same under remote "\\PC" gives
// "\\PC\HKEY_CURRENT_USER\Software", and the local item itself gives "".
std::wstring CRegTree::ItemPath(HTREEITEM item) const {
    std::wstring path;
    for (HTREEITEM i = item; i && i != local_; i = tree_.Parent(i))
        path = path.empty() ? ItemText(i) : ItemText(i) + L"\\" + path;
    return path;
}

bool CRegTree::Expanded(HTREEITEM item) const {
    return tree_.HasState(item, TVIS_EXPANDED);
}

// Set by the control after the first expansion; children exist in the tree only from then on, so
// handlers that add or reread items check this first.
bool CRegTree::ExpandedOnce(HTREEITEM item) const {
    return tree_.HasState(item, TVIS_EXPANDEDONCE);
}

// Case-insensitive linear scan of the children already in the tree; returns nullptr when none
// matches.
HTREEITEM CRegTree::ChildNamed(HTREEITEM parent, const std::wstring& name) const {
    for (HTREEITEM child = tree_.Child(parent); child; child = tree_.Next(child))
        if (reg::EqualNoCase(ItemText(child), name)) return child;
    return nullptr;
}

// Walks relative one backslash-separated name at a time from start. With expand, each level is
// expanded first so TVN_ITEMEXPANDINGW fills its children before the lookup; without it, unloaded
// levels return nullptr.
HTREEITEM CRegTree::FindChildPath(HTREEITEM start, const std::wstring& relative, bool expand) {
    // A relative path equal to start's own text means start itself.
    if (reg::EqualNoCase(ItemText(start), relative)) return start;
    HTREEITEM item = start;
    size_t from = 0;
    while (from <= relative.size()) {
        size_t slash = relative.find(L'\\', from);
        // For "HKEY_CURRENT_USER\Software": part is "HKEY_CURRENT_USER", then from moves to 18 and
        // part becomes "Software", whose lookup ends the walk.
        std::wstring part = relative.substr(from, slash == std::wstring::npos ? std::wstring::npos : slash - from);
        if (expand) tree_.Expand(item, TVE_EXPAND);
        item = ChildNamed(item, part);
        if (!item || slash == std::wstring::npos) return item;
        from = slash + 1;
    }
    return item;
}

// Returns nullptr for an empty path or one matching no computer. Paths starting with "HKEY_" are
// local, and any other path must start with a remote computer's item text.
HTREEITEM CRegTree::FindItemByPath(const std::wstring& path, bool expand) {
    if (path.empty()) return nullptr;
    if (reg::EqualNoCase(path, ItemText(local_))) return local_;
    if (reg::StartsWithNoCase(path, L"HKEY_")) return FindChildPath(local_, path, expand);
    for (HTREEITEM top = tree_.Root(); top; top = tree_.Next(top)) {
        if (top == local_) continue;
        // The whole computer name: with \\PC in the tree, \\PC2 is another computer.
        std::wstring name = ItemText(top);
        if (!reg::StartsWithNoCase(path, name)) continue;
        // A path that is just "\\PC", or "\\PC\", names the computer item itself.
        if (path.size() == name.size()) return top;
        // Requires a backslash right after the name: "\\PC2\HKEY_USERS" passes the prefix test
        // against "\\PC" but has '2' there and is skipped.
        if (path[name.size()] != L'\\') continue;
        if (path.size() == name.size() + 1) return top;
        return FindChildPath(top, path.substr(name.size() + 1), expand);
    }
    return nullptr;
}

// Does nothing if the key cannot be opened, leaving the item without children.
void CRegTree::FillChildren(HTREEITEM item) {
    reg::Key key;
    if (reg::OpenKeyByPath(ItemPath(item), KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return;
    // Subkey count and longest name size let the name list and the reader's buffer be sized once;
    // the count also bounds the enumeration.
    DWORD count = 0, longest = 0;
    ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::wstring> names;
    names.reserve(count);
    reg::SubkeyReader subkeys;
    subkeys.Reserve(longest);
    subkeys.Enumerate(key.get(), [&](const reg::SubkeyItem& item) { names.emplace_back(item.name); }, count);
    // Sorted here, then added in one pass with drawing held back.
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    tree_.SetRedraw(false);
    for (const std::wstring& child : names) AddItem(item, child, 0, I_IMAGECALLBACK);
    // Redraw is turned back on after the last insert so the control repaints once.
    tree_.SetRedraw(true);
}

// Connects the named remote computer and updates its item for either outcome. TVIS_EXPANDEDONCE is
// set so the expanding handler does not connect again.
LONG CRegTree::ConnectComputerItem(HTREEITEM item) {
    LONG rc = reg::ConnectRemoteMachine(ItemText(item), CONNECT_INTERACTIVE);
    TVITEMW tv{};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM | TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = TVIS_EXPANDEDONCE;
    tv.state = TVIS_EXPANDEDONCE;
    // Already-connected and remembered results count as success; each of them is returned as
    // ERROR_SUCCESS so callers test only that.
    bool ok = rc == ERROR_SUCCESS || rc == ERROR_ALREADY_ASSIGNED || rc == ERROR_ALREADY_EXISTS ||
              rc == ERROR_DEVICE_ALREADY_REMEMBERED;
    // On failure the item is collapsed, its button removed (no children) and kItemFailed added
    // with the failed picture.
    if (!ok) tree_.Expand(item, TVE_COLLAPSE);
    tv.iImage = tv.iSelectedImage = ok ? kPictureComputer : kPictureComputerFailed;
    tv.cChildren = ok ? 1 : 0;
    tv.lParam = ok ? kItemComputer : kItemComputer | kItemFailed;
    tree_.SetItem(tv);
    return ok ? ERROR_SUCCESS : rc;
}

// TVE_COLLAPSERESET drops the children and clears TVIS_EXPANDEDONCE, so the next expansion reads
// them from the registry again. cChildren goes back to the callback so the button reflects the
// current subkey count.
void CRegTree::Reread(HTREEITEM item) {
    // Any item that had ever been expanded, even if now collapsed, is expanded again after the
    // reset.
    bool wasOpen = Expanded(item) || ExpandedOnce(item);
    tree_.Expand(item, TVE_COLLAPSE | TVE_COLLAPSERESET);
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = item;
    tv.cChildren = I_CHILDRENCALLBACK;
    tree_.SetItem(tv);
    if (wasOpen) tree_.Expand(item, TVE_EXPAND);
}

// Rereads the current address's item only if its children were loaded; it looks without expanding
// and skips computer items.
void CRegTree::RereadAddress() {
    HTREEITEM item = FindItemByPath(doc_.CurrentAddress(), false);
    if (item && !(ItemData(item) & kItemComputer) && ExpandedOnce(item)) Reread(item);
}

// "1" when the selected item's path equals parentPath, "" otherwise; the result travels as the
// third field of change notices.
std::wstring CRegTree::Marker(const std::wstring& parentPath) const {
    HTREEITEM selected = tree_.Selection();
    return selected && reg::EqualNoCase(ItemPath(selected), parentPath) ? L"1" : L"";
}

// Selects the item for the document's address, expanding the levels on the way; an empty address
// selects the local computer. An address not found leaves the selection as it was.
void CRegTree::Follow() {
    const std::wstring& address = doc_.CurrentAddress();
    following_ = true;
    if (address.empty()) {
        tree_.Select(local_);
    } else if (HTREEITEM item = FindItemByPath(address, true)) {
        tree_.Select(item);
        tree_.EnsureVisible(item);
    }
    following_ = false;
}

void CRegTree::OnUpdate(fw::View* sender, int hint, const fw::ChangeNotice* notice) {
    // Notices this tree sent itself are ignored; it has already changed its own items.
    if (sender == this) return;
    HTREEITEM selected = tree_.Selection();
    switch (hint) {
    case document::kHintAddress:
    case document::kHintFirstUpdate:
        // The first update moves the tree only when the document shows no page; an address change
        // always does.
        if (doc_.Page().kind == document::kNoPage || hint == document::kHintAddress) Follow();
        return;
    case document::kHintKeyAdded: {
        if (!notice) return;
        // Under the key the notice names; the selected key when it names none.
        HTREEITEM parent = notice->path.empty() ? selected : FindItemByPath(notice->path, false);
        // Only a parent whose children are loaded gets the item, and only if not already present;
        // an unloaded parent reads it from the registry on first expansion.
        if (parent && ExpandedOnce(parent) && !ChildNamed(parent, notice->name))
            AddItem(parent, notice->name, 0, I_IMAGECALLBACK);
        return;
    }
    case document::kHintKeyRemoved:
        // Removes whatever item is selected, not one named by a notice; command_ is cleared as it
        // may have referred to it.
        if (selected) tree_.DeleteItem(selected);
        command_ = nullptr;
        return;
    case document::kHintKeyRenamed: {
        if (!notice) return;
        HTREEITEM item = FindItemByPath(notice->path, false);
        // The notice's name is the full new path (as EndLabelEdit sends it), so only the part
        // after the last backslash becomes the text: "HKEY_CURRENT_USER\A\New" gives "New". With
        // no backslash, npos + 1 is 0 and the whole name is used.
        if (item) tree_.SetItemText(item, notice->name.substr(notice->name.find_last_of(L'\\') + 1));
        return;
    }
    case document::kHintKeyDeleted: {
        if (!notice) return;
        // Here the notice carries the parent path and the key name separately, joined to find the
        // item.
        HTREEITEM item = FindItemByPath(notice->path + L"\\" + notice->name, false);
        if (!item) return;
        if (item == command_) command_ = nullptr;
        tree_.DeleteItem(item);
        return;
    }
    case document::kHintKeyCreated: {
        if (!notice) return;
        // Unlike kHintKeyAdded, an empty path does not fall back to the selection: the notice is
        // ignored.
        HTREEITEM parent = notice->path.empty() ? nullptr : FindItemByPath(notice->path, false);
        if (parent && ExpandedOnce(parent) && !ChildNamed(parent, notice->name))
            AddItem(parent, notice->name, 0, I_IMAGECALLBACK);
        return;
    }
    case document::kHintSettings:
        ApplyLook();
        return;
    case document::kHintMachineConnected: {
        if (!notice) return;
        // The notice carries the bare computer name; the item is added only if no item for it
        // exists yet.
        std::wstring name = L"\\\\" + notice->path;
        if (!FindItemByPath(name, true)) AddComputerItem(name);
        return;
    }
    default:
        return;
    }
}

// Returns false for other controls and unhandled codes so the caller can pass them on; result is
// meaningful only when true is returned.
bool CRegTree::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != tree_.Hwnd()) return false;
    switch (header->code) {
    // Opens the key on each request: a key that cannot be opened with KEY_READ shows the no-access
    // picture and no button, and one with no subkeys shows no button.
    case TVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        reg::Key key;
        bool open = reg::OpenKeyByPath(ItemPath(info->item.hItem), KEY_READ, key) == ERROR_SUCCESS;
        DWORD subkeys = 0;
        if (open)
            ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (info->item.mask & TVIF_CHILDREN) info->item.cChildren = open && subkeys > 0 ? 1 : 0;
        if (info->item.mask & TVIF_IMAGE) info->item.iImage = open ? kPictureKey : kPictureNoAccess;
        if (info->item.mask & TVIF_SELECTEDIMAGE) info->item.iSelectedImage = open ? kPictureOpenKey : kPictureNoAccess;
        result = 0;
        return true;
    }
    // result FALSE lets the expansion go ahead, TRUE cancels it. Collapses and items already
    // filled need no work.
    case TVN_ITEMEXPANDINGW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        HTREEITEM item = info->itemNew.hItem;
        result = FALSE;
        if (ExpandedOnce(item) || info->action != TVE_EXPAND) return true;
        HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        LPARAM data = ItemData(item);
        // A remote computer that cannot be connected cancels its own expansion; the local computer
        // and connected computers already hold their roots.
        if ((data & kItemComputer) && !(data & kItemLocal) && ConnectComputerItem(item) != ERROR_SUCCESS) {
            ::SetCursor(previous);
            result = TRUE;
            return true;
        }
        if (!(data & kItemComputer)) FillChildren(item);  // sorted as they go in
        ::SetCursor(previous);
        return true;
    }
    // command_ follows the selection even during following_ selections, which stop here before
    // opening any address.
    case TVN_SELCHANGEDW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        HTREEITEM item = info->itemNew.hItem;
        command_ = item;
        if (following_ || !item) return true;
        LPARAM data = ItemData(item);
        if ((data & kItemComputer) && !(data & kItemLocal)) {
            LONG rc = ConnectComputerItem(item);
            // A failed connection puts the previous item back with following_ set, so that
            // reselection neither connects nor opens an address.
            if (rc != ERROR_SUCCESS) {
                following_ = true;
                tree_.Select(info->itemOld.hItem);
                following_ = false;
                dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
                return true;
            }
        }
        // Other views hear of the new address with this tree as sender, which OnUpdate ignores.
        doc_.OpenAddress(ItemPath(item));
        doc_.UpdateAllViews(this, document::kHintAddress);
        return true;
    }
    case TVN_BEGINLABELEDITW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        command_ = info->item.hItem;
        // Every item may start editing; EndLabelEdit refuses computers and roots when the edit
        // ends.
        result = FALSE;
        return true;
    }
    case TVN_ENDLABELEDITW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        // TRUE keeps the typed text in the item, FALSE puts the old text back; pszText is null
        // when the edit was cancelled.
        result = EndLabelEdit(info->item.hItem, info->item.pszText) ? TRUE : FALSE;
        return true;
    }
    case TVN_BEGINDRAGW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        HTREEITEM item = info->itemNew.hItem;
        LPARAM data = ItemData(item);
        // Roots and computers cannot be dragged; the warning is shown and no drag starts.
        if ((data & kItemRoot) || (data & kItemComputer)) {
            dialogs::ShowTextMessage(dialogs::kMessageWarning, IDS_ROOT_NOT_MOVABLE);
            return true;
        }
        if (dragging_) return true;
        dragging_ = true;
        command_ = item;
        // The drag still runs without a drag image; every image call checks dragImage_ first.
        dragImage_.reset(tree_.CreateDragImage(item));
        if (dragImage_) {
            ::ImageList_BeginDrag(dragImage_.get(), 0, 0, 0);
            ::ImageList_DragEnter(tree_.Hwnd(), info->ptDrag.x, info->ptDrag.y);
        }
        ::SetCapture(::GetParent(tree_.Hwnd()));
        return true;
    }
    case TVN_KEYDOWN: {
        auto* key = reinterpret_cast<NMTVKEYDOWN*>(header);
        if (key->wVKey == VK_ESCAPE && dragging_) {
            EndDrag();
            result = TRUE;
            return true;
        }
        // Delete without Ctrl deletes as Ctrl+Delete does (the same question first).
        bool plain = ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0 && ::GetKeyState(VK_SHIFT) >= 0;
        if (key->wVKey == VK_DELETE && plain) {
            command_ = tree_.Selection();
            OnCommand(ID_EDIT_DELETE);
            result = TRUE;
            return true;
        }
        return false;
    }
    case NM_RCLICK: {
        POINT pt;
        ::GetCursorPos(&pt);
        ShowContextMenuAt(pt, false);
        result = TRUE;
        return true;
    }
    default:
        return false;
    }
}

// Handles mouse messages only while a drag is running; false lets the caller treat the message
// normally.
bool CRegTree::OnMouse(UINT msg, POINT client) {
    if (!dragging_) return false;
    POINT inTree = client;
    ::MapWindowPoints(::GetParent(tree_.Hwnd()), tree_.Hwnd(), &inTree, 1);
    HTREEITEM target = tree_.HitTest(inTree);
    if (msg == WM_MOUSEMOVE) {
        if (dragImage_) ::ImageList_DragMove(inTree.x, inTree.y);
        if (target) {
            // The drag image is hidden while the drop highlight and scrolling repaint the tree,
            // then shown again.
            if (dragImage_) ::ImageList_DragShowNolock(FALSE);
            tree_.SelectDropTarget(target);
            tree_.EnsureVisible(target);
            if (dragImage_) ::ImageList_DragShowNolock(TRUE);
        }
        return true;
    }
    // Other mouse messages pass through even while dragging.
    if (msg != WM_LBUTTONUP) return false;
    // The drag ends before the target is checked, so every drop (even a refused one) ends it.
    EndDrag();
    HTREEITEM parent = tree_.Parent(command_);
    // No target, the dragged key itself, its current parent or a computer item cannot take the
    // drop.
    if (!target || target == command_ || target == parent || (ItemData(target) & kItemComputer)) {
        ::MessageBeep(0);
        return true;
    }
    // A key dropped into its own subtree would be copied into what it then deletes.
    if (reg::IsSameOrBelow(ItemPath(target), ItemPath(command_))) {
        ::MessageBeep(0);
        return true;
    }
    // The document does the move and tells the views what changed.
    doc_.MoveKeyByDrag(ItemPath(command_), ItemPath(target));
    return true;
}

void CRegTree::EndDrag() {
    if (!dragging_) return;
    // Cleared first: letting go of the mouse below reports a capture change that comes back here.
    dragging_ = false;
    if (dragImage_) {
        ::ImageList_DragLeave(tree_.Hwnd());
        ::ImageList_EndDrag();
        dragImage_.reset();
    }
    tree_.SelectDropTarget(nullptr);
    // Releases the capture only if the parent still holds it.
    if (::GetCapture() == ::GetParent(tree_.Hwnd())) ::ReleaseCapture();
}

// Takes a key dragged from outside this tree, given by its path, and moves it under the item at
// the screen point.
void CRegTree::DropKey(const std::wstring& source, POINT screen) {
    POINT inTree = screen;
    ::ScreenToClient(tree_.Hwnd(), &inTree);
    HTREEITEM target = tree_.HitTest(inTree);
    if (!target || (ItemData(target) & kItemComputer)) {
        ::MessageBeep(0);
        return;
    }
    std::wstring destination = ItemPath(target);
    // Onto itself or its own parent: nothing to move.
    if (reg::EqualNoCase(destination, source) || reg::EqualNoCase(destination, reg::PathParent(source))) {
        ::MessageBeep(0);
        return;
    }
    doc_.MoveKeyByDrag(source, destination);
}

// Ends both renames and new-key edits; returns whether the tree keeps the typed text. newKey_ is
// cleared at once so the creating mode ends whatever the outcome.
bool CRegTree::EndLabelEdit(HTREEITEM item, const wchar_t* edited) {
    bool creating = newKey_;
    newKey_ = false;
    LPARAM data = ItemData(item);
    // Computer and root items keep their text.
    if (data & (kItemComputer | kItemRoot)) return false;
    const std::wstring old = ItemText(item);
    std::wstring text = edited ? edited : old;
    HTREEITEM parent = tree_.Parent(item);
    const std::wstring parentPath = ItemPath(parent);
    // An empty name never makes "parent\".
    if (text.empty() && creating) text = old;
    // A rename to an empty or unchanged name (ignoring case) changes nothing; a new key with its
    // proposed name unchanged is still created.
    if (!creating && (text.empty() || reg::EqualNoCase(text, old))) return false;
    // "a\b" names two keys: it would create both and record only one, or move the key away.
    if (LONG bad = reg::CheckKeyName(text)) {
        dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(bad));
        // A rejected new key has no registry key behind it, so its item is removed and command_
        // cleared with it.
        if (creating) {
            tree_.DeleteItem(item);
            command_ = nullptr;
        }
        return false;
    }
    // Sibling names are compared ignoring case, as key names are.
    for (HTREEITEM child = tree_.Child(parent); child; child = tree_.Next(child)) {
        if (child != item && reg::EqualNoCase(ItemText(child), text)) {
            dialogs::ShowTextMessage(dialogs::kMessageWarning, IDS_NAME_TAKEN);
            if (creating) {
                tree_.DeleteItem(item);
                command_ = nullptr;
            }
            return false;
        }
    }
    if (creating) {
        // Created through the journal; on failure the new item is removed as with a rejected name.
        LONG rc = reg::CreateKey(&doc_.Journal(), parentPath + L"\\" + text);
        if (rc != ERROR_SUCCESS) {
            dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
            tree_.DeleteItem(item);
            command_ = nullptr;
            return false;
        }
        tree_.SetItemText(item, text);
        // The notice carries the parent path and the bare name, as kHintKeyCreated expects.
        fw::ChangeNotice notice{parentPath, text, Marker(parentPath)};
        doc_.UpdateAllViews(this, document::kHintKeyCreated, &notice);
        // The new key is selected, so it is also the current key: a new value goes into it.
        if (doc_.OpenAddress(parentPath + L"\\" + text)) doc_.UpdateAllViews(this, document::kHintAddress);
        return true;
    }
    const std::wstring oldPath = parentPath + L"\\" + old, newPath = parentPath + L"\\" + text;
    // RenameKey takes the new path before the old one.
    LONG rc = reg::RenameKey(&doc_.Journal(), newPath, oldPath, true);
    if (rc != ERROR_SUCCESS) {
        dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
        return false;
    }
    tree_.SetItemText(item, text);
    // The notice carries the old path and the full new path, which kHintKeyRenamed cuts to its
    // last part.
    fw::ChangeNotice notice{oldPath, newPath, Marker(parentPath)};
    doc_.UpdateAllViews(this, document::kHintKeyRenamed, &notice);
    return true;
}

// Adds a child of command_ under a proposed unused name and opens the label editor; the key is
// created only when EndLabelEdit accepts the edit.
void CRegTree::NewKey() {
    std::vector<std::wstring> names;
    // Names are gathered both before and after expanding, since the expansion may first fill the
    // children from the registry.
    for (HTREEITEM child = tree_.Child(command_); child; child = tree_.Next(child)) names.push_back(ItemText(child));
    tree_.Expand(command_, TVE_EXPAND);
    for (HTREEITEM child = tree_.Child(command_); child; child = tree_.Next(child)) names.push_back(ItemText(child));
    std::wstring name = reg::NewKeyName(names);
    newKey_ = true;
    // A new key has no subkeys, so fixed pictures and zero children replace the callbacks.
    HTREEITEM item = AddItem(command_, name, 0, kPictureKey);
    TVITEMW tv{};
    tv.mask = TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    tv.hItem = item;
    tv.iSelectedImage = kPictureOpenKey;
    tv.cChildren = 0;
    tree_.SetItem(tv);
    // Selected without opening an address: the key does not exist until the edit ends.
    following_ = true;
    tree_.Select(item);
    following_ = false;
    command_ = item;
    ::SetFocus(tree_.Hwnd());
    // No editor came up: the proposed name stands, as for a cancelled edit, and the mode ends.
    if (!tree_.EditLabel(item) && newKey_)
        EndLabelEdit(item, nullptr);
}

// Deletes command_'s key through the journal, then its item, and tells the other views.
void CRegTree::DeleteKey() {
    const std::wstring path = ItemPath(command_);
    LONG rc = reg::DeleteKey(&doc_.Journal(), path, true);
    if (rc != ERROR_SUCCESS) {
        dialogs::ShowErrorMessage(dialogs::kMessageError, L"", static_cast<DWORD>(rc));
        // A deletion that stopped part-way took some subkeys with it: read them again.
        if (command_ && ExpandedOnce(command_)) Reread(command_);
        return;
    }
    // Parent path, name and marker are read before the item is deleted, as they come from the item
    // and the current selection.
    const std::wstring parentPath = reg::PathParent(path), name = ItemText(command_);
    std::wstring marker = Marker(parentPath);
    // The item is held here because command_ is cleared before it goes.
    HTREEITEM gone = command_;
    command_ = nullptr;
    tree_.DeleteItem(gone);
    fw::ChangeNotice notice{parentPath, name, marker};
    doc_.UpdateAllViews(this, document::kHintKeyDeleted, &notice);
}

// The clipboard entry is the parent path plus "\" and the key name; cut is passed on only when the
// parent path is not empty. A cut item is drawn with the cut state.
void CRegTree::Copy(bool cut) {
    const std::wstring path = ItemPath(command_);
    doc_.PutItems(::GetAncestor(tree_.Hwnd(), GA_ROOT), reg::PathParent(path), {L"\\" + ItemText(command_)}, cut && !reg::PathParent(path).empty());
    if (cut) tree_.SetItemState(command_, TVIS_CUT, TVIS_CUT);
}

void CRegTree::Paste() {
    // The document pastes and tells every view, this tree included, what moved.
    doc_.PasteFromClipboard(::GetAncestor(tree_.Hwnd(), GA_ROOT), ItemPath(command_));
}

void CRegTree::AddBookmark() {
    panes::AddBookmark(doc_, ItemPath(command_), this);
}

// On success the item's children are read again and the current address is announced again, so
// views reread with the new ownership.
void CRegTree::TakeOwnership() {
    DWORD rc = reg::TakeKeyOwnership(ItemPath(command_));
    if (rc != ERROR_SUCCESS) {
        dialogs::ShowErrorMessage(dialogs::kMessageError, L"", rc);
        return;
    }
    Reread(command_);
    doc_.UpdateAllViews(this, document::kHintAddress);
}

void CRegTree::EditPermissions() {
    HTREEITEM item = command_;
    // Nothing is reread unless the permissions editor reports a change.
    if (!editors::EditPermissions(::GetAncestor(tree_.Hwnd(), GA_ROOT), ItemPath(item), doc_)) return;
    // What the key's new security lets this program see below it.
    if (item && Expanded(item)) Reread(item);
    doc_.UpdateAllViews(this, document::kHintAddress);
}

// Returns false for commands it does not handle; otherwise sets enabled for command_'s item, where
// plainKey means neither a computer nor a root.
bool CRegTree::CommandState(UINT id, bool& enabled) {
    LPARAM data = command_ ? ItemData(command_) : 0;
    bool item = command_ != nullptr;
    bool computer = item && (data & kItemComputer);
    bool plainKey = item && !(data & (kItemComputer | kItemRoot));
    switch (id) {
    case ID_EDIT_RENAME: case ID_EDIT_DELETE: case ID_EDIT_COPY: case ID_EDIT_CUT: enabled = plainKey; return true;
    case ID_EDIT_COPY_KEY_NAME: enabled = item && !computer; return true;
    // Paste is offered for either text format on the clipboard.
    case ID_EDIT_PASTE: enabled = item && !computer && (::IsClipboardFormatAvailable(CF_TEXT) || ::IsClipboardFormatAvailable(CF_UNICODETEXT)); return true;
    case ID_EDIT_NEW_KEY: case ID_VIEW_REFRESH: case ID_EDIT_ADD_BOOKMARK: case ID_EDIT_TAKE_OWNERSHIP: enabled = item && !computer; return true;
    case ID_KEY_EXPAND: enabled = item && !Expanded(command_); return true;
    case ID_KEY_COLLAPSE: enabled = item && Expanded(command_); return true;
    case ID_EDIT_FIND: enabled = true; return true;
    case ID_FILE_FORGET_COMPUTER: enabled = computer && !(data & kItemLocal); return true;
    // Compares the whole flag word, so items with kItemComputer plus another flag (the local
    // computer, a failed remote one) enable this command, unlike the other new-value commands.
    case ID_NEW_STRING_VALUE: enabled = item && data != kItemComputer; return true;
    case ID_NEW_EXPAND_STRING_VALUE: case ID_NEW_BINARY_VALUE: case ID_NEW_DWORD_VALUE:
    case ID_NEW_MULTI_STRING_VALUE: case ID_NEW_RESOURCE_LIST_VALUE: case ID_NEW_CUSTOM_VALUE:
        enabled = item && !computer; return true;
    case ID_EDIT_PERMISSIONS: enabled = item && !computer; return true;
    default: return false;
    }
}

// Known commands that are disabled are still reported handled, so they do nothing elsewhere
// either.
bool CRegTree::OnCommand(UINT id) {
    bool enabled = false;
    if (!CommandState(id, enabled)) return false;
    if (!enabled) return true;
    switch (id) {
    case ID_EDIT_RENAME:
        // F2 pressed in the label editor itself leaves that edit alone.
        if (tree_.EditControl()) break;
        ::SetFocus(tree_.Hwnd());
        tree_.EditLabel(command_);
        break;
    case ID_EDIT_DELETE: DeleteKey(); break;
    case ID_EDIT_COPY: Copy(false); break;
    case ID_EDIT_COPY_KEY_NAME:
        // PutText returns 0 on success; any other code is shown as an error.
        if (DWORD rc = PutText(::GetAncestor(tree_.Hwnd(), GA_ROOT), ItemPath(command_)))
            dialogs::ShowErrorMessage(dialogs::kMessageError, L"", rc);
        break;
    case ID_EDIT_CUT: Copy(true); break;
    case ID_EDIT_PASTE: Paste(); break;
    case ID_EDIT_NEW_KEY: NewKey(); break;
    case ID_KEY_EXPAND: tree_.Expand(command_, TVE_EXPAND); break;
    case ID_KEY_COLLAPSE: tree_.Expand(command_, TVE_COLLAPSE); break;
    case ID_VIEW_REFRESH: Reread(command_); break;
    // Opens the address "\\.\Find:" followed by the item's path.
    case ID_EDIT_FIND: doc_.OpenAddress(L"\\\\.\\Find:" + ItemPath(command_)); break;
    case ID_EDIT_ADD_BOOKMARK: AddBookmark(); break;
    case ID_EDIT_TAKE_OWNERSHIP: TakeOwnership(); break;
    case ID_EDIT_PERMISSIONS: EditPermissions(); break;
    case ID_FILE_FORGET_COMPUTER: {
        std::wstring name = ItemText(command_);
        reg::ForgetRemoteMachine(doc_.Machines(), name);
        HTREEITEM gone = command_;
        // The local computer is selected first, without opening its address, so the selection is
        // off the item before it is deleted.
        following_ = true;
        tree_.Select(local_);
        following_ = false;
        tree_.DeleteItem(gone);
        command_ = nullptr;
        break;
    }
    default: {
        // Each new-value command maps to a number passed to ValuePageAddress; the page is for the
        // document's current address, not command_'s item.
        const std::pair<UINT, unsigned> kinds[] = {
            {ID_NEW_STRING_VALUE, 1},       {ID_NEW_EXPAND_STRING_VALUE, 2}, {ID_NEW_BINARY_VALUE, 3},
            {ID_NEW_DWORD_VALUE, 4},        {ID_NEW_MULTI_STRING_VALUE, 7},  {ID_NEW_RESOURCE_LIST_VALUE, 8},
            {ID_NEW_CUSTOM_VALUE, 12}};
        for (const auto& k : kinds)
            if (k.first == id) doc_.OpenAddress(document::ValuePageAddress(true, doc_.CurrentAddress(), L"", k.second));
        break;
    }
    }
    return true;
}

// From the mouse, the item under the point is used and becomes command_; from the keyboard,
// command_ is used and the menu appears at its centre. The local computer item gets no menu.
void CRegTree::ShowContextMenuAt(POINT screen, bool keyboard) {
    HTREEITEM item = command_;
    if (!keyboard) {
        POINT inTree = screen;
        ::ScreenToClient(tree_.Hwnd(), &inTree);
        item = tree_.HitTest(inTree);
    }
    if (!item) return;
    command_ = item;
    LPARAM data = ItemData(item);
    if (data & kItemLocal) return;
    fw::Menu menu(::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_KEY_TREE_MENU)));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu.get(), 0);
    if (data & kItemComputer) {
        // For other computers the top 17 entries are removed by position, leaving what follows
        // them in the menu resource.
        for (int i = 0; i < 17; ++i) ::DeleteMenu(popup, 0, MF_BYPOSITION);
    } else {
        ::DeleteMenu(popup, ID_FILE_FORGET_COMPUTER, MF_BYCOMMAND);
        if (data & kItemRoot) {
            for (UINT id : {ID_EDIT_RENAME, ID_EDIT_DELETE, ID_EDIT_COPY, ID_EDIT_CUT}) ::DeleteMenu(popup, id, MF_BYCOMMAND);
            ::DeleteMenu(popup, 2, MF_BYPOSITION);  // the first separator
        }
        // "Copy key name" follows "Copy".
        for (int i = 0, n = ::GetMenuItemCount(popup); i < n; ++i) {
            if (::GetMenuItemID(popup, i) != ID_EDIT_COPY) continue;
            std::wstring text = fw::LoadText(IDS_COPY_KEY_NAME);
            ::InsertMenuW(popup, i + 1, MF_BYPOSITION | MF_STRING, ID_EDIT_COPY_KEY_NAME, text.c_str());
            break;
        }
        // Paste is dropped when no CF_TEXT is on the clipboard.
        if (!::IsClipboardFormatAvailable(CF_TEXT)) ::DeleteMenu(popup, ID_EDIT_PASTE, MF_BYCOMMAND);
        // Only one of expand and collapse stays, and it becomes the default entry.
        bool open = Expanded(item);
        ::DeleteMenu(popup, open ? ID_KEY_EXPAND : ID_KEY_COLLAPSE, MF_BYCOMMAND);
        ::SetMenuDefaultItem(popup, open ? ID_KEY_COLLAPSE : ID_KEY_EXPAND, FALSE);
        // The permission and ownership entries are removed unless the platform is Windows NT.
        if (doc_.Version().dwPlatformId != VER_PLATFORM_WIN32_NT) {
            ::DeleteMenu(popup, ID_EDIT_PERMISSIONS, MF_BYCOMMAND);
            ::DeleteMenu(popup, ID_EDIT_TAKE_OWNERSHIP, MF_BYCOMMAND);
        }
        // Separators left at the end say nothing.
        for (int n = ::GetMenuItemCount(popup); n > 0 && ::GetMenuItemID(popup, n - 1) == 0; --n)
            ::DeleteMenu(popup, n - 1, MF_BYPOSITION);
    }
    int count = ::GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        UINT id = ::GetMenuItemID(popup, i);
        bool enabled = false;
        // Separators have ID 0 and are skipped; every other entry is enabled or greyed by
        // CommandState.
        if (id && CommandState(id, enabled))
            ::EnableMenuItem(popup, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
    if (keyboard) {
        RECT r{};
        tree_.ItemRect(item, true, r);
        screen = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(tree_.Hwnd(), &screen);
    }
    // TPM_RETURNCMD returns the chosen ID instead of posting it, so the menu can be destroyed
    // before the command runs here.
    UINT chosen = ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, ::GetParent(tree_.Hwnd()), nullptr);
    menu.reset();
    if (chosen) OnCommand(chosen);
}

}  // namespace panes
