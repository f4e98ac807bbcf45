/*
 * Shows the journal's bookmark records as a tree under a root labelled with the user's name, lets
 * the user rename, delete, drag and open them, and edits each record's description in a side pane.
 * Each tree item's lParam holds its record's index in the journal's bookmark list, or kNoRecord
 * for the root and for plain folders. Folders come from a record's tree path split at backslashes,
 * or from its key path when no tree path is kept. Every move, rename or delete rewrites or
 * renumbers the records at once, so item numbers, shown_ and the records stay in step.
 * CBookmarksPane puts tree and description side by side and routes notifications, drag mouse
 * messages and the menu key to the tree.
 */
#include "panes/bookmarks.h"

#include <algorithm>

#include "dialogs/message.h"
#include "document/settings.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"
#include "panes/key_tree.h"
#include "registry/path_text.h"

namespace panes {
namespace {

// Joins with single backslashes: {"A", "B"} gives "A\B", and an empty list gives an empty string.
std::wstring JoinNames(const std::vector<std::wstring>& names) {
    std::wstring path;
    for (const std::wstring& n : names) {
        if (!path.empty()) path += L'\\';
        path += n;
    }
    return path;
}

}  // namespace

void AddBookmark(document::CTarvexDoc& doc, const std::wstring& keyPath, fw::View* sender) {
    // The record is appended, never inserted: on kHintBookmarkAdded the tree places only the last
    // record, at the last position.
    doc.Journal().Lists().bookmarks.push_back({keyPath, keyPath, fw::LoadText(IDS_BOOKMARK)});
    doc.UpdateAllViews(sender, document::kHintBookmarkAdded);
}

// Splits at backslashes and skips empty parts, so "\A\\B\" gives {"A", "B"} and an empty path
// gives no names. The loop runs while start <= size so that the part after the last backslash is
// taken.
std::vector<std::wstring> TreePathNames(const std::wstring& path) {
    std::vector<std::wstring> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// ---- Description -------------------------------------------------------------------------------

bool CBookDescription::CreateDescription(HWND parent) {
    // No class brush: the background is painted with the tinted brush in WM_ERASEBKGND.
    RegisterClass(L"UVTarvexBookDescription", nullptr, nullptr, nullptr);
    if (!Create(WS_EX_CONTROLPARENT, L"UVTarvexBookDescription", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                10, 10, parent, nullptr))
        return false;
    // The pane's tint is the system highlight colour lightened by the factor 0.39, and its brush
    // is kept for every erase.
    colour_ = document::LightenColor(::GetSysColor(COLOR_HIGHLIGHT), 0.39);
    background_.reset(::CreateSolidBrush(colour_));
    const document::Settings& s = doc_.CurrentSettings();
    // The form font from the settings, at the window's DPI, is kept in font_ so that it lives as
    // long as the edit that uses it.
    font_ = fw::CreatePointFont(s.formFont.name, s.formFont.size, s.formFont.bold, s.formFont.italic, fw::WindowDpi(Hwnd()));
    HWND edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                      ES_WANTRETURN,
                                  0, 0, 10, 10, Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_BOOKMARK_DESCRIPTION)),
                                  fw::ProgramInstance(), nullptr);
    if (!edit) return false;
    fw::Control(edit).SetFont(font_.get(), false);
    // The pane starts in the folder state, read-only, until an item with a record is shown.
    Show(fw::LoadText(IDS_BOOKMARK_FOLDER), false);
    return true;
}

void CBookDescription::Show(const std::wstring& text, bool editable) {
    // showing_ is on while the text is set from code, so the EN_CHANGE that SetText raises is not
    // written into a record as if typed.
    showing_ = true;
    Edit().SetText(text);
    Edit().SetReadOnly(!editable);
    showing_ = false;
}

void CBookDescription::OnSize(int width, int height) {
    // The edit is inset 15 scaled pixels left and right, 22 at the top and 15 at the bottom, with
    // sizes clamped at 0; at 96 DPI a width of 100 gives an edit 70 wide.
    const fw::Dpi d = fw::DpiOf(Hwnd());
    ::MoveWindow(Edit().Hwnd(), d(15), d(22), width > d(30) ? width - d(30) : 0, height > d(37) ? height - d(37) : 0, TRUE);
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

void CBookDescription::OnPaint(HDC dc, const PAINTSTRUCT&) {
    // The caption goes above the edit, drawn transparently over the tinted background.
    HGDIOBJ old = ::SelectObject(dc, font_.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring caption = fw::LoadText(IDS_BOOKMARK_DESCRIPTION);
    ::TextOutW(dc, 15, 5, caption.c_str(), static_cast<int>(caption.size()));
    ::SelectObject(dc, old);
}

void CBookDescription::OnCommand(UINT id, UINT code, HWND) {
    // Every change is kept at once: the description must not depend on the selection moving
    // before the program ends.
    if (id == IDC_BOOKMARK_DESCRIPTION && code == EN_CHANGE && !showing_ && changed) changed(Edit().Text());
}

LRESULT CBookDescription::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        ::GetClientRect(Hwnd(), &r);
        ::FillRect(reinterpret_cast<HDC>(wp), &r, background_.get());
        // Returning 1 tells Windows the background is already erased.
        return 1;
    }
    if (msg == WM_SETFOCUS) {
        ::SetFocus(Edit().Hwnd());
        return 0;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

// ---- Tree --------------------------------------------------------------------------------------

CBookOutput::~CBookOutput() { doc_.RemoveView(this); }

bool CBookOutput::Create(HWND parent, CBookDescription* description) {
    description_ = description;
    const document::Settings& s = doc_.CurrentSettings();
    // Hot tracking and single-expand are taken from the settings at creation only.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                  TVS_EDITLABELS | TVS_SHOWSELALWAYS;
    if (s.trackSelection) style |= TVS_TRACKSELECT;
    if (s.singleExpand) style |= TVS_SINGLEEXPAND;
    tree_ = fw::TreeView(::CreateWindowExW(0, WC_TREEVIEWW, L"", style, 0, 0, 10, 10, parent,
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_BOOKMARK_TREE)),
                                           fw::ProgramInstance(), nullptr));
    if (!tree_) return false;
    // Icon size from the settings, or 16 when unset, scaled to the parent's DPI.
    const int size = fw::Scale(s.imageSmallSize > 0 ? s.imageSmallSize : 16, fw::WindowDpi(parent));
    images_.reset(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 4, 0));
    // The icons are added in this fixed order, and the kPicture values used below are indices into
    // this list.
    for (UINT id : {IDI_BOOKMARK_ROOT, IDI_KEY, IDI_KEY_OPEN, IDI_OUTPUT_BOOKMARKS}) {
        fw::Icon icon(fw::LoadIconAt(fw::ProgramInstance(), id, size));
        ::ImageList_AddIcon(images_.get(), icon.get());
    }
    tree_.SetImageList(images_.get());
    font_ = fw::CreatePointFont(s.treeFont.name, s.treeFont.size, s.treeFont.bold, s.treeFont.italic, fw::WindowDpi(parent));
    tree_.SetFont(font_.get(), false);
    if (s.useTheme) tree_.SetBackColor(s.themedListBackground);
    // A beep can be set before Create; only when none was set is the system beep used.
    if (!beep) beep = [] { ::MessageBeep(0xFFFFFFFF); };
    if (description_) {
        // Typing goes to the record the editor shows, which a drag (moving the current item
        // without selecting it) does not change.
        description_->changed = [this](const std::wstring& text) {
            auto& records = doc_.Journal().Lists().bookmarks;
            if (shown_ >= 0 && static_cast<size_t>(shown_) < records.size())
                records[static_cast<size_t>(shown_)].description = text;
        };
    }
    // From here on the tree receives document updates; the destructor removes it.
    doc_.AddView(this);
    return true;
}

void CBookOutput::OnUpdate(fw::View*, int hint, const fw::ChangeNotice*) {
    // Filled once, at the first update, from the records the journal file gave.
    if (!filled_) {
        Fill();
        return;
    }
    if (hint == document::kHintBookmarkAdded) {
        const auto& records = doc_.Journal().Lists().bookmarks;
        // The new bookmark is shown where it was filed.
        if (!records.empty())
            if (HTREEITEM item = PlaceBookmark(records.back(), static_cast<int>(records.size() - 1))) tree_.EnsureVisible(item);
    }
}

HTREEITEM CBookOutput::AddItem(HTREEITEM parent, HTREEITEM after, const std::wstring& label, int picture, int selected,
                               LPARAM number) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(label.c_str());
    insert.item.iImage = picture;
    insert.item.iSelectedImage = selected;
    insert.item.lParam = number;
    return tree_.InsertItem(insert);
}

void CBookOutput::Fill() {
    filled_ = true;
    current_ = nullptr;
    shown_ = kNoRecord;
    // Redraw is off while every item is rebuilt, and current_ and shown_ are reset because the
    // items they named are gone.
    tree_.SetRedraw(false);
    tree_.DeleteAllItems();
    HTREEITEM root = AddItem(TVI_ROOT, TVI_LAST, doc_.UserName(), kPictureRoot, kPictureRoot, kNoRecord);
    const auto& records = doc_.Journal().Lists().bookmarks;
    for (size_t i = 0; i < records.size(); ++i) PlaceBookmark(records[i], static_cast<int>(i));
    tree_.Expand(root, TVE_EXPAND);
    tree_.SetRedraw(true);
}

HTREEITEM CBookOutput::PlaceBookmark(const journal::CLogBookmark& record, int position) {
    HTREEITEM parent = Root();
    if (!parent) return nullptr;
    // Matching labels use == here, so "A" and "a" become separate folders, while Rename compares
    // without case. Example: "A\B" then "A\B" again makes folder A with two B items numbered 0 and
    // 1; a later "A" takes over folder A, which becomes a bookmark that is also a folder.
    const std::vector<std::wstring> names = TreePathNames(record.treePath.empty() ? record.keyPath : record.treePath);
    HTREEITEM item = parent;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        HTREEITEM found = nullptr;
        for (HTREEITEM c = tree_.Child(parent); c; c = tree_.Next(c)) {
            // The last name takes a folder over, never another bookmark: two bookmarks with one
            // place each keep an item of their own.
            if (Label(c) == names[i] && (!last || ItemNumber(c) == kNoRecord)) {
                found = c;
                break;
            }
        }
        item = found ? found : AddItem(parent, TVI_LAST, names[i], kPictureFolder, kPictureOpenFolder, kNoRecord);
        parent = item;
    }
    // An empty path leaves `item` at the root, so the record gets an unnamed bookmark item
    // directly under it.
    if (item == Root()) item = AddItem(Root(), TVI_LAST, L"", kPictureBookmark, kPictureBookmark, kNoRecord);
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    tv.lParam = position;
    // Only a record with a key path gets the bookmark picture; otherwise a reused folder keeps its
    // folder picture.
    if (!record.keyPath.empty()) {
        tv.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.iImage = tv.iSelectedImage = kPictureBookmark;
    }
    tree_.SetItem(tv);
    return item;
}

// Labels are read with a limit of 4096 characters.
std::wstring CBookOutput::Label(HTREEITEM item) const { return tree_.ItemText(item, 4096); }

std::wstring CBookOutput::ItemPath(HTREEITEM item) const {
    std::vector<std::wstring> names;
    // The root's own label is left out, so the root's path is "" and a first-level item's path is
    // its label.
    for (HTREEITEM i = item; i && i != Root(); i = tree_.Parent(i)) names.insert(names.begin(), Label(i));
    return JoinNames(names);
}

HTREEITEM CBookOutput::ChildNamed(HTREEITEM parent, const std::wstring& label) const {
    for (HTREEITEM c = tree_.Child(parent); c; c = tree_.Next(c))
        if (Label(c) == label) return c;
    return nullptr;
}

// Collects the numbers of the item and all its descendants, in tree order.
void CBookOutput::RecordsBelow(HTREEITEM item, std::vector<LPARAM>& numbers) const {
    if (ItemNumber(item) != kNoRecord) numbers.push_back(ItemNumber(item));
    for (HTREEITEM c = tree_.Child(item); c; c = tree_.Next(c)) RecordsBelow(c, numbers);
}

// Replaces the first `depth` names of each record's path with `prefix`. Example: record "A\B\C"
// with B renamed to X has prefix {A, X} and depth 2, and becomes "A\X\C".
void CBookOutput::RewritePaths(HTREEITEM item, size_t depth, const std::vector<std::wstring>& prefix) {
    // Only the records whose items lie in this branch: a name that merely looks the same
    // elsewhere, or another bookmark with the same place, is left alone.
    std::vector<LPARAM> numbers;
    RecordsBelow(item, numbers);
    auto& records = doc_.Journal().Lists().bookmarks;
    for (LPARAM n : numbers) {
        if (n < 0 || static_cast<size_t>(n) >= records.size()) continue;
        journal::CLogBookmark& r = records[static_cast<size_t>(n)];
        std::vector<std::wstring> names = TreePathNames(r.treePath.empty() ? r.keyPath : r.treePath);
        std::vector<std::wstring> path = prefix;
        for (size_t i = depth; i < names.size(); ++i) path.push_back(names[i]);
        r.treePath = JoinNames(path);
    }
}

// Walks `from`, its following siblings and all their descendants; every number above `removed`
// drops by one, so the items keep pointing at the same records after the erase.
void CBookOutput::Renumber(HTREEITEM from, LPARAM removed) {
    for (HTREEITEM c = from; c; c = tree_.Next(c)) {
        const LPARAM n = ItemNumber(c);
        if (n > removed) SetItemNumber(c, n - 1);
        Renumber(tree_.Child(c), removed);
    }
}

// Out-of-range numbers are ignored. shown_ is adjusted like the item numbers, and cleared when its
// own record goes.
void CBookOutput::RemoveRecord(LPARAM number) {
    auto& records = doc_.Journal().Lists().bookmarks;
    if (number < 0 || static_cast<size_t>(number) >= records.size()) return;
    records.erase(records.begin() + number);
    Renumber(Root(), number);
    if (shown_ == number) shown_ = kNoRecord;
    else if (shown_ > number) --shown_;
}

void CBookOutput::SetItemNumber(HTREEITEM item, LPARAM number) {
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    tv.lParam = number;
    tree_.SetItem(tv);
}

void CBookOutput::Delete(HTREEITEM item) {
    if (!item || item == Root()) return;
    const LPARAM own = ItemNumber(item);
    // The item keeps its children, so only its number and picture change; the description then
    // shows the folder state.
    if (own != kNoRecord && tree_.Child(item)) {
        // A bookmark that is also a folder: only its own record goes, and the item stays as
        // the folder of the bookmarks below it.
        RemoveRecord(own);
        SetItemNumber(item, kNoRecord);
        TVITEMW tv{};
        tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
        tv.hItem = item;
        tv.iImage = kPictureFolder;
        tv.iSelectedImage = kPictureOpenFolder;
        tree_.SetItem(tv);
        current_ = item;
        ShowDescription(item);
        return;
    }
    // A folder goes with every bookmark below it; the highest positions go first, so the
    // others stay valid.
    std::vector<LPARAM> numbers;
    RecordsBelow(item, numbers);
    // The highest numbers go first. With records 2 and 5, removing 2 first would shift record 5 to
    // 4, and the stored 5 would then remove the wrong record or nothing.
    std::sort(numbers.rbegin(), numbers.rend());
    for (LPARAM n : numbers) RemoveRecord(n);
    if (current_ == item) current_ = nullptr;
    tree_.DeleteItem(item);
    // Once the item is gone, the tree's own selection becomes current and its description is
    // shown.
    current_ = tree_.Selection();
    ShowDescription(current_);
}

bool CBookOutput::Rename(HTREEITEM item, const std::wstring& label) {
    // The same label again changes nothing, and says nothing even where a bookmark of the
    // same place shares it.
    if (!item || item == Root() || label.empty() || label == Label(item)) return false;
    // A backslash would split the label into folders the next time the tree is filled.
    if (label.find(L'\\') != std::wstring::npos) {
        dialogs::ShowTextMessage(dialogs::kMessageWarning, IDS_BOOKMARK_NO_BACKSLASH);
        return false;
    }
    HTREEITEM parent = tree_.Parent(item);
    for (HTREEITEM c = tree_.Child(parent); c; c = tree_.Next(c)) {
        // Siblings are compared without case, so "Run" is refused beside "run".
        if (c != item && reg::EqualNoCase(Label(c), label)) {
            dialogs::ShowTextMessage(dialogs::kMessageWarning, IDS_NAME_TAKEN);
            return false;
        }
    }
    // The prefix is the parent's path plus the new label, and its length is the item's depth.
    // Example: renaming B under "A" gives {A, X}, depth 2.
    std::vector<std::wstring> prefix = TreePathNames(ItemPath(parent));
    prefix.push_back(label);
    RewritePaths(item, prefix.size(), prefix);
    // The label is set here rather than by the control, because TVN_ENDLABELEDIT always answers
    // FALSE.
    tree_.SetItemText(item, label);
    current_ = item;
    return true;
}

// Copies picture and record number, inserting each copy sorted under its new parent, then copies
// the children the same way.
HTREEITEM CBookOutput::CopyBranch(HTREEITEM item, HTREEITEM parent) {
    TVITEMW tv{};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    tree_.GetItem(tv);
    HTREEITEM copy = AddItem(parent, TVI_SORT, Label(item), tv.iImage, tv.iSelectedImage, tv.lParam);
    for (HTREEITEM c = tree_.Child(item); c; c = tree_.Next(c)) CopyBranch(c, copy);
    return copy;
}

void CBookOutput::Beep() const {
    if (beep) beep();
}

bool CBookOutput::Drop(HTREEITEM dragged, HTREEITEM target) {
    // Refused with a beep: no item, the root, a drop on itself, or a drop on its current parent,
    // where nothing would move.
    if (!dragged || dragged == Root() || !target || target == dragged || target == tree_.Parent(dragged)) {
        Beep();
        return false;
    }
    // Dropping onto anything inside the dragged branch would make the branch its own ancestor.
    for (HTREEITEM up = target; up; up = tree_.Parent(up)) {
        if (up == dragged) {
            Beep();
            return false;
        }
    }
    // The records are rewritten before the items move, while the dragged item's own path can still
    // be read. Example: dragging "A\B" onto "C" gives prefix {C, B} and depth 2, so record "A\B\D"
    // becomes "C\B\D".
    std::vector<std::wstring> prefix = TreePathNames(ItemPath(target));
    prefix.push_back(Label(dragged));
    const size_t depth = TreePathNames(ItemPath(dragged)).size();
    RewritePaths(dragged, depth, prefix);
    // The branch is moved by copying it under the target and deleting the original.
    HTREEITEM moved = CopyBranch(dragged, target);
    tree_.DeleteItem(dragged);
    tree_.Expand(target, TVE_EXPAND);
    Select(moved);
    return true;
}

void CBookOutput::Select(HTREEITEM item) {
    tree_.Select(item);
    current_ = item;
    ShowDescription(item);
}

void CBookOutput::ShowDescription(HTREEITEM item) {
    const LPARAM n = ItemNumber(item);
    const auto& records = doc_.Journal().Lists().bookmarks;
    // shown_ is set even without a description pane, so the description callback and RemoveRecord
    // work from the same index.
    shown_ = n >= 0 && static_cast<size_t>(n) < records.size() ? n : kNoRecord;
    if (!description_) return;
    if (shown_ != kNoRecord)
        description_->Show(records[static_cast<size_t>(shown_)].description, true);
    else
        description_->Show(fw::LoadText(IDS_BOOKMARK_FOLDER), false);
}

void CBookOutput::GoTo(HTREEITEM item) {
    const LPARAM n = ItemNumber(item);
    const auto& records = doc_.Journal().Lists().bookmarks;
    if (n < 0 || static_cast<size_t>(n) >= records.size()) return;
    const std::wstring keyPath = records[static_cast<size_t>(n)].keyPath;
    ShowDescription(item);
    // With no key trees the key path is opened as an address instead.
    if (keyTrees.empty()) {
        // No key tree to look in: the address is opened as typed into the address bar.
        doc_.OpenAddress(keyPath);
        return;
    }
    // Every key tree is searched in turn; each one that lacks the key shows its own warning, and
    // each that has it selects and reveals the key.
    for (CRegTree* tree : keyTrees) {
        HTREEITEM found = tree->FindItemByPath(keyPath, true);
        if (!found) {
            dialogs::ShowTextMessage(dialogs::kMessageWarning, IDS_BOOKMARK_NOT_FOUND);
            continue;
        }
        fw::TreeView keys(tree->Hwnd());
        keys.Select(found);
        keys.EnsureVisible(found);
    }
}

bool CBookOutput::CommandState(UINT id, bool& enabled) const {
    HTREEITEM selected = tree_.Selection();
    // Returns false for ids this tree does not handle, so the caller can pass them on; for handled
    // ids it fills `enabled`.
    switch (id) {
    case ID_BOOKMARK_GO_TO: enabled = ItemNumber(selected) != kNoRecord; return true;
    case ID_BOOKMARK_EXPAND: enabled = selected && !tree_.HasState(selected, TVIS_EXPANDED); return true;
    case ID_BOOKMARK_COLLAPSE: enabled = selected && tree_.HasState(selected, TVIS_EXPANDED); return true;
    case ID_BOOKMARK_RENAME:
    // Rename and delete act on current_, which a drag can set without moving the selection.
    case ID_BOOKMARK_DELETE: enabled = current_ && current_ != Root(); return true;
    default: return false;
    }
}

bool CBookOutput::OnCommand(UINT id) {
    bool enabled = false;
    if (!CommandState(id, enabled)) return false;
    // A disabled command is still reported as handled, so it goes nowhere else.
    if (!enabled) return true;
    switch (id) {
    case ID_BOOKMARK_GO_TO: GoTo(tree_.Selection()); break;
    case ID_BOOKMARK_EXPAND: tree_.Expand(current_ ? current_ : tree_.Selection(), TVE_EXPAND); break;
    case ID_BOOKMARK_COLLAPSE: tree_.Expand(current_ ? current_ : tree_.Selection(), TVE_COLLAPSE); break;
    case ID_BOOKMARK_RENAME:
        ::SetFocus(tree_.Hwnd());
        tree_.EditLabel(current_);
        break;
    case ID_BOOKMARK_DELETE: Delete(current_); break;
    default: break;
    }
    return true;
}

void CBookOutput::ShowContextMenu(POINT screen) {
    fw::Menu menu(::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_MAIN_MENU)));
    if (!menu) return;
    // The bookmark popup is submenu 3 of the main menu. Only one of expand and collapse is left;
    // go to is removed for folders, and the root also loses rename and delete.
    HMENU popup = ::GetSubMenu(menu.get(), 3);
    if (!popup) return;
    HTREEITEM selected = tree_.Selection();
    const bool expanded = selected && tree_.HasState(selected, TVIS_EXPANDED);
    ::DeleteMenu(popup, expanded ? ID_BOOKMARK_EXPAND : ID_BOOKMARK_COLLAPSE, MF_BYCOMMAND);
    UINT byDefault = expanded ? ID_BOOKMARK_COLLAPSE : ID_BOOKMARK_EXPAND;
    if (selected == Root()) {
        for (UINT id : {ID_BOOKMARK_GO_TO, ID_BOOKMARK_RENAME, ID_BOOKMARK_DELETE}) ::DeleteMenu(popup, id, MF_BYCOMMAND);
    } else if (ItemNumber(selected) == kNoRecord) {
        ::DeleteMenu(popup, ID_BOOKMARK_GO_TO, MF_BYCOMMAND);
    } else {
        // A bookmark's default command is go to; otherwise it is expand or collapse, whichever is
        // left.
        byDefault = ID_BOOKMARK_GO_TO;
    }
    ::SetMenuDefaultItem(popup, byDefault, FALSE);
    // TPM_RETURNCMD returns the chosen id, which is run through OnCommand here rather than posted
    // as WM_COMMAND.
    const UINT id = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                                       ::GetParent(tree_.Hwnd()), nullptr));
    if (id) OnCommand(id);
}

bool CBookOutput::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != tree_.Hwnd()) return false;
    switch (header->code) {
    case TVN_SELCHANGEDW:
        // current_ follows the selection, so a selection change also moves the description to the
        // new item.
        current_ = reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem;
        ShowDescription(current_);
        return true;
    case NM_DBLCLK:
        if (ItemNumber(tree_.Selection()) != kNoRecord) {
            GoTo(tree_.Selection());
            result = 1;
        }
        return true;
    case NM_RCLICK: {
        const DWORD pos = ::GetMessagePos();
        // The coordinates are read as signed shorts, since they can be negative on monitors left
        // of or above the main one.
        POINT screen{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        POINT client = screen;
        ::ScreenToClient(tree_.Hwnd(), &client);
        // A right click selects the item under it first, so the menu acts on that item.
        if (HTREEITEM item = tree_.HitTest(client)) Select(item);
        ShowContextMenu(screen);
        result = 1;
        return true;
    }
    case TVN_BEGINLABELEDITW:
        current_ = reinterpret_cast<NMTVDISPINFOW*>(header)->item.hItem;
        // FALSE lets the label edit begin.
        result = FALSE;
        return true;
    case TVN_ENDLABELEDITW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        // A cancelled edit gives a null text, and nothing changes.
        if (info->item.pszText) Rename(info->item.hItem, info->item.pszText);
        // Rename sets the label itself when it takes it.
        result = FALSE;
        return true;
    }
    case TVN_BEGINDRAGW: {
        HTREEITEM item = reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem;
        if (!item || item == Root()) {
            Beep();
            return true;
        }
        current_ = item;
        dragging_ = item;
        dragImage_.reset(tree_.CreateDragImage(item));
        if (dragImage_) {
            ::ImageList_BeginDrag(dragImage_.get(), 0, 0, 0);
            POINT pt = reinterpret_cast<NMTREEVIEWW*>(header)->ptDrag;
            ::ClientToScreen(tree_.Hwnd(), &pt);
            ::ImageList_DragEnter(nullptr, pt.x, pt.y);
        }
        ::SetCapture(::GetParent(tree_.Hwnd()));
        return true;
    }
    default:
        return false;
    }
}

void CBookOutput::EndDrag() {
    if (!dragging_) return;
    // dragging_ is cleared first: ReleaseCapture below sends WM_CAPTURECHANGED, which calls
    // EndDrag again and must return at once.
    dragging_ = nullptr;
    if (dragImage_) {
        ::ImageList_DragLeave(nullptr);
        ::ImageList_EndDrag();
        dragImage_.reset();
    }
    tree_.SelectDropTarget(nullptr);
    if (::GetCapture() == ::GetParent(tree_.Hwnd())) ::ReleaseCapture();
}

bool CBookOutput::OnMouse(HWND captor, UINT msg, POINT point) {
    if (!dragging_) return false;
    POINT pt = point;
    ::MapWindowPoints(captor, tree_.Hwnd(), &pt, 1);
    HTREEITEM over = tree_.HitTest(pt);
    if (msg == WM_MOUSEMOVE) {
        if (dragImage_) {
            POINT screen = point;
            ::ClientToScreen(captor, &screen);
            ::ImageList_DragShowNolock(FALSE);
            tree_.SelectDropTarget(over);
            if (over) tree_.EnsureVisible(over);
            ::ImageList_DragShowNolock(TRUE);
            ::ImageList_DragMove(screen.x, screen.y);
        } else {
            tree_.SelectDropTarget(over);
            if (over) tree_.EnsureVisible(over);
        }
        return true;
    }
    if (msg == WM_LBUTTONUP) {
        // The dragged item is copied before EndDrag clears it. A release over no item just ends
        // the drag.
        HTREEITEM dragged = dragging_;
        EndDrag();
        if (over) Drop(dragged, over);
        return true;
    }
    return false;
}

// ---- The tab's window --------------------------------------------------------------------------

bool CBookmarksPane::CreateView(HWND parent) {
    RegisterClass(L"UVTarvexBookmarks", nullptr, nullptr, ::GetSysColorBrush(COLOR_BTNFACE));
    if (!Create(WS_EX_CONTROLPARENT, L"UVTarvexBookmarks", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent, nullptr))
        return false;
    // The description is created first because the tree's Create attaches its change callback to
    // it.
    return description_.CreateDescription(Hwnd()) && tree_.Create(Hwnd(), &description_);
}

void CBookmarksPane::OnSize(int width, int height) {
    // The tree takes the left half; the description takes the rest after a 3-pixel scaled gap,
    // clamped at zero width.
    const int half = width / 2;
    ::MoveWindow(tree_.Hwnd(), 0, 0, half, height, TRUE);
    const int gap = fw::Scale(3, fw::WindowDpi(Hwnd()));
    ::MoveWindow(description_.Hwnd(), half + gap, 0, half > gap ? half - gap : 0, height, TRUE);
}

LRESULT CBookmarksPane::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (tree_.OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (tree_.OnMouse(Hwnd(), msg, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))})) return 0;
        break;
    case WM_CAPTURECHANGED:
        // Losing capture ends a drag without dropping anything.
        tree_.EndDrag();
        break;
    case WM_CONTEXTMENU:
        // lp of -1 means the menu key rather than a click; the menu then opens at the middle of
        // the selected item's label.
        if (reinterpret_cast<HWND>(wp) == tree_.Hwnd() && lp == -1) {
            // The menu key: at the middle of the selected item.
            RECT r;
            HTREEITEM item = tree_.Tree().Selection();
            if (item && tree_.Tree().ItemRect(item, true, r)) {
                POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ::ClientToScreen(tree_.Hwnd(), &pt);
                tree_.ShowContextMenu(pt);
            }
            return 0;
        }
        break;
    case WM_HELP:
        // F1 help opens the bookmarks help page as an address.
        doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(IDS_HELP_BOOKMARKS));
        return TRUE;
    case WM_SETFOCUS:
        ::SetFocus(tree_.Hwnd());
        return 0;
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace panes
