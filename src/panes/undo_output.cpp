/*
 * Shows the document's undo journal as a list with one row per record. The list keeps no text of
 * its own: each cell is asked for through LVN_GETDISPINFOW and made by CellText from the record at
 * that index. Menu and context-menu commands go through CommandState and then OnCommand, which
 * undoes or forgets rows through the document and then resets the row count. Document hints keep
 * the row count in step with the journal, but only once the first update has set filled_.
 */
#include "panes/undo_output.h"

#include <algorithm>

#include "dialogs/backup_records.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"

namespace panes {
namespace {

// The menu bar's sub-menu the pane's context menu is made from.
constexpr int kJournalSubmenu = 4;
// A kind's text is cut to this length.
constexpr size_t kKindChars = 38;
// The widest tip of the list.
constexpr int kTipWidth = 270;

// One column: the number of its header text, its width when the list is made and its width each
// time the pane is shown, both in 96-DPI units.
struct ColumnLook {
    UINT header;
    int createdWidth;
    int shownWidth;  // 0: the pane's width less 200
};
// In the order of the Column enum, from kColumnPicture to kColumnKey; the loops over the columns
// count on these six entries.
const ColumnLook kColumns[] = {
    {IDS_COLUMN_TYPE, 25, 45},   {IDS_COLUMN_NAME, 95, 105}, {IDS_UNDO_KIND_COLUMN, 180, 90},
    {IDS_BACKUP_TIME, 150, 110}, {IDS_BACKUP_USER, 120, 80}, {IDS_COLUMN_KEY, 180, 0},
};

// Pictures 0 to 15 of the list, in order (a group shows the inspector tab's picture).
const UINT kPictures[16] = {IDI_TYPE_FIRST + 0, IDI_TYPE_FIRST + 1, IDI_TYPE_FIRST + 2,  IDI_TYPE_FIRST + 3,
                            IDI_TYPE_FIRST + 4, IDI_TYPE_FIRST + 5, IDI_TYPE_FIRST + 6,  IDI_TYPE_FIRST + 7,
                            IDI_TYPE_FIRST + 8, IDI_TYPE_FIRST + 9, IDI_TYPE_FIRST + 10, IDI_TYPE_CUSTOM,
                            IDI_KEY,            IDI_ITEM_ERROR,     IDI_OUTPUT_INSPECTOR, IDI_BOOKMARK_ROOT};

// Gives 0 for a kind not listed here, and CellText then shows an empty kind cell.
UINT KindText(uint32_t kind) {
    switch (kind) {
    case journal::kKindRename: return IDS_ACTION_RENAME;
    case journal::kKindDelete: return IDS_ACTION_DELETE;
    case journal::kKindChange: return IDS_ACTION_CHANGE;
    case journal::kKindCreate: return IDS_ACTION_CREATE;
    case journal::kKindGroup: return IDS_ACTION_GROUP;
    default: return 0;
    }
}

// Copies at most capacity - 1 characters and always ends the text with a zero. For example,
// "abcdefg" into a capacity of 5 gives "abcd". A null buffer or a capacity of zero or less writes
// nothing.
void CopyText(const std::wstring& text, wchar_t* buffer, int capacity) {
    if (!buffer || capacity <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    wmemcpy(buffer, text.c_str(), n);
    buffer[n] = 0;
}

// Shows the wait cursor for as long as it lives and puts back the earlier cursor when it goes, on
// any way out of the scope. It cannot be copied, so the cursor is put back only once.
class WaitCursor {
public:
    WaitCursor() : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { ::SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace

// The result indexes kPictures. A group gives 14 before its type is looked at, and the key type is
// tested before the range test. For example, value type 4 gives picture 4, while 11 or 20 both
// give 11.
int UndoPicture(const journal::CLogAction& action) {
    if (action.kind == journal::kKindGroup) return 14;
    if (action.valueType == journal::kKeyType) return 12;
    return action.valueType <= 10 ? static_cast<int>(action.valueType) : 11;
}

// The pane leaves the document's views before its window goes, so the document stops sending it
// updates first.
CUndoOutput::~CUndoOutput() {
    doc_.RemoveView(this);
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

// Makes a hidden 10x10 child that OnSize later sizes, then the list, its columns and its look. It
// joins the document's views only when every step has worked. A false return leaves the pane out
// of the views.
bool CUndoOutput::CreateView(HWND parent) {
    RegisterClass(L"UVTarvexUndoOutput", nullptr, nullptr, nullptr);
    if (!Create(0, L"UVTarvexUndoOutput", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent, nullptr))
        return false;
    list_ = CreateOutputList(Hwnd());
    if (!list_) return false;
    // Undo and forget work on every selected row.
    ::SetWindowLongPtrW(list_.Hwnd(), GWL_STYLE, ::GetWindowLongPtrW(list_.Hwnd(), GWL_STYLE) & ~LVS_SINGLESEL);
    // The created widths are scaled by the window's DPI; ShowColumnsAsShown replaces them when the
    // pane is first shown.
    for (int i = 0; i < 6; ++i) list_.InsertColumn(i, fw::LoadText(kColumns[i].header), fw::Scale(kColumns[i].createdWidth, fw::WindowDpi(Hwnd())));
    ApplyLook();
    doc_.AddView(this);
    return true;
}

// Runs again whenever the settings change. The new image list is handed to the list before images_
// takes it, so the old one is freed only after the list has stopped using it.
void CUndoOutput::ApplyLook() {
    const document::Settings& s = doc_.CurrentSettings();
    rowColours_.Take(s);
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | (s.gridLists ? LVS_EX_GRIDLINES : 0) |
                           (s.showTips ? LVS_EX_INFOTIP : 0));
    if (fw::ToolTip tips = list_.ToolTips()) tips.SetMaxTipWidth(kTipWidth);
    // A size of 0 or less in the settings falls back to 16, so at 96 DPI the pictures are 16x16.
    const int size = fw::Scale(s.imageSmallSize > 0 ? s.imageSmallSize : 16, fw::WindowDpi(Hwnd()));
    fw::ImageList images(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 16, 0));
    // Added in kPictures order, so the index UndoPicture returns is the position of the picture in
    // this list.
    for (UINT id : kPictures) {
        fw::Icon icon(static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
        ::ImageList_AddIcon(images.get(), icon.get());
    }
    list_.SetImageList(images.get(), LVSIL_SMALL);
    images_ = std::move(images);
    ApplyListColoursAndFont(list_, s, font_);
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
}

// The list always fills the whole client area.
void CUndoOutput::OnSize(int width, int height) { ::MoveWindow(list_.Hwnd(), 0, 0, width, height, TRUE); }

// Puts every column back to its shown width each time the pane is shown. The key column takes what
// is left: with a 1000-pixel client at 96 DPI it gets 800. It gets a fixed 800 (scaled) while the
// client has no width yet.
void CUndoOutput::ShowColumnsAsShown() {
    RECT r{};
    ::GetClientRect(Hwnd(), &r);
    for (int i = 0; i < 6; ++i) {
        int width = fw::Scale(kColumns[i].shownWidth, fw::WindowDpi(Hwnd()));
        if (width == 0) width = r.right > 0 ? r.right - fw::Scale(200, fw::WindowDpi(Hwnd())) : fw::Scale(800, fw::WindowDpi(Hwnd()));
        list_.SetColumnWidth(i, width);
    }
}

// An index outside the journal gives empty text. The picture column and any unknown column also
// give empty text, because the picture comes through LVIF_IMAGE instead.
std::wstring CUndoOutput::CellText(int row, int column) const {
    const auto& actions = doc_.Journal().Actions();
    if (row < 0 || static_cast<size_t>(row) >= actions.size()) return L"";
    const journal::CLogAction& a = actions[static_cast<size_t>(row)];
    switch (column) {
    case kColumnName:
        if (a.kind == journal::kKindGroup) return a.valueName;
        if (a.object == journal::kObjectKey) {
            // A key's name is what follows its last backslash: "A\B\C" gives "C", and a path with
            // no backslash gives an empty name.
            const size_t slash = a.keyPath.find_last_of(L'\\');
            return slash == std::wstring::npos ? std::wstring() : a.keyPath.substr(slash + 1);
        }
        return a.valueName.empty() ? fw::LoadText(IDS_DEFAULT_VALUE_NAME) : a.valueName;
    case kColumnKind: {
        const UINT text = KindText(a.kind);
        // Kind texts are cut to kKindChars, so a 50-character text shows only its first 38.
        return text ? fw::LoadText(text).substr(0, kKindChars) : std::wstring();
    }
    case kColumnTime: return dialogs::BackupTimeText(a.time, L"MM/dd/yy ");
    case kColumnUser: return a.user;
    case kColumnKey: return a.keyPath;
    default: return L"";
    }
}

// For a value record with key path "A\B" and value "V", this gives "A\B\V"; the unnamed value
// shows the default-name text in place of "V".
std::wstring CUndoOutput::PlaceText(int row) const {
    const auto& actions = doc_.Journal().Actions();
    if (row < 0 || static_cast<size_t>(row) >= actions.size()) return L"";
    const journal::CLogAction& a = actions[static_cast<size_t>(row)];
    // A key's path ends with its name already; a group has only its description.
    if (a.kind == journal::kKindGroup) return CellText(row, kColumnName);
    if (a.object == journal::kObjectKey) return a.keyPath;
    return a.keyPath + L"\\" + CellText(row, kColumnName);
}

// When a snapshot file could not be read, the message also names that file; otherwise it gives
// only the kind, the place and the system's text for the error.
std::wstring CUndoOutput::FailureText(int row, const journal::UndoResult& undone) const {
    const std::wstring kind = CellText(row, kColumnKind), place = PlaceText(row);
    if (!undone.unreadFile.empty())
        return dialogs::FillText(IDS_UNDO_FAILED_SNAPSHOT, {kind, place, undone.unreadFile, fw::SystemMessage(undone.error)});
    return dialogs::FillText(IDS_UNDO_FAILED_ROW, {kind, place, fw::SystemMessage(undone.error)});
}

// The row count grows or shrinks to match the journal. When it grows, the old selection is cleared
// and only the newest row is selected and scrolled into view. When it shrinks, the selection is
// left as it is. LVSICF_NOSCROLL keeps the scroll position.
void CUndoOutput::FollowActions() {
    const int have = list_.Count();
    const int want = static_cast<int>(doc_.Journal().Actions().size());
    if (have == want) return;
    list_.SetItemCount(static_cast<size_t>(want), LVSICF_NOSCROLL);
    if (want > have) {
        list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list_.SetItemState(want - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list_.EnsureVisible(want - 1, false);
    }
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
}

// Walks the given rows from the highest index down, so a record an undo removes does not shift the
// indexes still to come. Each failure adds one line to reasons, and the files left by all the
// undos are gathered into one list. The two messages come after the wait cursor's scope has ended.
void CUndoOutput::UndoRows(const std::vector<int>& rows) {
    std::wstring reasons;
    std::vector<journal::FileLeft> left;
    {
        WaitCursor wait;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const size_t row = static_cast<size_t>(*it);
            // Skips an index that has fallen beyond the end of the journal.
            if (row >= doc_.Journal().Actions().size()) continue;
            const journal::UndoResult undone = doc_.UndoAction(row, this);
            left.insert(left.end(), undone.filesLeft.begin(), undone.filesLeft.end());
            if (undone.error == ERROR_SUCCESS) continue;
            if (!reasons.empty()) reasons += L"\r\n";
            reasons += FailureText(*it, undone);
        }
        // Clears the selection, so the rows that failed stay unselected.
        list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list_.SetItemCount(doc_.Journal().Actions().size(), LVSICF_NOSCROLL);
        ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
    }
    // All the failures are shown in one message, one line per row.
    if (!reasons.empty()) doc_.ShowMessage(document::kMessageError, dialogs::FillText(IDS_UNDO_FAILED, {reasons}), 0);
    ShowFilesLeft(left);
}

void CUndoOutput::ShowFilesLeft(const std::vector<journal::FileLeft>& left) const {
    if (!left.empty())
        doc_.ShowMessage(document::kMessageWarning, dialogs::FillText(IDS_UNDO_FILES_LEFT, {document::FilesLeftText(left)}), 0);
}

void CUndoOutput::UndoSelected() { UndoRows(list_.SelectedItems()); }

// Passes every index in ascending order, as UndoRows expects; UndoRows then undoes them newest
// first.
void CUndoOutput::UndoAll() {
    std::vector<int> rows(doc_.Journal().Actions().size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    UndoRows(rows);
}

// The selected indexes come oldest first. A successful forget moves every later record up by one,
// so the count subtracted so far keeps each index on its record. For example, with rows 2 and 5
// selected, 5 becomes 4 once row 2 is forgotten. A forget that fails moves nothing, so it is not
// counted.
void CUndoOutput::ForgetSelected() {
    size_t forgotten = 0;
    for (int row : list_.SelectedItems()) {
        // Each record forgotten moves the later ones up by one.
        if (doc_.Journal().ForgetAction(static_cast<size_t>(row) - forgotten)) ++forgotten;
    }
    list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list_.SetItemCount(doc_.Journal().Actions().size(), LVSICF_NOSCROLL);
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
}

// Always forgets the first record. n caps the loop at the starting count, and the loop stops at
// the first forget that fails, leaving the rest of the records in place.
void CUndoOutput::ForgetAll() {
    auto& actions = doc_.Journal().Actions();
    for (size_t n = actions.size(); n > 0 && !actions.empty(); --n)
        if (!doc_.Journal().ForgetAction(0)) break;
    list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list_.SetItemCount(actions.size(), 0);
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
}

// Returns false for a command that is not a journal command, so the caller can pass it on. Returns
// true with enabled set for the four journal commands.
bool CUndoOutput::CommandState(UINT id, bool& enabled) const {
    switch (id) {
    case ID_JOURNAL_UNDO_SELECTED:
    case ID_JOURNAL_FORGET_SELECTED:
        enabled = list_.FirstSelected() >= 0;
        return true;
    case ID_JOURNAL_UNDO_ALL:
    case ID_JOURNAL_FORGET_ALL:
        enabled = list_.Count() > 0;
        return true;
    default:
        return false;
    }
}

// True means the command belongs to this pane. A disabled command still returns true, so it is
// swallowed and not run.
bool CUndoOutput::OnCommand(UINT id) {
    bool enabled = false;
    if (!CommandState(id, enabled)) return false;
    if (!enabled) return true;
    switch (id) {
    case ID_JOURNAL_UNDO_SELECTED: UndoSelected(); break;
    case ID_JOURNAL_UNDO_ALL: UndoAll(); break;
    case ID_JOURNAL_FORGET_SELECTED: ForgetSelected(); break;
    case ID_JOURNAL_FORGET_ALL: ForgetAll(); break;
    default: break;
    }
    return true;
}

void CUndoOutput::OnUpdate(fw::View*, int hint, const fw::ChangeNotice*) {
    switch (hint) {
    // Without filled_, the other hints do not touch the row count before the first update has
    // given the list its rows.
    case document::kHintFirstUpdate:
        // The journal is read after the panes are made: the first showing fills the list.
        if (!filled_) {
            filled_ = true;
            list_.SetItemCount(doc_.Journal().Actions().size(), 0);
            ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
        }
        break;
    // Undoes only the newest record and does nothing when the journal is empty. The failure and
    // any files left are reported the same way UndoRows reports them.
    case document::kHintUndoNewest: {
        const size_t count = doc_.Journal().Actions().size();
        if (count == 0) break;
        const int row = static_cast<int>(count - 1);
        const journal::UndoResult undone = doc_.UndoAction(count - 1, this);
        if (undone.error != ERROR_SUCCESS)
            doc_.ShowMessage(document::kMessageError, dialogs::FillText(IDS_UNDO_FAILED, {FailureText(row, undone)}), 0);
        ShowFilesLeft(undone.filesLeft);
        list_.SetItemCount(doc_.Journal().Actions().size(), LVSICF_NOSCROLL);
        ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
        break;
    }
    // All of these hints can come after changes that add journal records.
    case document::kHintKeyRenamed:
    case document::kHintKeyDeleted:
    case document::kHintKeyCreated:
    case document::kHintValueDeleted:
    case document::kHintValueRenamed:
    case document::kHintValueWritten:
    case document::kHintValueEdited:
    case document::kHintProblemsEmptied:
    case document::kHintAddress:
    case document::kHintProblemRemoved:
        // Also after an undo made elsewhere: the rows follow the list both ways.
        if (filled_) FollowActions();
        break;
    case document::kHintSettings:
        ApplyLook();
        break;
    default:
        break;
    }
}

// Does nothing when no row is selected. TPM_RETURNCMD makes the choice come back here as the
// return value. The menu is freed first, and then the choice goes through this window's own
// WM_COMMAND, so OnCommand checks the command's state again.
void CUndoOutput::ShowContextMenu(POINT at) {
    if (list_.FirstSelected() < 0) return;
    fw::Menu menu(::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_MAIN_MENU)));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu.get(), kJournalSubmenu);
    if (!popup) return;
    const UINT chosen = ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, Hwnd(), nullptr);
    menu.reset();
    if (chosen) ::SendMessageW(Hwnd(), WM_COMMAND, chosen, 0);
}

// Only the list's own notifications are handled; anything else returns false and goes to the
// default handling.
bool CUndoOutput::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != list_.Hwnd()) return false;
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        result = 0;
        if (item.mask & LVIF_TEXT) CopyText(CellText(item.iItem, item.iSubItem), item.pszText, item.cchTextMax);
        if (item.mask & LVIF_IMAGE) {
            const auto& actions = doc_.Journal().Actions();
            const bool known = item.iItem >= 0 && static_cast<size_t>(item.iItem) < actions.size();
            // A picture is given only in the picture column; -1 leaves the other columns without
            // one.
            item.iImage = item.iSubItem == kColumnPicture && known ? UndoPicture(actions[static_cast<size_t>(item.iItem)]) : -1;
        }
        return true;
    }
    case LVN_GETINFOTIPW: {
        // The whole place of the change, which the columns may cut.
        auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
        CopyText(PlaceText(tip->iItem), tip->pszText, tip->cchTextMax);
        result = 0;
        return true;
    }
    case NM_CUSTOMDRAW:
        result = rowColours_.Paint(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
        return true;
    default:
        return false;
    }
}

LRESULT CUndoOutput::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        break;
    }
    case WM_COMMAND:
        if (OnCommand(LOWORD(wp))) return 0;
        // Passed to the parent by PostMessage, not handled here.
        if (LOWORD(wp) == ID_NEXT_TAB) {
            ::PostMessageW(::GetParent(Hwnd()), WM_COMMAND, wp, lp);
            return 0;
        }
        break;
    case WM_CONTEXTMENU: {
        // The coordinates are read as signed, because screens left of or above the main one have
        // negative ones. An lp of -1 means the menu was asked for from the keyboard, so the cursor
        // position is used.
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (lp == -1) ::GetCursorPos(&pt);
        ShowContextMenu(pt);
        return 0;
    }
    case WM_SHOWWINDOW:
        // wp is nonzero only when the pane is being shown.
        if (wp) ShowColumnsAsShown();
        break;
    case WM_HELP:
        doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(IDS_HELP_UNDO_OUTPUT));
        return TRUE;
    case WM_SETFOCUS:
        ::SetFocus(list_.Hwnd());
        return 0;
    default:
        break;
    }
    return fw::Window::HandleMessage(msg, wp, lp);
}

}  // namespace panes
