/*
 * Keeps the document's journal list of backups in step with the backup files in the data folder.
 * AddBackupRecord appends a record for a file, stamped with the current time and user.
 * AdoptUnrecordedBackups looks for files that look like backups but have no record, checks that
 * their header reads, and then records the good ones, dated by their last write. Files that are no
 * backup are deleted, and any file that could not be handled is reported with its error.
 */
#include "document/backup_record.h"

#include <algorithm>
#include <ctime>
#include <cwctype>
#include <memory>

#include "codec/backup_format.h"
#include "framework/handles.h"

namespace document {

void AddBackupRecord(const std::wstring& path, CTarvexDoc& document) {
    journal::CLogBackup record;
    // Seconds since the Unix epoch, the unit AdoptUnrecordedBackups also converts file times into.
    record.time = static_cast<int64_t>(std::time(nullptr));
    record.user = document.UserName();
    record.backupFile = path;
    record.description = kBackupDescription;
    document.Journal().Lists().backups.push_back(std::move(record));
}

namespace {

// Only names of exactly 17 digits pass; an empty name has 0 and fails.
bool IsBackupName(const wchar_t* name) {
    size_t n = 0;
    for (; name[n]; ++n)
        if (!std::iswdigit(name[n])) return false;
    return n == 17;
}

// Whether the file's header reads whole: 0, else why not (ERROR_INVALID_DATA when it is no
// backup file).
DWORD ReadsWhole(const std::wstring& file) {
    fw::File h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return ::GetLastError();
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(h.get(), &length)) return ::GetLastError();
    // Only the header is read: the smaller of the file's length and the largest header size.
    const size_t want = static_cast<size_t>(
        std::min<uint64_t>(static_cast<uint64_t>(length.QuadPart), codec::kMaxBackupHeaderBytes));
    std::string prefix(want, '\0');
    size_t have = 0;
    while (have < want) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), prefix.data() + have, static_cast<DWORD>(want - have), &got, nullptr))
            return ::GetLastError();
        // A read of zero bytes is the file's end; the header is then parsed from what was read,
        // with the file's full length.
        if (got == 0) break;
        have += got;
    }
    prefix.resize(have);
    codec::BackupHeader header;
    return codec::ParseBackupHeader(prefix, static_cast<uint64_t>(length.QuadPart), header) ==
                   codec::BackupHeaderError::None
               ? ERROR_SUCCESS
               : ERROR_INVALID_DATA;
}

}  // namespace

size_t AdoptUnrecordedBackups(const std::wstring& dataFolder, CTarvexDoc& document,
                              std::vector<std::pair<std::wstring, DWORD>>& failed) {
    std::vector<journal::CLogBackup>& backups = document.Journal().Lists().backups;
    size_t adopted = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((dataFolder + L"\\*").c_str(), &found);
    // A folder that cannot be listed adopts nothing and reports nothing in `failed`.
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsBackupName(found.cFileName)) continue;
        const std::wstring path = dataFolder + L"\\" + found.cFileName;
        bool named = false;
        // Paths are compared without regard to case, so a record of the same file with other
        // casing still counts as its record.
        for (const journal::CLogBackup& b : backups) named = named || _wcsicmp(b.backupFile.c_str(), path.c_str()) == 0;
        if (named) continue;
        const DWORD whole = ReadsWhole(path);
        if (whole == ERROR_INVALID_DATA) {
            // A file named like a backup whose header does not parse is deleted; only a failed
            // deletion is reported.
            if (!::DeleteFileW(path.c_str())) failed.emplace_back(path, ::GetLastError());
            continue;
        }
        // Any other error, such as a file that cannot be opened, keeps the file and reports the
        // error, so it is looked at again on a later call.
        if (whole != ERROR_SUCCESS) {
            failed.emplace_back(path, whole);
            continue;
        }
        AddBackupRecord(path, document);
        // Dated by the file, not by this run.
        ULARGE_INTEGER written;
        written.LowPart = found.ftLastWriteTime.dwLowDateTime;
        written.HighPart = found.ftLastWriteTime.dwHighDateTime;
        // FILETIME counts 100-nanosecond ticks from its own epoch; subtracting the offset to the
        // Unix epoch and dividing by 10,000,000 gives seconds in the same unit as std::time.
        backups.back().time = static_cast<int64_t>((written.QuadPart - 116444736000000000ull) / 10000000ull);
        ++adopted;
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return adopted;
}

}  // namespace document
