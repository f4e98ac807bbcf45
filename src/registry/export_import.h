// Moving a key with everything below it into a file and back: the program's registry script
// (.rxp), hive files and the system registry editor's files (.reg). Imports are journaled.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "registry/change_recorder.h"
#include "registry/script_import.h"

namespace reg {

// The kind of file a name stands for: ".reg", ".rxp", anything else a hive file.
enum class FileKind { Script, Hive, Reg };
FileKind KindOfFile(const std::wstring& file);

// The key as a hive file (the system writes it). The file is written under a new name in the
// same folder and put in place of an existing one only once it is complete.
DWORD ExportHiveFile(const std::wstring& keyPath, const std::wstring& file);
// Any kind, by the file's name: export, or import into the paths the file names (a hive file
// goes into `keyPath`).
DWORD ExportFile(const std::wstring& keyPath, const std::wstring& file);
ImportResult ImportFile(ChangeRecorder* recorder, const std::wstring& file, const std::wstring& keyPath);
// A dropped file or one named on the command line: a .reg file as such, anything else as a
// registry script (a hive file is only ever restored through the import command).
ImportResult ImportDroppedFile(ChangeRecorder* recorder, const std::wstring& file);
// A hive file restored over `keyPath` (the system reads it). The key's subtree is saved first
// and the replacement recorded, so it can be undone; the restore counts only when the key was
// really replaced.
ImportResult ImportHiveFile(ChangeRecorder* recorder, const std::wstring& file, const std::wstring& keyPath);

// The key and its subtree as a .reg file (version 5), written as it is read.
DWORD ExportRegFile(const std::wstring& keyPath, const std::wstring& file);
// The key and its subtree as a registry script with full key paths.
DWORD ExportScriptFile(const std::wstring& keyPath, const std::wstring& file);
// A .reg file into the registry. The whole file is checked first: a damaged file, or one that
// names another computer, changes nothing. Keys that cannot be opened are reported and their
// values left out.
ImportResult ImportRegFile(ChangeRecorder* recorder, const std::wstring& file);

// Unloads the hive loaded as `path` (a direct child of HKEY_LOCAL_MACHINE or HKEY_USERS).
// The system refuses while any handle inside the hive is open: `releaseKeys` is called first
// so that whoever holds one closes it.
DWORD UnloadHive(const std::wstring& path, const std::function<void()>& releaseKeys);

}  // namespace reg
