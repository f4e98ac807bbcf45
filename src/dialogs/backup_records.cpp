/*
 * Helpers for the maintenance windows: removing a backup record with its file from the document's
 * journal, finding a record by file name, formatting record times, filling library texts and
 * listing hive errors. RemoveBackupRecord relies on DeleteBackupFile, so a record is removed only
 * after its file is gone.
 */
#include "dialogs/backup_records.h"

#include "framework/app.h"
#include "ids.h"

namespace dialogs {

DWORD RemoveBackupRecord(document::CTarvexDoc& doc, size_t index) {
    std::vector<journal::CLogBackup>& backups = doc.Journal().Lists().backups;
    // Out of range: success, and the list stays as it is.
    if (index >= backups.size()) return ERROR_SUCCESS;
    const DWORD rc = DeleteBackupFile(backups[index].backupFile);
    if (rc != ERROR_SUCCESS) return rc;
    // Erased only after the delete succeeded, so a failed delete keeps the record.
    backups.erase(backups.begin() + static_cast<std::ptrdiff_t>(index));
    return ERROR_SUCCESS;
}

DWORD DeleteBackupFile(const std::wstring& file) {
    if (file.empty()) return ERROR_SUCCESS;
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (::DeleteFileW(file.c_str())) return ERROR_SUCCESS;
    const DWORD rc = ::GetLastError();
    // A file or folder that is no longer there counts as deleted.
    return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : rc;
}

int FindBackupRecord(document::CTarvexDoc& doc, const std::wstring& file) {
    const std::vector<journal::CLogBackup>& backups = doc.Journal().Lists().backups;
    for (size_t i = 0; i < backups.size(); ++i)
        if (!file.empty() && _wcsicmp(backups[i].backupFile.c_str(), file.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

bool BackupTimeParts(int64_t time, const wchar_t* datePicture, std::wstring& date, std::wstring& clock) {
    date.clear();
    clock.clear();
    // Seconds since 1970 to the system's 100-nanosecond count since 1601.
    const ULONGLONG ticks = static_cast<ULONGLONG>(time) * 10000000ULL + 116444736000000000ULL;
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}, local;
    SYSTEMTIME st;
    // If any step fails, both outputs stay empty.
    if (time < 0 || !::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &st)) return false;
    wchar_t dateText[128] = {}, clockText[128] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, datePicture, dateText, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &st, nullptr, clockText, 128);
    date = dateText;
    clock = clockText;
    return true;
}

std::wstring BackupTimeText(int64_t time, const wchar_t* datePicture) {
    std::wstring date, clock;
    BackupTimeParts(time, datePicture, date, clock);
    // A time that does not convert leaves both parts empty, so the result is empty.
    return date + clock;
}

std::wstring FillText(UINT id, const std::vector<std::wstring>& parts) {
    std::wstring text = fw::LoadText(id);
    size_t from = 0;
    for (const std::wstring& part : parts) {
        // The search goes on after the inserted part, so a "%s" inside a part is never replaced.
        // "Delete %s from %s?" with {"a", "b"} gives "Delete a from b?"; spare parts are ignored
        // and spare "%s" stay.
        const size_t at = text.find(L"%s", from);
        if (at == std::wstring::npos) break;
        text.replace(at, 2, part);
        from = at + part.size();
    }
    return text;
}

std::wstring HiveErrorLines(const std::vector<maintenance::HiveOutcome>& hives) {
    std::wstring lines;
    for (const maintenance::HiveOutcome& hive : hives) {
        // Line ends go only between entries, none after the last.
        if (!lines.empty()) lines += L"\r\n";
        std::wstring reason = fw::SystemMessage(hive.error);
        // System messages end in line breaks or blanks, which would break the one-line form.
        while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
            reason.pop_back();
        lines += hive.name + L": " + reason;
    }
    return lines;
}

std::wstring RestartProgramPath() {
    wchar_t own[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    // On failure `length` is 0, and the result is just "\tarvex.exe".
    std::wstring path(own, length);
    const size_t slash = path.find_last_of(L'\\');
    return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash)) + L"\\tarvex.exe";
}

}  // namespace dialogs
