// The data folder as a whole: choosing a new one (made ready, then the journal and every file
// its records name moved into it), and forgetting actions by age so the folder does not grow
// without bound.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "journal/journal.h"

namespace journal {

// The journal file's name in its folder.
constexpr const wchar_t* kJournalFileName = L"uv_index";
// A data folder leaves room in a 260-character path for the journal, snapshot and backup
// names and the work folder below it.
constexpr size_t kMaxDataFolderChars = MAX_PATH - 40;

// The folder as the program keeps it: without trailing backslashes ("C:\" becomes "C:").
std::wstring TrimFolder(const std::wstring& folder);
// The same folder, compared without regard to case and to trailing backslashes.
bool SameFolder(const std::wstring& a, const std::wstring& b);

// Makes a folder ready to be the data folder: a full path ("X:\..." or "\\server\share\...")
// of at most kMaxDataFolderChars characters, each missing level created, and a file can be
// written in it. 0, or why not (ERROR_BAD_PATHNAME for a path that is not a full one).
DWORD PrepareDataFolder(const std::wstring& folder);

// Moves the journal of `from` into the ready folder `to`: every snapshot, group and backup file
// that a record names and that lies in `from` (the snapshot files of a group's members too) goes
// to `to` under its own name, the records are pointed at the new places, the journal is written
// in `to`, and only then the old journal file goes. A folder that already holds a journal is
// refused (ERROR_FILE_EXISTS): it is never overwritten. On any failure every moved file is put
// back, `lists` stay as they were, and `failedFile` names the file that could not be moved.
DWORD MoveDataFolder(const std::wstring& from, const std::wstring& to, JournalLists& lists,
                     std::wstring* failedFile = nullptr);

// Forgets (with their snapshot and group files) the actions recorded before `cutoff`, seconds
// since 1970; a record without a time is kept. The number forgotten.
size_t ForgetActionsBefore(Journal& journal, int64_t cutoff);

}  // namespace journal
