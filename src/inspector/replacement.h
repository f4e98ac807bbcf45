// The replacement search: after a scan, walks the system folder, the Windows folder and every
// fixed drive for files and folders named like those the problem entries miss, and keeps up to
// twelve candidates per entry. Runs on a thread of its own with a stop flag; its end is
// reported to a window, which owns the entries and must keep them alive until then.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "inspector/problem_entry.h"

namespace inspector {

// Sent by the replacement search to its window when it has walked everything; wParam 0,
// lParam 0. A stopped search sends nothing.
constexpr UINT kMsgReplacementFinished = WM_USER + 703;

// Where the search walks, in this order: the system folder (its files only), the Windows
// folder (without the system folder), the system folder's subfolders, then each fixed drive
// (without the Windows folder). Folders without a trailing backslash.
struct ReplacementPlaces {
    std::wstring systemFolder;
    std::wstring windowsFolder;
    std::vector<std::wstring> fixedDrives;  // "C:\" and so on
    static ReplacementPlaces OfThisMachine();
};

// Looks for a file's name among the entries that miss a file, and adds the file (with the
// sought name's suffix, such as ",4") to each entry whose sought name is that name.
void MatchFile(const std::vector<CErrorLog*>& list, std::wstring_view folder, std::wstring_view fileName);
// Looks for a folder (ending with a backslash) among the entries that miss a folder.
void MatchFolder(const std::vector<CErrorLog*>& list, std::wstring_view folder);

// The whole walk on this thread; false when `running` was cleared on the way.
bool RunReplacementSearch(const std::vector<CErrorLog*>& list, const ReplacementPlaces& places,
                          const std::atomic<bool>& running);

// Starts the walk of this machine on the worker thread (stopping a running one first); the
// entries of `list` must live until the window has heard of the end or the search was stopped.
void StartReplacementSearch(HWND window, std::vector<CErrorLog*> list);
// The same walk of the given places (a test's folders).
void StartReplacementSearch(HWND window, std::vector<CErrorLog*> list, const ReplacementPlaces& places);
// Clears the flag and waits for the worker, handling the messages it sends meanwhile.
void StopReplacementSearch();
bool ReplacementSearchRunning();

// Where the replacement search stops among the workers at exit (after the inspector).
constexpr int kReplacementStopOrder = 3;

}  // namespace inspector
