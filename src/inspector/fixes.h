// Fixing problem entries through the journaled key and value operations, so every fix is in the
// journal and can be undone.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "inspector/problem_entry.h"
#include "registry/change_recorder.h"

namespace inspector {

// Removes what the entry names: a key problem's key (with everything below it), a value
// problem's value, a shortcut problem's file (into the recycle bin, so it can be recovered;
// not journaled; where the bin cannot take it the shell asks before deleting it for good). 0 or the Windows error code; a key or value already gone is
// ERROR_FILE_NOT_FOUND.
LONG RemoveProblem(reg::ChangeRecorder* recorder, const CErrorLog& entry);
// Removes every entry's key, value or file as one group record, undone in one step. The
// result of each, in order. `groupError`, when given, receives why the group could not be kept
// as one record (its changes are then kept singly, each still undoable); 0 when it was.
std::vector<LONG> RemoveProblems(reg::ChangeRecorder* recorder, const std::vector<const CErrorLog*>& entries,
                                 const std::wstring& description, DWORD* groupError = nullptr);
// Whether removing the entry removes a whole key: a key problem's key, or an extension key
// that gives no meaning (its problem names no value that could go alone).
bool RemovesKey(const CErrorLog& entry);

// The shell call that moves a file into the recycle bin. Production code never changes it; a
// test may put a failing one in its place. Null puts the system's back; the result is the call
// it replaced.
using RecycleCall = int(WINAPI*)(LPSHFILEOPSTRUCTW);
RecycleCall SetRecycleCall(RecycleCall call);

// Whether the entry can be pointed at a replacement: a value problem of a text type.
bool Repairable(const CErrorLog& entry);
// The value's new data when the entry's reference is replaced by `candidate`: the candidate's
// folder and file in place of the old ones, with whatever the old data had around the
// reference (quotes, switches, a resource number) kept.
std::wstring RepairedData(const CErrorLog& entry, const std::wstring& candidate);
// Writes RepairedData into the entry's value, keeping its type. 0 or the Windows error code.
LONG RepairProblem(reg::ChangeRecorder* recorder, const CErrorLog& entry, const std::wstring& candidate);

}  // namespace inspector
