// How the key and value operations have their changes kept so they can be undone, without
// knowing who keeps them: the journal implements this. Operations given no recorder change
// the registry and keep nothing.
#pragma once
#include <windows.h>

#include <string>

namespace reg {

enum class ChangeKind { Rename, Delete, Change, Create };
enum class ChangeObject { Key, Value };

// One change an operation made, written with the names of the fields it needs (every field
// has a default). The paths and names come in pairs: the first is where the key or value was
// before the change, the second where it is after it; both are the same but for a rename.
struct ChangeRecord {
    ChangeKind kind = ChangeKind::Create;
    ChangeObject object = ChangeObject::Key;
    DWORD valueType = 0;  // the value's type; not kept for a key
    std::wstring keyPath{};  // the key, or the key that holds the value
    std::wstring secondKeyPath{};
    std::wstring valueName{};
    std::wstring secondValueName{};
    std::wstring snapshotFile{};  // what the change lost, from TakeSnapshot; empty when nothing
};

class ChangeRecorder {
public:
    // Saves what a change is about to lose: the value `valueName`, or with no name the key's
    // whole subtree. `file` gets the snapshot's name for the record. Any other result than 0
    // leaves no snapshot behind, and the change must not go ahead.
    virtual DWORD TakeSnapshot(const std::wstring& keyPath, const std::wstring* valueName, std::wstring& file) = 0;
    // Keeps a change. Recorded before the change is made (the deletions, value writes and
    // key creations do so), a process ended in the middle of the change has it kept already:
    // undoing a change that never happened puts back what is there anyway. Also a change that
    // stopped part-way is kept, with the snapshot taken before it. 0, or the reason it could
    // not be kept.
    virtual DWORD RecordAction(const ChangeRecord& change) = 0;
    // The change recorded last, by the RecordAction just before, was not made after all (it
    // failed before it changed anything): its record goes. A change that stopped part-way
    // keeps its record. False when the record stays: the snapshot it names must stay too.
    virtual bool Retract() = 0;
    // Everything recorded between the two is undone as one step (an import). Not 0 when the
    // group could not be kept where a process ended at any point would find it: then no
    // group is open and nothing may be changed.
    virtual DWORD BeginGroup(const std::wstring& description) = 0;
    // 0 when the group is kept as one step; otherwise why not (its changes are kept singly).
    virtual DWORD EndGroup() = 0;
    // Ends the open group as if none of its changes had been made: its records go. False when
    // they could not all go (the group is then ended as by EndGroup, and the snapshots its
    // records name must stay).
    virtual bool DropGroup() = 0;

protected:
    ~ChangeRecorder() = default;
};

}  // namespace reg
