#include "panes/restore_page.h"

#include "dialogs/backup_records.h"
#include "framework/app.h"
#include "ids.h"
#include "panes/backup_pages.h"

namespace panes {
namespace {

// Help, delete, restore and close, each at its own place along the bottom.
std::vector<ToolButton> RestoreButtons() {
    return {{IDC_PAGE_HELP, IDS_TAB_HELP, 345, 80},
            {IDC_RESTORE_DELETE, IDS_RESTORE_DELETE, 260, 80},
            {IDOK, IDS_PAGE_START, 175, 85, true},
            {IDCANCEL, IDS_EDITOR_CANCEL, 85, 80}};
}

fw::Font Courier(int height, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    wcscpy(lf.lfFaceName, L"Courier New");
    return fw::Font(::CreateFontIndirectW(&lf));
}

}  // namespace

CRestoreView::CRestoreView(document::CTarvexDoc& doc, int index)
    : ToolPage(doc, IDS_HELP_BACKUP_OUTPUT, RestoreButtons()), index_(index) {}

const journal::CLogBackup* CRestoreView::Record() const {
    const std::vector<journal::CLogBackup>& backups = doc_.Journal().Lists().backups;
    return index_ >= 0 && static_cast<size_t>(index_) < backups.size() ? &backups[static_cast<size_t>(index_)] : nullptr;
}

bool CRestoreView::CreateContent() {
    if (const journal::CLogBackup* record = Record()) {
        user_ = record->user.substr(0, 260);
        // The date picture's era ends the date; a space keeps the time apart from it.
        time_ = dialogs::BackupTimeText(record->time, L" ddd dd MMMM yyy gg ");
    }
    titleFont_ = Courier(17, FW_HEAVY);
    textFont_ = Courier(16, FW_BOLD);
    return true;
}

void CRestoreView::OnButton(int id) {
    if (id == IDOK) Restore();
    else if (id == IDC_RESTORE_DELETE) Delete();
}

bool CRestoreView::Restore() {
    using maintenance::PendingKind;
    const journal::CLogBackup* record = Record();
    if (!record) return false;
    const std::wstring file = record->backupFile;
    // A second restore would take the first one's place in the list the summary checks, and
    // its failure would clear the first one's marks.
    maintenance::PendingJob waiting;
    if (maintenance::LoadPendingJob(doc_.Profile(), PendingKind::Restore, waiting)) {
        doc_.ShowMessage(document::kMessageError, fw::LoadText(IDS_JOB_WAITING), 0);
        Close();
        return false;
    }
    DWORD rc = maintenance::SetPendingMarks(doc_.Profile(), PendingKind::Restore, dialogs::RestartProgramPath());
    if (rc != ERROR_SUCCESS) {
        maintenance::ClearPendingMarks(doc_.Profile(), PendingKind::Restore);
        doc_.ShowMessage(document::kMessageError, dialogs::FillText(IDS_MARKS_NOT_SET, {fw::SystemMessage(rc)}), 0);
        Close();
        return false;
    }
    HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    maintenance::PendingJob job;
    job.kind = PendingKind::Restore;
    job.backupFile = file;
    // A restore that already waits for the restart keeps its files: the unpacking then finds
    // them in its way and says so.
    maintenance::ClearStagingFolder(doc_.Profile(), PendingKind::Restore);
    std::wstring leftover;
    rc = maintenance::UnpackBackup(file, maintenance::StagingFolder(PendingKind::Restore), job.hives, &leftover);
    ::SetCursor(old);
    if (rc != ERROR_SUCCESS) {
        maintenance::ClearPendingMarks(doc_.Profile(), PendingKind::Restore);
        std::wstring reason = fw::SystemMessage(rc);
        if (!leftover.empty()) reason += L" " + leftover;
        doc_.ShowMessage(document::kMessageError,
                         rc == ERROR_FILE_CORRUPT ? dialogs::FillText(IDS_BACKUP_DAMAGED, {file})
                                                  : dialogs::FillText(IDS_RESTORE_NOT_UNPACKED, {file, reason}),
                         0);
        Close();
        return false;
    }
    const bool restarting = HandOverAndRestart(doc_, std::move(job), sources, endProgram);
    Close();
    return restarting;
}

void CRestoreView::Delete() {
    if (Record()) {
        const std::wstring file = Record()->backupFile;
        const DWORD rc = dialogs::RemoveBackupRecord(doc_, static_cast<size_t>(index_));
        if (rc != ERROR_SUCCESS) {
            doc_.ShowMessage(document::kMessageError,
                             dialogs::FillText(IDS_BACKUP_NOT_DELETED, {file, fw::SystemMessage(rc)}), 0);
            return;
        }
    }
    doc_.UpdateAllViews(nullptr, document::kHintBackupRemoved);
    Close();
}

void CRestoreView::PaintPage(HDC dc, const RECT& client) {
    int left = 20;
    fw::Bitmap picture(static_cast<HBITMAP>(
        ::LoadImageW(fw::ResourceModule(), MAKEINTRESOURCEW(IDB_OPTIMIZER_PICTURE), IMAGE_BITMAP, 0, 0, 0)));
    if (picture) {
        BITMAP info{};
        ::GetObjectW(picture.get(), sizeof(info), &info);
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, picture.get());
        ::BitBlt(dc, 16, 16, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        left = 16 + info.bmWidth + 16;
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = ::SelectObject(dc, titleFont_.get());
    const std::wstring title = L"Ulvar \u00AE Registry Restore Wizard";
    int y = 20;
    ::TextOutW(dc, left, y, title.c_str(), static_cast<int>(title.size()));
    ::SelectObject(dc, textFont_.get());
    y += 40;
    const std::wstring lines[] = {L"    " + fw::LoadText(IDS_RESTORE_MADE), L"        " + time_,
                                  L"    " + fw::LoadText(IDS_RESTORE_BY),   L"         " + user_,
                                  L"    " + fw::LoadText(IDS_RESTORE_TEXT_1), L"    " + fw::LoadText(IDS_RESTORE_TEXT_2),
                                  L"    " + fw::LoadText(IDS_RESTORE_TEXT_3)};
    // A line wider than the page wraps under itself rather than running off its edge.
    const int bottom = client.bottom - ToolPage::kButtonRise - 6;
    for (const std::wstring& line : lines) {
        if (y + 16 > bottom) break;
        const size_t indent = line.find_first_not_of(L' ');
        SIZE lead{};
        ::GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(indent == std::wstring::npos ? 0 : indent), &lead);
        RECT box{left + lead.cx, y, client.right - 10, bottom};
        const std::wstring text = indent == std::wstring::npos ? std::wstring() : line.substr(indent);
        y += ::DrawTextW(dc, text.c_str(), -1, &box, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    }
    ::SelectObject(dc, old);
}

}  // namespace panes
