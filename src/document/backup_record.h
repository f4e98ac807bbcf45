// The journal's record of a backup file, as the backup page, the restart summary and
// "tarvex /backup" add it.
#pragma once
#include <string>

#include "document/document.h"

namespace document {

constexpr const wchar_t* kBackupDescription = L"Registry restore point";

// Appends a record for the backup file `path` (the current user and time) at the tail of the
// document's backup records. The caller saves the journal and tells the views (hint 48).
void AddBackupRecord(const std::wstring& path, CTarvexDoc& document);

}  // namespace document
