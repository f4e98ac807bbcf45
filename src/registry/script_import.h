// Reading a registry script (.rxp: "[full key path]" and "name=type:hex" lines, UTF-16) into
// the registry, journaled like any other change.
#pragma once
#include <windows.h>

#include <string>

namespace journal {
class Journal;
}

namespace reg {

struct ImportResult {
    DWORD code = ERROR_SUCCESS;  // 0, a file error, ERROR_INVALID_DATA, or the first failed write
    size_t keys = 0, values = 0;
    size_t badLine = 0;          // the line where the file stopped making sense (from 1), or 0
    size_t failedWrites = 0;
};

// `machine` empty, "localhost" or "127.0.0.1": this computer. Stops at the first line that is
// neither a key line nor a value line; nothing after it is written.
ImportResult ImportScript(journal::Journal* journal, const std::wstring& file, const std::wstring& machine);

// A text for the user: the system's message for the result and, when something was left out,
// which line stopped the import and how many writes failed.
std::wstring ImportResultText(const ImportResult& result);

}  // namespace reg
