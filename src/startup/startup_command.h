// The start-up items as a command: "/startup" with no window, one item per line.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace startup {

// Lists this machine's start-up items (ItemLine) in reading order and hands each line to
// `write`, which returns 0 or an error code that ends the listing. `keepingFolder` is where
// the page keeps the files of disabled folder items (read only, for the files whose stored
// value is gone). The result: that error, else 0 (also when there is nothing to list).
DWORD RunStartupList(const std::wstring& keepingFolder, const std::function<DWORD(const std::wstring& line)>& write);

}  // namespace startup
