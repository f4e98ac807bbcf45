// The document's backup records as the maintenance windows change them (removing one with its
// file), and the texts those windows share.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "maintenance/hive_jobs.h"

namespace dialogs {

// Deletes the record's backup file (a file already gone counts as deleted), then the record.
// A file that cannot be deleted keeps its record: the error is returned and nothing changes.
// An index that names no record does nothing.
DWORD RemoveBackupRecord(document::CTarvexDoc& doc, size_t index);
// Deletes a backup file; one already gone (or an empty path) counts as deleted.
DWORD DeleteBackupFile(const std::wstring& file);

// The index of the record that names `file` (compared without regard to case), or -1.
int FindBackupRecord(document::CTarvexDoc& doc, const std::wstring& file);

// The record's time (seconds since 1970) as local date in `datePicture` followed by the local
// time in the user's default time format; empty for a time that does not convert.
std::wstring BackupTimeText(int64_t time, const wchar_t* datePicture);
// The same two parts apart; false (both empty) for a time that does not convert.
bool BackupTimeParts(int64_t time, const wchar_t* datePicture, std::wstring& date, std::wstring& clock);

// A library text with each "%s" replaced in turn by the parts.
std::wstring FillText(UINT id, const std::vector<std::wstring>& parts);

// One line per hive: "<name>: <system message for its error>".
std::wstring HiveErrorLines(const std::vector<maintenance::HiveOutcome>& hives);

// The program's path as the restart starts it: its own folder followed by "\tarvex.exe".
std::wstring RestartProgramPath();

}  // namespace dialogs
