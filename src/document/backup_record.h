// The journal's record of a backup file, as the backup page, the restart summary and
// "tarvex /backup" add it.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"

namespace document {

constexpr const wchar_t* kBackupDescription = L"Registry restore point";

// Appends a record for the backup file `path` (the current user and time) at the tail of the
// document's backup records. The caller saves the journal and tells the views (hint 48).
void AddBackupRecord(const std::wstring& path, CTarvexDoc& document);

// Backup files in `dataFolder` (17-digit names) that no record names: a backup ended after its
// file was put in place and before the journal took its record. A whole one (it is only ever
// put in place complete) is a restore point the user asked for: it gets its record, dated by
// the file. One whose header does not read can never be restored and is removed. Each file
// that could not be read or removed is added to `failed` with the reason. The records taken
// in are counted; the caller saves the journal.
size_t AdoptUnrecordedBackups(const std::wstring& dataFolder, CTarvexDoc& document,
                            std::vector<std::pair<std::wstring, DWORD>>& failed);

}  // namespace document
