// The change journal: the action, bookmark and backup lists, the journal file "uv_index",
// snapshot files, recording, undoing and forgetting actions.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "journal/archive.h"

namespace journal {

// Reads the journal file. The file is created empty when missing. When it cannot be read to
// its end, what was read is kept and the file is copied beside itself first
// (`damagedCopy` gets the copy's path) so nothing read or unread is lost.
DWORD LoadJournal(const std::wstring& file, JournalLists& lists, std::wstring* damagedCopy);
// Writes the lists to a new file in the same folder, flushes it and puts it in place of the
// old one: a crash or a full disk never leaves a damaged journal.
DWORD SaveJournal(const std::wstring& file, const JournalLists& lists);

// A fresh snapshot file in `folder`, created so that no existing file is ever reused.
std::wstring NewSnapshotName(const std::wstring& folder);
// Writes the key's value `valueName` (when given), its own values, or its whole subtree.
DWORD WriteSnapshot(const std::wstring& keyPath, const std::wstring& file,
                    const std::wstring* valueName, bool subtree, bool fullPaths);
// Puts the file's keys and values back under `key`. The first failure is the result; 1 for
// an empty file.
DWORD RestoreSnapshot(HKEY key, const std::wstring& file);

// Bytes of a whole file; false when it cannot be read.
bool ReadWholeFile(const std::wstring& file, std::string& bytes, DWORD* error = nullptr);

class Journal;
// Told after an undo, by the kind of the record undone.
struct UndoNotice {
    int hint;
    std::wstring path, name, extra;
};

class Journal {
public:
    Journal() = default;
    void SetFolder(std::wstring folder) { folder_ = std::move(folder); }
    const std::wstring& Folder() const { return folder_; }
    void SetUser(std::wstring user) { user_ = std::move(user); }

    JournalLists& Lists() { return lists_; }
    std::vector<CLogAction>& Actions() { return lists_.actions; }

    // Appends an action stamped with the current time and the user.
    void RecordAction(uint32_t kind, uint32_t object, uint32_t valueType, const std::wstring& keyPath,
                      const std::wstring& secondKeyPath, const std::wstring& valueName,
                      const std::wstring& secondValueName, const std::wstring& snapshotFile);

    // While a group is open, every recorded action goes into the group's file instead of the
    // list; closing it adds one group record (kind 255) that undoes them all, newest first.
    // A large import so stays one record, and the journal file stays small.
    void BeginGroup(const std::wstring& description);
    // False when the group file could not be written (the actions are then in the list).
    bool EndGroup();
    bool InGroup() const { return group_ != INVALID_HANDLE_VALUE; }

    // Undoes action `index` (0 = oldest); on success the record and its snapshot are gone and
    // `notice` says what changed. False leaves the record in the list.
    bool UndoAction(size_t index, UndoNotice* notice);
    // Removes action `index` without undoing it, with its snapshot files.
    bool ForgetAction(size_t index);

private:
    bool UndoOne(const CLogAction& a);
    std::wstring folder_, user_;
    JournalLists lists_;
    HANDLE group_ = INVALID_HANDLE_VALUE;
    std::wstring groupFile_, groupDescription_;
    uint32_t groupCount_ = 0;
    std::string groupBuffer_;
    bool groupFailed_ = false;
    void FlushGroup();
};

}  // namespace journal
