// The search worker: one search at a time on a thread of its own, reporting to a window with
// SendMessageW, so each message's data is valid only while the window handles it.
#pragma once
#include <windows.h>

#include "search/search.h"

namespace search {

// Sent to the target window by the worker.
constexpr UINT kMsgSearchStarted = WM_USER + 319;   // wParam 0, lParam 0
constexpr UINT kMsgSearchHit = WM_USER + 320;       // lParam: const Hit*
constexpr UINT kMsgSearchFinished = WM_USER + 321;  // lParam: const wchar_t* search text; not sent after a stop

// Starts a search with a copy of the options at the given thread priority, reporting to
// `target` (none: the search runs unreported). False, and nothing started, while a search runs:
// stop it first.
bool StartSearch(const SearchOptions& options, int priority, HWND target);

// Clears the running flag and waits until the worker has ended, handling meanwhile the messages
// it sends to this thread's windows. Harmless when nothing runs. The stopped search sends no
// end message.
void StopSearch();

bool SearchRunning();

// At exit the workers stop in this order: search, inspector, replacement, registration,
// upload (1 to 5); the search's results go to panes, so it ends first.
constexpr int kSearchStopOrder = 1;

}  // namespace search
