/*
 * Shows the journal's backup records in a list view whose cell text is asked for through
 * LVN_GETDISPINFOW: `rows_` holds indices into `doc_.Journal().Lists().backups`, and each row's
 * text is read from the record at that index. Refill maps every record to a row, removing a row
 * from the view only drops its index, and deleting removes the record through RemoveBackupRecord
 * and shifts the indices that remain. Document hints keep `rows_` in step: a new backup appends
 * its index and selects it, a removed one refills. A click opens the row's restore page.
 */
#include "panes/backup_output.h"

#include <algorithm>
#include <cstdio>

#include "dialogs/backup_records.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"

namespace panes {
namespace {

// The menu bar's sub-menu the pane's context menu is made from.
constexpr int kJournalSubmenu = 4;

// Copies at most `cchTextMax - 1` characters and always terminates; with `cchTextMax` 5, "abcdefg"
// becomes "abcd". A null buffer or a capacity of zero or less leaves the item untouched.
void CopyText(const std::wstring& text, LVITEMW& item) {
    if (!item.pszText || item.cchTextMax <= 0) return;
    const size_t n = text.size() < static_cast<size_t>(item.cchTextMax - 1) ? text.size()
                                                                             : static_cast<size_t>(item.cchTextMax - 1);
    wmemcpy(item.pszText, text.c_str(), n);
    item.pszText[n] = 0;
}

// The file's size in kibibytes with two decimals; empty when it cannot be opened.
std::wstring SizeText(const std::wstring& file) {
    // An empty path gives empty text without touching the file system.
    if (file.empty()) return L"";
    // Asks for reading only and allows every kind of sharing, so measuring the file does not block
    // anyone else who has it open.
    fw::File handle(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!handle || !::GetFileSizeEx(handle.get(), &size)) return L"";
    wchar_t text[64];
    // 1536 bytes give "1.50 KB", 2048 bytes "2.00 KB".
    std::swprintf(text, 64, L"%.2f KB", static_cast<double>(size.QuadPart) / 1024.0);
    return text;
}

}  // namespace

CRegbkpOutput::~CRegbkpOutput() {
    // Leaves the document's views before the window goes, so no update reaches a view whose window
    // is destroyed.
    doc_.RemoveView(this);
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

bool CRegbkpOutput::CreateView(HWND parent) {
    RegisterClass(L"UVTarvexBackupOutput", nullptr, nullptr, nullptr);
    // The 10 by 10 size is only a start; OnSize gives the real one.
    if (!Create(0, L"UVTarvexBackupOutput", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent, nullptr))
        return false;
    // Delete and remove work on every selected row.
    list_ = CreateOutputList(Hwnd(), false);
    if (!list_) return false;
    const fw::Dpi d = fw::DpiOf(Hwnd());
    list_.InsertColumn(kColumnIcon, fw::LoadText(IDS_COLUMN_TYPE), d(25));
    list_.InsertColumn(kColumnTime, fw::LoadText(IDS_BACKUP_TIME), d(150));
    list_.InsertColumn(kColumnUser, fw::LoadText(IDS_BACKUP_USER), d(120));
    list_.InsertColumn(kColumnSize, fw::LoadText(IDS_COLUMN_LENGTH), d(90));
    list_.InsertColumn(kColumnDescription, fw::LoadText(IDS_PROBLEM_COLUMN), d(1000));
    ApplyLook();
    // Filled before joining the document's views; kHintFirstUpdate fills it again once the journal
    // has been read.
    Refill();
    doc_.AddView(this);
    return true;
}

void CRegbkpOutput::ApplyLook() {
    const document::Settings& s = doc_.CurrentSettings();
    rowColours_.Take(s);
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | (s.gridLists ? LVS_EX_GRIDLINES : 0));
    const int size = fw::SmallIconSize(fw::WindowDpi(Hwnd()));
    fw::ImageList images(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 0));
    fw::Icon icon(fw::LoadIconAt(fw::ProgramInstance(), IDI_OUTPUT_BACKUP, size));
    if (icon) ::ImageList_AddIcon(images.get(), icon.get());
    list_.SetImageList(images.get(), LVSIL_SMALL);
    // The old image list is released only after the list view has been given the new one.
    images_ = std::move(images);
    ApplyListColoursAndFont(list_, s, font_);
}

void CRegbkpOutput::OnSize(int width, int height) {
    ::MoveWindow(list_.Hwnd(), 0, 0, width, height, TRUE);
    const fw::Dpi d = fw::DpiOf(Hwnd());
    list_.SetColumnWidth(kColumnIcon, d(45));
    // The description column takes the width less d(100) once the width passes d(200), else
    // d(100); at a scale where d(x) is x, a width of 800 gives 700.
    list_.SetColumnWidth(kColumnDescription, width > d(200) ? width - d(100) : d(100));
}

void CRegbkpOutput::Refill() {
    rows_.clear();
    const size_t count = doc_.Journal().Lists().backups.size();
    for (size_t i = 0; i < count; ++i) rows_.push_back(i);
    // Selection and focus are cleared first, since the old row numbers no longer name the same
    // records.
    list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list_.SetItemCount(rows_.size());
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
}

std::wstring CRegbkpOutput::CellText(int row, int column) const {
    const std::vector<journal::CLogBackup>& backups = doc_.Journal().Lists().backups;
    // A row past `rows_`, or one whose record index no longer exists, shows empty text.
    if (row < 0 || static_cast<size_t>(row) >= rows_.size() || rows_[static_cast<size_t>(row)] >= backups.size())
        return L"";
    const journal::CLogBackup& record = backups[rows_[static_cast<size_t>(row)]];
    switch (column) {
    case kColumnTime: return dialogs::BackupTimeText(record.time, L"MM/dd/yy ");
    case kColumnUser: return record.user;
    // The size is measured afresh on every request for the cell.
    case kColumnSize: return SizeText(record.backupFile);
    case kColumnDescription: return record.description;
    default: return L"";
    }
}

std::vector<int> CRegbkpOutput::SelectedRows() const { return list_.SelectedItems(); }

void CRegbkpOutput::OpenRow(int row) {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    // The address carries the record index, not the row, since rows can differ from records after
    // removals.
    doc_.OpenAddress(L"\\\\.\\Rest:" + std::to_wstring(rows_[static_cast<size_t>(row)]));
}

void CRegbkpOutput::DeleteSelected() {
    std::vector<size_t> removed;  // record indices gone, in the order removed (highest first)
    std::wstring failures;
    DWORD firstError = ERROR_SUCCESS;
    std::vector<int> selected = SelectedRows();
    // Highest record first, so the indices still to come stay valid.
    std::vector<size_t> records;
    // The selected rows become their record indices, sorted highest first below.
    for (int row : selected) records.push_back(rows_[static_cast<size_t>(row)]);
    std::sort(records.rbegin(), records.rend());
    for (size_t record : records) {
        // The path is copied before the removal, because the record is gone afterwards and the
        // failure message needs it.
        const std::wstring file = doc_.Journal().Lists().backups[record].backupFile;
        const DWORD rc = dialogs::RemoveBackupRecord(doc_, record);
        if (rc == ERROR_SUCCESS) {
            removed.push_back(record);
            continue;
        }
        if (firstError == ERROR_SUCCESS) firstError = rc;
        if (!failures.empty()) failures += L"\r\n";
        failures += file;
    }
    // Rows of removed records go; the others follow their records' new places.
    std::vector<size_t> kept;
    // Example: `rows_` {0,1,2,3,4}, records 3 and 1 removed; row 2 has one removed below it and
    // becomes 1, row 4 has two and becomes 2, giving {0,1,2}. A record whose removal failed keeps
    // its row.
    for (size_t record : rows_) {
        bool gone = false;
        size_t below = 0;
        for (size_t r : removed) {
            if (r == record) gone = true;
            else if (r < record) ++below;
        }
        if (!gone) kept.push_back(record - below);
    }
    rows_ = std::move(kept);
    list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list_.SetItemCount(rows_.size());
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
    if (!removed.empty()) {
        // The journal is saved and other views told only when at least one record really went.
        doc_.Save();
        // This list has its rows already; an open restore page follows its record or closes.
        doc_.UpdateAllViews(this, document::kHintBackupRemoved);
    }
    // The message lists each file that could not be deleted, one per line, with the text of the
    // first error.
    if (firstError != ERROR_SUCCESS)
        doc_.ShowMessage(document::kMessageError,
                         dialogs::FillText(IDS_BACKUP_NOT_DELETED, {failures, fw::SystemMessage(firstError)}), 0);
}

void CRegbkpOutput::RemoveSelected() {
    std::vector<int> selected = SelectedRows();
    // Walks the selection from its end, so the positions still to erase stay valid; the records
    // themselves are untouched.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        rows_.erase(rows_.begin() + *it);
    list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list_.SetItemCount(rows_.size());
    ::InvalidateRect(list_.Hwnd(), nullptr, TRUE);
}

void CRegbkpOutput::OnUpdate(fw::View*, int hint, const fw::ChangeNotice*) {
    switch (hint) {
    case document::kHintBackupMade: {
        const size_t count = doc_.Journal().Lists().backups.size();
        // With no records there is nothing to add.
        if (count == 0) return;
        // The new backup is the last record; its row is selected, focused and scrolled into view
        // without the count change moving the list.
        rows_.push_back(count - 1);
        list_.SetItemCount(rows_.size(), LVSICF_NOSCROLL);
        const int row = static_cast<int>(rows_.size()) - 1;
        list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list_.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list_.EnsureVisible(row, false);
        break;
    }
    case document::kHintBackupRemoved:
        Refill();
        break;
    case document::kHintFirstUpdate:
        // The journal is read after the panes are made: the first showing fills the list.
        if (!filled_) Refill();
        filled_ = true;
        break;
    case document::kHintSettings:
        ApplyLook();
        break;
    default:
        break;
    }
}

void CRegbkpOutput::ShowContextMenu(POINT at) {
    // Without a selection no menu is shown.
    if (SelectedRows().empty()) return;
    fw::Menu menu(::LoadMenuW(fw::ResourceModule(), MAKEINTRESOURCEW(IDR_MAIN_MENU)));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu.get(), kJournalSubmenu);
    if (!popup) return;
    ::DeleteMenu(popup, ID_JOURNAL_UNDO_ALL, MF_BYCOMMAND);
    ::DeleteMenu(popup, ID_JOURNAL_UNDO_SELECTED, MF_BYCOMMAND);
    ::DeleteMenu(popup, 0, MF_BYPOSITION);
    // "Forget all" stays in the menu but off: here it would delete every backup file at once,
    // with no question asked, and a backup is the one thing that cannot be made again later.
    // Deleting is done one selection at a time.
    ::EnableMenuItem(popup, ID_JOURNAL_FORGET_ALL, MF_BYCOMMAND | MF_GRAYED);
    // TPM_RETURNCMD gives the chosen command back instead of posting it; the menu is destroyed
    // before the command goes through this window's own WM_COMMAND handling.
    const UINT chosen = ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, Hwnd(), nullptr);
    menu.reset();
    if (chosen) ::SendMessageW(Hwnd(), WM_COMMAND, chosen, 0);
}

bool CRegbkpOutput::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != list_.Hwnd()) return false;
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        result = 0;
        if (item.mask & LVIF_TEXT) CopyText(CellText(item.iItem, item.iSubItem), item);
        // Only the icon column draws the image (index 0); every other column draws none.
        if (item.mask & LVIF_IMAGE) item.iImage = item.iSubItem == kColumnIcon ? 0 : -1;
        return true;
    }
    case NM_CLICK:
        // A click outside any row gives an item of -1, which OpenRow's range check ignores.
        OpenRow(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
        result = 0;
        return true;
    case NM_CUSTOMDRAW:
        result = rowColours_.Paint(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
        return true;
    default:
        return false;
    }
}

LRESULT CRegbkpOutput::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(reinterpret_cast<NMHDR*>(lp), result)) return result;
        break;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case ID_JOURNAL_FORGET_SELECTED:
            DeleteSelected();
            return 0;
        case ID_JOURNAL_UNDO_SELECTED:
            // In this pane the command only drops the rows from the view; no record or file
            // changes.
            RemoveSelected();
            return 0;
        case ID_NEXT_TAB:
            ::PostMessageW(::GetParent(Hwnd()), WM_COMMAND, wp, lp);
            return 0;
        default:
            break;
        }
        break;
    case WM_CONTEXTMENU: {
        // The coordinates are read as signed, so points on a screen left of or above the main one
        // stay negative; an `lp` of -1 comes from the keyboard and uses the cursor position.
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (lp == -1) ::GetCursorPos(&pt);
        ShowContextMenu(pt);
        return 0;
    }
    case WM_HELP:
        doc_.OpenAddress(L"\\\\.\\Help:" + fw::LoadText(IDS_HELP_BACKUP_OUTPUT));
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
