// The data folder as a whole: choosing a new one (made ready, then the journal and every file
// its records name moved into it, the old files removed last), and forgetting actions by age so
// the folder does not grow without bound.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "journal/journal.h"

namespace journal {

// The journal file's name in its folder.
constexpr const wchar_t* kJournalFileName = L"uv_index";
// A data folder leaves room in a 260-character path for the journal, snapshot and backup
// names and the work folder below it.
constexpr size_t kMaxDataFolderChars = MAX_PATH - 40;

// The folder as the program keeps it: without trailing backslashes ("C:\" becomes "C:").
std::wstring TrimFolder(const std::wstring& folder);
// The form to hand the file system when asking about the folder itself: a bare drive "D:"
// would mean that drive's current directory, so it becomes its root "D:\".
std::wstring FolderToProbe(const std::wstring& folder);
// The same folder, compared without regard to case and to trailing backslashes.
bool SameFolder(const std::wstring& a, const std::wstring& b);

// What PrepareDataFolder did: the levels it created, from the top down (also when it failed
// later), and the trial file it could not remove again.
struct PreparedFolder {
    std::vector<std::wstring> created;
    std::vector<FileLeft> left;
};
// Makes a folder ready to be the data folder: a full path ("X:\..." or "\\server\share\...")
// of at most kMaxDataFolderChars characters, each missing level created, and a file can be
// written in it. 0, or why not (ERROR_BAD_PATHNAME for a path that is not a full one).
DWORD PrepareDataFolder(const std::wstring& folder, PreparedFolder* prepared = nullptr);
// Removes the levels PrepareDataFolder created, the deepest first, when the folder is not
// taken after all; names the level that stays (something else lies in it), if any.
std::vector<FileLeft> RemoveCreatedFolders(const std::vector<std::wstring>& created);

// One change of the data folder from `from` to the ready folder `to`, in steps that never leave
// the journal without its files in whichever folder the stored settings name:
//  1. Copy(): every snapshot, group and backup file that a record names and that lies in `from`
//     (the snapshot files of a group's members too) gets a copy in `to` under its own name (a
//     link where the volume allows), a group file is written anew naming its members' copies,
//     and the journal naming the copies is written in `to`. Nothing in `from` is touched.
//  2. The caller stores the setting that names `to` and checks it.
//  3. Commit(): only then the old journal and the old files go; should the old journal stay,
//     so do all its files (named with ERROR_SUCCESS), so it never names a file that went. Or,
//     when anything failed, Abandon(): the copies go and `from` stays as it was.
// Both name every file they could not remove; none is dropped silently. Only files this move
// made are ever removed from `to`.
class DataFolderMove {
public:
    DataFolderMove(const std::wstring& from, const std::wstring& to);
    // 0, or why not; FailedFile() then names the file (in `to` for a name taken there: the new
    // journal's path, with ERROR_FILE_EXISTS, for a folder that already holds a journal; it is
    // never overwritten).
    // `lists` are not changed.
    DWORD Copy(const JournalLists& lists);
    // The lists as the journal in `to` holds them: the records name the copies.
    const JournalLists& Moved() const { return moved_; }
    const std::wstring& FailedFile() const { return failed_; }
    std::vector<FileLeft> Abandon();
    std::vector<FileLeft> Commit();

private:
    DWORD CopyOne(std::wstring& path);
    DWORD CopyGroup(std::wstring& path);
    DWORD Fail(const std::wstring& file, DWORD rc);

    std::wstring from_, to_;
    JournalLists moved_;
    // Each old file with its copy; the files written in `to` (copies, groups, the journal).
    std::vector<std::pair<std::wstring, std::wstring>> copied_;
    std::vector<std::wstring> written_;
    std::wstring failed_;
};

// Forgets (with their snapshot and group files) the actions recorded before `cutoff`, seconds
// since 1970; a record without a time is kept. The number forgotten.
size_t ForgetActionsBefore(Journal& journal, int64_t cutoff);

}  // namespace journal
