#include "app/startup_check.h"

#include "dialogs/backup_records.h"
#include "dialogs/message.h"
#include "document/backup_record.h"
#include "framework/app.h"
#include "ids.h"

namespace app {
namespace {

void ShowModal(dialogs::CSummaryDlg& dialog) { dialog.DoModal(nullptr); }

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
    (show ? show : SummaryShower(ShowModal))(summary);

    if (kind == maintenance::PendingKind::Restore) {
        const maintenance::SummaryOutcome& outcome = summary.Outcome();
        if (!outcome.backupFile.empty() && ::GetFileAttributesW(outcome.backupFile.c_str()) != INVALID_FILE_ATTRIBUTES)
            document::AddBackupRecord(outcome.backupFile, doc);
        // The restored backup leaves the list only once the system swapped a hive in.
        const std::wstring& restored = outcome.restoredBackup;
        const int index = dialogs::FindBackupRecord(doc, restored);
        if (index >= 0) {
            const DWORD rc = dialogs::RemoveBackupRecord(doc, static_cast<size_t>(index));
            if (rc != ERROR_SUCCESS)
                doc.ShowMessage(document::kMessageError,
                                dialogs::FillText(IDS_BACKUP_NOT_DELETED, {restored, fw::SystemMessage(rc)}), 0);
        }
        doc.Save();
    }
    for (const std::wstring& text : doc.TakeUnshownMessages())
        dialogs::ShowErrorMessage(document::kMessageError, text, 0);
    return true;
}

}  // namespace app
