// The scan as a command: "/inspect [GROUPS]" with no window, one problem per line.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "inspector/problems.h"

namespace inspector {

// Fills `options` from the words that follow "/inspect": none runs what a fresh profile's
// inspector page runs; else the numbers of the groups to run (0 to 14), separated by commas or
// given as separate words. ERROR_INVALID_PARAMETER for anything else.
LONG ParseInspectArguments(const std::vector<std::wstring>& words, ScanOptions& options);

// Scans this machine and hands each problem's script line (ScriptLine) to `write`, which
// returns 0 or an error code that ends the scan. The result: that error, else 0 when nothing
// was found and 1 when problems were.
DWORD RunInspect(const ScanOptions& options, const std::function<DWORD(const std::wstring& line)>& write);

}  // namespace inspector
