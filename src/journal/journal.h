// The change journal: the action, bookmark and backup lists, the journal file "uv_index",
// snapshot files, recording, undoing and forgetting actions.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/handles.h"
#include "journal/archive.h"
#include "registry/change_recorder.h"

namespace journal {

// Reads the journal file. The file is created empty when missing. When it cannot be read to
// its end, what was read is kept and the file is copied beside itself first
// (`damagedCopy` gets the copy's path) so nothing read or unread is lost. Any other result
// than 0 means nothing stored was read: the caller must not write the file over it.
DWORD LoadJournal(const std::wstring& file, JournalLists& lists, std::wstring* damagedCopy);
// Writes the lists to a new file in the same folder, flushes it and puts it in place of the
// old one: a crash or a full disk never leaves a damaged journal.
DWORD SaveJournal(const std::wstring& file, const JournalLists& lists);

// A fresh snapshot file in `folder`, created so that no existing file is ever reused.
std::wstring NewSnapshotName(const std::wstring& folder);
// Removes what writers of the journal, snapshot and script files left half-written in
// `folder` when their process ended ("*.new*": nothing ever reads them). A file another
// running process is writing is in use and stays. Each file that could not be removed is
// added to `failed` with the reason.
void RemoveLeftTemporaries(const std::wstring& folder, std::vector<std::pair<std::wstring, DWORD>>& failed);
// Puts the file's keys and values back under `key`, reading the file a piece at a time. A
// value that already holds the snapshot's type and data counts as restored even where it
// cannot be written (what a change that stopped half-way left in place). The first failure is
// the result; 1 for an empty file.
DWORD RestoreSnapshot(HKEY key, const std::wstring& file);

// Bytes of a whole file; false when it cannot be read.
bool ReadWholeFile(const std::wstring& file, std::string& bytes, DWORD* error = nullptr);

// The writes of the journal file, the group files and a data folder's copies, and the links a
// change of data folder makes, in one table so that a test can put a failing call (a full disk,
// another volume) in their place. Production code never changes the table.
struct FileApi {
    decltype(&::WriteFile) WriteFile = ::WriteFile;
    decltype(&::CreateHardLinkW) CreateHardLinkW = ::CreateHardLinkW;
    decltype(&::FlushFileBuffers) FlushFileBuffers = ::FlushFileBuffers;  // the group file's
};
FileApi& FileCalls();
class ScopedFileApi {
public:
    explicit ScopedFileApi(const FileApi& replacement) : saved_(FileCalls()) { FileCalls() = replacement; }
    ~ScopedFileApi() { FileCalls() = saved_; }
    ScopedFileApi(const ScopedFileApi&) = delete;
    ScopedFileApi& operator=(const ScopedFileApi&) = delete;

private:
    FileApi saved_;
};

// A file that could not be removed, and why; ERROR_SUCCESS for one kept on purpose.
struct FileLeft {
    std::wstring file;
    DWORD error = ERROR_SUCCESS;
    bool operator==(const FileLeft&) const = default;
};

// What an undo did, so that the views can show it.
enum class Undone { Nothing, Rename, Delete, Change, Create, Group };
struct UndoResult {
    // 0 when the record was undone whole and has left the list; otherwise the Windows code
    // of the first step that failed, and the record stays.
    DWORD error = ERROR_SUCCESS;
    // The kind of change undone; Nothing when the registry was not changed. A group whose undo
    // stopped part-way changed some keys: Group, with the error.
    Undone kind = Undone::Nothing;
    bool key = false;  // a key's change, else a value's
    // The key it touched (a value's key) and the value, as they are after the undo; for a
    // rename also the key path or value name it had until the undo.
    std::wstring keyPath, valueName, renamedFrom;
    std::wstring description;  // a group's
    // With an error: the snapshot (or group) file that could not be read, when that was why.
    std::wstring unreadFile;
    // Snapshot files of what was undone that could not be removed: the registry is back, the
    // files are only left over.
    std::vector<FileLeft> filesLeft;
};

class Journal final : public reg::ChangeRecorder {
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    void SetFolder(std::wstring folder) { folder_ = std::move(folder); }
    const std::wstring& Folder() const { return folder_; }
    void SetUser(std::wstring user) { user_ = std::move(user); }
    // Writes the journal file as the lists stand: 0, or why it could not. Called when a group
    // begins, so that its record is on the disk before the first of its changes is made, and
    // for each member while the group's file has failed.
    void SetKeeper(std::function<DWORD()> keeper) { keeper_ = std::move(keeper); }

    JournalLists& Lists() { return lists_; }
    std::vector<CLogAction>& Actions() { return lists_.actions; }

    // Snapshots go into the journal's folder, each under a fresh name.
    DWORD TakeSnapshot(const std::wstring& keyPath, const std::wstring* valueName, std::wstring& file) override;
    // Appends an action stamped with the current time and the user. A change that stopped
    // half-way is recorded the same way, with the snapshot taken before it: undoing it puts
    // back what the snapshot holds and accepts what is still in place unchanged. 0, or
    // ERROR_NOT_ENOUGH_MEMORY when the record could not be kept.
    DWORD RecordAction(const reg::ChangeRecord& change) override;
    bool Retract() override;

    // While a group is open, every recorded action goes into the group's file instead of the
    // list, written there at once; one group record (kind 255) undoes them all, newest first.
    // A large import so stays one record, and the journal file stays small. The record joins
    // the list, and the keeper writes the journal, as the group begins: a process ended at
    // any point of the group leaves a journal that undoes what the group had done. Should the
    // keeper fail, the group does not begin and its code is returned. Without a group file the
    // members go to the list, each kept by the keeper before its change.
    DWORD BeginGroup(const std::wstring& description) override;
    // 0 when every member is in the one group record (or there were none). Otherwise the code
    // of the write that failed; no member is lost even then: those the group file took are in
    // a group record, and every one after them is an ordinary record in the list.
    DWORD EndGroup() override;
    bool DropGroup() override;
    bool InGroup() const { return groupOpen_; }

    // Undoes action `index` (0 = oldest); on success the record and its snapshot are gone. A
    // failure leaves the record in the list. A group whose undo stops part-way keeps exactly
    // the members that were not undone, so a second undo finishes the rest.
    UndoResult UndoAction(size_t index);
    // Removes action `index` without undoing it, with its snapshot files.
    bool ForgetAction(size_t index);

private:
    DWORD Append(CLogAction a);
    DWORD UndoOne(const CLogAction& a, std::wstring* unreadFile);
    DWORD UndoGroup(const CLogAction& group, bool* partly, UndoResult& result);
    DWORD WriteMember(const CLogAction& a);
    void AbandonGroupFile(DWORD error);
    bool DropGroupRecord(size_t* at, CLogAction* record);
    void ForgetEmptyGroupFile();
    DWORD Keep() { return keeper_ ? keeper_() : DWORD(ERROR_SUCCESS); }
    std::wstring folder_, user_;
    JournalLists lists_;
    std::function<DWORD()> keeper_;
    bool groupOpen_ = false;
    fw::File group_;
    std::wstring groupFile_, groupDescription_;
    uint32_t groupWritten_ = 0;  // members in the file, counted in its first four bytes
    uint32_t groupMembers_ = 0;  // members recorded since the group began
    uint64_t groupBytes_ = 0;     // the file's length
    uint64_t lastMemberAt_ = 0;   // where the newest member begins
    size_t listMark_ = 0;         // the list's length as the group began
    DWORD groupError_ = ERROR_SUCCESS;  // set once the file failed: members go to the list
    enum class Last { None, List, GroupFile } last_ = Last::None;  // where the newest record went
};

}  // namespace journal
