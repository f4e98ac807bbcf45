/*
 * Shows one backup record and lets the user restore it or delete it. CreateContent copies the
 * record's file, user and time once and registers the page as a document view. After that, each
 * command finds the record again by its backup file, because removals elsewhere shift the indices.
 * Restore marks the job, empties the staging folder, unpacks the backup into it and hands the job
 * over for a restart. Each failure is reported, the marks are cleared and the page closes.
 */
#include "panes/restore_page.h"

#include "dialogs/backup_records.h"
#include "framework/dpi.h"
#include "framework/app.h"
#include "ids.h"
#include "panes/backup_pages.h"

namespace panes {
namespace {

// Help, delete, restore and close, each at its own place along the bottom.
std::vector<ToolButton> RestoreButtons() {
    // The themed look draws restore, close and help flat; delete keeps the system's button.
    return {{IDC_PAGE_HELP, IDS_TAB_HELP, 345, 80, false, true, IDS_RESTORE_TIP_HELP},
            {IDC_RESTORE_DELETE, IDS_RESTORE_DELETE, 260, 80, false, false, IDS_RESTORE_TIP_DELETE},
            {IDOK, IDS_PAGE_START, 175, 85, true, true, IDS_RESTORE_TIP_RESTORE},
            {IDCANCEL, IDS_EDITOR_CANCEL, 85, 80, false, true, IDS_RESTORE_TIP_CLOSE}};
}

fw::Font Courier(int height, int weight, int dpi) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    wcscpy(lf.lfFaceName, L"Courier New");
    return fw::CreateScaledFont(lf, dpi);
}

}  // namespace

CRestoreView::CRestoreView(document::CTarvexDoc& doc, int index)
    : ToolPage(doc, IDS_HELP_BACKUP_OUTPUT, RestoreButtons()), index_(index) {}

CRestoreView::~CRestoreView() { doc_.RemoveView(this); }

bool CRestoreView::CreateContent() {
    const std::vector<journal::CLogBackup>& backups = doc_.Journal().Lists().backups;
    // An out-of-range index leaves hadRecord_ false and the strings empty. Restore then returns
    // false at once, and Delete only broadcasts and closes.
    if (index_ >= 0 && static_cast<size_t>(index_) < backups.size()) {
        const journal::CLogBackup& record = backups[static_cast<size_t>(index_)];
        hadRecord_ = true;
        file_ = record.backupFile;
        user_ = record.user.substr(0, 260);
        dialogs::BackupTimeParts(record.time, L" ddd dd MMMM yyy gg", date_, clock_);
    }
    titleFont_ = Courier(17, FW_HEAVY, PageDpi().dpi);
    textFont_ = Courier(16, FW_BOLD, PageDpi().dpi);
    // From here on OnUpdate receives notices; the destructor removes the view again.
    doc_.AddView(this);
    return true;
}

int CRestoreView::FindRecord(bool tell) {
    const int index = dialogs::FindBackupRecord(doc_, file_);
    // A found record updates index_ so that Index() follows it; a lost record leaves index_
    // unchanged.
    if (index >= 0) index_ = index;
    else if (tell) doc_.ShowMessage(document::kMessageError, dialogs::FillText(IDS_BACKUP_GONE, {file_}), 0);
    return index;
}

void CRestoreView::OnButton(int id) {
    if (id == IDOK) Restore();
    else if (id == IDC_RESTORE_DELETE) Delete();
}

void CRestoreView::OnUpdate(fw::View*, int hint, const fw::ChangeNotice*) {
    // tell is false because a removal made elsewhere is not an error of this page.
    if (hint != document::kHintBackupRemoved || !hadRecord_) return;
    if (FindRecord(false) < 0) Close();
}

bool CRestoreView::Restore() {
    using maintenance::PendingKind;
    if (!hadRecord_) return false;
    if (FindRecord(true) < 0 || RefuseWhileJobWaits(doc_)) {
        Close();
        return false;
    }
    // The marks are set before anything is unpacked, so every later failure path calls
    // ClearMarksOrTell before closing.
    DWORD rc = maintenance::SetPendingMarks(doc_.Profile(), PendingKind::Restore, dialogs::RestartProgramPath());
    if (rc != ERROR_SUCCESS) {
        doc_.ShowMessage(document::kMessageError, dialogs::FillText(IDS_MARKS_NOT_SET, {fw::SystemMessage(rc)}), 0);
        ClearMarksOrTell(doc_, PendingKind::Restore);
        Close();
        return false;
    }
    HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    maintenance::PendingJob job;
    job.kind = PendingKind::Restore;
    job.backupFile = file_;
    // A restore that already waits for the restart keeps its files: the unpacking then finds
    // them in its way and says so.
    maintenance::ClearStagingFolder(doc_.Profile(), PendingKind::Restore);
    std::wstring leftover;
    rc = maintenance::UnpackBackup(file_, maintenance::StagingFolder(PendingKind::Restore), job.hives, &leftover);
    ::SetCursor(old);
    if (rc != ERROR_SUCCESS) {
        std::wstring reason = fw::SystemMessage(rc);
        if (!leftover.empty()) reason += L" " + leftover;
        doc_.ShowMessage(document::kMessageError,
                         rc == ERROR_FILE_CORRUPT ? dialogs::FillText(IDS_BACKUP_DAMAGED, {file_})
                                                  : dialogs::FillText(IDS_RESTORE_NOT_UNPACKED, {file_, reason}),
                         0);
        ClearMarksOrTell(doc_, PendingKind::Restore);
        Close();
        return false;
    }
    // The page closes whether or not the restart was asked for, and HandOverAndRestart's answer is
    // returned as is.
    const bool restarting = HandOverAndRestart(doc_, std::move(job), sources, endProgram);
    Close();
    return restarting;
}

void CRestoreView::Delete() {
    if (hadRecord_) {
        const int index = FindRecord(true);
        // The record is already gone, so the page only closes; nothing is removed.
        if (index < 0) return Close();
        const DWORD rc = dialogs::RemoveBackupRecord(doc_, static_cast<size_t>(index));
        if (rc != ERROR_SUCCESS) {
            doc_.ShowMessage(document::kMessageError,
                             dialogs::FillText(IDS_BACKUP_NOT_DELETED, {file_, fw::SystemMessage(rc)}), 0);
            // A failed removal keeps both the record and the page, so the user can try again.
            return;
        }
        doc_.Save();
    }
    // A page without a record still broadcasts the removal and then closes.
    doc_.UpdateAllViews(this, document::kHintBackupRemoved);
    Close();
}

void CRestoreView::PaintPage(HDC dc, const RECT& client) {
    const fw::Dpi d = PageDpi();
    int left = d(20);
    fw::Bitmap picture(static_cast<HBITMAP>(
        ::LoadImageW(fw::ResourceModule(), MAKEINTRESOURCEW(IDB_OPTIMIZER_PICTURE), IMAGE_BITMAP, 0, 0, 0)));
    if (picture) left = d(16) + fw::DrawScaledBitmap(dc, picture.get(), d(16), d(16), d.dpi).cx + d(16);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = ::SelectObject(dc, titleFont_.get());
    const std::wstring title = L"Ulvar \u00AE Registry Restore Wizard";
    int y = d(20);
    ::TextOutW(dc, left, y, title.c_str(), static_cast<int>(title.size()));
    ::SelectObject(dc, textFont_.get());
    y += d(40);
    // The date and the time apart by a space of the layout.
    const std::wstring lines[] = {L"    " + fw::LoadText(IDS_RESTORE_MADE), L"        " + date_ + L"  " + clock_,
                                  L"    " + fw::LoadText(IDS_RESTORE_BY),   L"         " + user_,
                                  L"    " + fw::LoadText(IDS_RESTORE_TEXT_1), L"    " + fw::LoadText(IDS_RESTORE_TEXT_2),
                                  L"    " + fw::LoadText(IDS_RESTORE_TEXT_3)};
    // A line wider than the page wraps under itself rather than running off its edge.
    const int bottom = client.bottom - d(ToolPage::kButtonRise + 6);
    // Drawing stops at the first line that would not leave a 16-pixel row above the buttons; the
    // lines after it are dropped.
    for (const std::wstring& line : lines) {
        if (y + d(16) > bottom) break;
        // The width of the leading spaces in the current font moves the box right, so wrapped rows
        // start under the first word. Example: four spaces measuring 40 put every row at left +
        // 40.
        const size_t indent = line.find_first_not_of(L' ');
        SIZE lead{};
        ::GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(indent == std::wstring::npos ? 0 : indent), &lead);
        RECT box{left + lead.cx, y, client.right - d(10), bottom};
        const std::wstring text = indent == std::wstring::npos ? std::wstring() : line.substr(indent);
        // DrawTextW returns the height it drew, so a line wrapped to three rows moves y down by
        // three row heights.
        y += ::DrawTextW(dc, text.c_str(), -1, &box, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    }
    ::SelectObject(dc, old);
}

}  // namespace panes
