// Key and value operations. Each change that loses data first has a snapshot taken, and each
// change that succeeds is recorded (when a recorder is given and recording is asked), so it
// can be undone. Results are Windows codes; the caller shows failures.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "registry/change_recorder.h"

namespace reg {

// Writes exactly `size` bytes. The registry counts a NUL that happens to follow a text value's
// data into the value; this never lets it.
LONG WriteValueBytes(HKEY key, const std::wstring& name, DWORD type, const BYTE* data, size_t size);

LONG CreateKey(ChangeRecorder* recorder, const std::wstring& path);
// Renames or moves a key with its subtree, also between parents and machines.
// When the old key cannot be removed whole, it is put back from the copy and nothing changes.
LONG RenameKey(ChangeRecorder* recorder, const std::wstring& newPath, const std::wstring& oldPath,
               bool record);
// A deletion that stops part-way is still recorded with its snapshot, so that what went can
// be undone; the result is the error that stopped it.
LONG DeleteKey(ChangeRecorder* recorder, const std::wstring& path, bool record);

LONG CreateValue(ChangeRecorder* recorder, const std::wstring& path, const std::wstring& name,
                 DWORD type, const std::vector<BYTE>& data);
LONG SetValue(ChangeRecorder* recorder, const std::wstring& path, const std::wstring& name,
              DWORD type, const std::vector<BYTE>& data);
LONG RenameValue(ChangeRecorder* recorder, const std::wstring& path, const std::wstring& oldName,
                 const std::wstring& newName, bool record);
LONG DeleteValue(ChangeRecorder* recorder, const std::wstring& path, const std::wstring& name,
                 DWORD type, bool record);

// Copies `source` with everything below it to destParent\name. 0 only for a complete copy.
LONG CopyKeyTree(HKEY source, HKEY destParent, const std::wstring& name);
// The same by way of a temporary copy under `tempParent` ("tempkey", or with a number when
// that is taken), for a copy that lands inside its own source or whose source goes before it
// lands. `between`, when given, runs once the temporary copy is whole (`source` is not read
// again) and gets its name; an error from it ends the copy and leaves the temporary copy to
// it. The temporary copy is removed at the end, except when `between` ran and the second copy
// failed: then it may hold the only data left.
LONG CopyThroughTemporaryKey(HKEY source, HKEY tempParent, HKEY destParent, const std::wstring& name,
                             const std::function<LONG(const std::wstring& temp)>& between = nullptr);
// Deletes parent\subkey with everything below it; with no parent, `subkey` is a full path.
// `changed` tells whether anything was deleted, also when the deletion stopped part-way.
LONG DeleteKeyTree(HKEY parent, const std::wstring& subkey, bool* changed = nullptr);
// Copies every value; the first read or write error is the result.
LONG CopyValues(HKEY source, HKEY destination);
bool TreeFullyOpenable(HKEY key, REGSAM access);
LONG FlushKey(const std::wstring& path);

// "New Key N#n" with the smallest n not among the names in any letter case.
std::wstring NewKeyName(const std::vector<std::wstring>& names);

// 0 when `name` can name one key: not empty, no backslash (which would make a path of
// several keys), at most 255 characters; ERROR_INVALID_NAME otherwise.
LONG CheckKeyName(const std::wstring& name);

// True when `path` is `ancestor` itself or lies below it (without regard to case).
bool IsSameOrBelow(const std::wstring& path, const std::wstring& ancestor);

}  // namespace reg
