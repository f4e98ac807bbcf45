/*
 * Reads the words that follow the command into group flags, then scans this machine and passes
 * each finding's script line to a writer supplied by the caller. ParseInspectArguments fills the
 * ScanOptions that RunInspect hands to RunInspection, together with this machine's places.
 */
#include "inspector/inspect_command.h"

#include <atomic>

#include "inspector/scan.h"

namespace inspector {

LONG ParseInspectArguments(const std::vector<std::wstring>& words, ScanOptions& options) {
    if (words.empty()) {
        options = DefaultScanOptions();
        return ERROR_SUCCESS;
    }
    // Named groups start from a fresh ScanOptions rather than the defaults, so the page byte is
    // not set here; a repeated group just sets the same byte again.
    options = ScanOptions{};
    for (const std::wstring& word : words) {
        size_t at = 0;
        for (;;) {
            size_t end = word.find(L',', at);
            if (end == std::wstring::npos) end = word.size();
            // Each comma-separated item must be one or two digits: "3,12" gives groups 3 and 12,
            // while "3,,4", "3," (empty last item) and "123" all fail.
            if (end == at || end - at > 2) return ERROR_INVALID_PARAMETER;
            int group = 0;
            for (size_t i = at; i < end; ++i) {
                if (word[i] < L'0' || word[i] > L'9') return ERROR_INVALID_PARAMETER;
                group = group * 10 + (word[i] - L'0');
            }
            if (group >= kGroupCount) return ERROR_INVALID_PARAMETER;
            options.bytes[static_cast<size_t>(group)] = 1;
            if (end == word.size()) break;
            at = end + 1;
        }
    }
    return ERROR_SUCCESS;
}

DWORD RunInspect(const ScanOptions& options, const std::function<DWORD(const std::wstring& line)>& write) {
    std::atomic<bool> running{true};
    DWORD writeError = ERROR_SUCCESS;
    bool found = false;
    RunInspection(Places::OfThisMachine(), options, running, [&](const Finding& f) {
        found = true;
        // After the first failed write, later findings still set found but are not written;
        // clearing running asks the scan to stop early.
        if (writeError != ERROR_SUCCESS) return;
        writeError = write(ScriptLine(f));
        if (writeError != ERROR_SUCCESS) running = false;
    });
    if (writeError != ERROR_SUCCESS) return writeError;
    return found ? 1 : 0;
}

}  // namespace inspector
