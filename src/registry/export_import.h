// Moving a key with everything below it into a file and back: the program's registry script
// (.rxp) and the system registry editor's files (.reg). Imports are journaled.
#pragma once
#include <windows.h>

#include <string>

#include "registry/script_import.h"

namespace journal {
class Journal;
}

namespace reg {

// The kind of file a name stands for: ".reg", ".rxp", anything else a hive file.
enum class FileKind { Script, Hive, Reg };
FileKind KindOfFile(const std::wstring& file);

// The key as a hive file (the system writes it; an existing file is replaced).
DWORD ExportHiveFile(const std::wstring& keyPath, const std::wstring& file);
// Any kind, by the file's name: export, or import into the paths the file names (a hive file
// goes into `keyPath`).
DWORD ExportFile(const std::wstring& keyPath, const std::wstring& file);
ImportResult ImportFile(journal::Journal* journal, const std::wstring& file, const std::wstring& keyPath);
// A hive file restored over `keyPath` (the system reads it; not journaled).
ImportResult ImportHiveFile(const std::wstring& file, const std::wstring& keyPath);

// The key and its subtree as a .reg file (version 5), written as it is read.
DWORD ExportRegFile(const std::wstring& keyPath, const std::wstring& file);
// The key and its subtree as a registry script with full key paths.
DWORD ExportScriptFile(const std::wstring& keyPath, const std::wstring& file);
// A .reg file into the registry; stops at the first damaged line (nothing after it is written).
ImportResult ImportRegFile(journal::Journal* journal, const std::wstring& file);

}  // namespace reg
