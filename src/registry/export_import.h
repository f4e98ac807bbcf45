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

// The key and its subtree as a .reg file (version 5), written as it is read.
DWORD ExportRegFile(const std::wstring& keyPath, const std::wstring& file);
// The key and its subtree as a registry script with full key paths.
DWORD ExportScriptFile(const std::wstring& keyPath, const std::wstring& file);
// A .reg file into the registry; stops at the first damaged line (nothing after it is written).
ImportResult ImportRegFile(journal::Journal* journal, const std::wstring& file);

}  // namespace reg
