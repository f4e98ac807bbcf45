// A key's values, its whole subtree or one value written to a file as registry-script lines
// (UTF-16, "[key]" and "name=type:hex"): the journal's snapshots and the registry script
// export both write them.
#pragma once
#include <windows.h>

#include <string>

namespace reg {

// A name beside `file` ("file.new", "file.new1", ...) that no file has yet, for a file written
// whole before it takes the place of `file`; empty when none is free. A run ended half-way
// leaves such a name behind: the journal's reader removes them from its folder.
std::wstring FreeNameBeside(const std::wstring& file);

// Writes the key's value `valueName` (when given), its own values, or its whole subtree. Lines
// go to the file as they are read, through a small buffer, so memory does not grow with the
// subtree. The file is written under a free name beside it (FreeNameBeside) and put in place
// only when complete: on any failure, or a process ended half-way, `file` is as it was.
// `fullPaths` writes a subtree's key lines as full paths, starting with the key itself; else
// they are relative to the key and its own values come first without a key line.
DWORD WriteSnapshot(const std::wstring& keyPath, const std::wstring& file,
                    const std::wstring* valueName, bool subtree, bool fullPaths);

}  // namespace reg
