#include "document/backup_record.h"

#include <ctime>

namespace document {

void AddBackupRecord(const std::wstring& path, CTarvexDoc& document) {
    journal::CLogBackup record;
    record.time = static_cast<int64_t>(std::time(nullptr));
    record.user = document.UserName();
    record.backupFile = path;
    record.description = kBackupDescription;
    document.Journal().Lists().backups.push_back(std::move(record));
}

}  // namespace document
