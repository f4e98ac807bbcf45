#include "app/startup_check.h"

#include "dialogs/backup_records.h"
#include "dialogs/message.h"
#include "document/backup_record.h"
#include "framework/app.h"
#include "ids.h"

namespace app {
namespace {

bool ShowModal(dialogs::CSummaryDlg& dialog) { return dialog.DoModal(nullptr) != -1 && dialog.Ran(); }

bool FileInPlace(const std::wstring& file) {
    return !file.empty() && ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The records after a restore: the new backup in, the restored one out, the journal saved, and
// only then the restored backup's file deleted. Every failure is told through the document.
void RecordRestore(document::CTarvexDoc& doc, const maintenance::SummaryOutcome& outcome) {
    const bool newBackup = FileInPlace(outcome.backupFile);
    auto tellUnsafe = [&] {
        if (newBackup)
            doc.ShowMessage(document::kMessageWarning, dialogs::FillText(IDS_SUMMARY_JOURNAL_UNSAFE, {outcome.backupFile}),
                            0);
    };
    // A journal that was not read would be written over by this run's lists: nothing changes.
    if (doc.JournalError() != ERROR_SUCCESS) return tellUnsafe();

    if (newBackup) document::AddBackupRecord(outcome.backupFile, doc);
    const std::wstring& restored = outcome.restoredBackup;
    const int index = dialogs::FindBackupRecord(doc, restored);
    if (index >= 0) {
        auto& backups = doc.Journal().Lists().backups;
        backups.erase(backups.begin() + index);
    }
    if (!newBackup && index < 0) return;
    doc.Save();
    // The stored journal may still name the restored backup: its file stays.
    if (doc.JournalError() != ERROR_SUCCESS) return tellUnsafe();
    if (index < 0) return;
    const DWORD rc = dialogs::DeleteBackupFile(restored);
    if (rc != ERROR_SUCCESS)
        doc.ShowMessage(document::kMessageError, dialogs::FillText(IDS_BACKUP_NOT_DELETED, {restored, fw::SystemMessage(rc)}),
                        0);
}

}  // namespace

bool RunStartupCheck(document::CTarvexDoc& doc, const SummaryShower& show) {
    const document::Settings& settings = doc.CurrentSettings();
    maintenance::PendingKind kind;
    if (settings.optimizer == 1) kind = maintenance::PendingKind::Optimizer;
    else if (settings.restore == 1) kind = maintenance::PendingKind::Restore;
    else return false;

    // The journal is read before any record changes, so the save below keeps every record.
    doc.ReadJournal();
    dialogs::CSummaryDlg summary(kind, doc.Profile(), maintenance::DataFolderOf(doc.JournalFile()), settings);
    const bool shown = (show ? show : SummaryShower(ShowModal))(summary);
    // A window that could not open did none of its work: done here, so the marks go and the
    // program is not held at the summary for ever.
    summary.Run();

    if (kind == maintenance::PendingKind::Restore) RecordRestore(doc, summary.Outcome());
    if (!shown) {
        // The start goes on, and the main window shows what the summary found.
        doc.ShowMessage(document::kMessageWarning,
                        dialogs::FillText(IDS_SUMMARY_NOT_SHOWN, {summary.Headline() + L"\r\n" + summary.Results()}), 0);
        return false;
    }
    for (const document::CTarvexDoc::KeptMessage& message : doc.TakeUnshownMessagesWithKinds())
        dialogs::ShowErrorMessage(message.kind, message.text, 0);
    return true;
}

}  // namespace app
