/*
 * Runs Search on one shared worker thread and relays its start, its hits and its end to a window
 * through blocking SendMessageW calls.
 */
#include "search/search_worker.h"

#include "framework/worker.h"

namespace search {
namespace {

fw::Worker& TheWorker() {
    static fw::Worker worker(kSearchStopOrder);
    return worker;
}

}  // namespace

bool StartSearch(const SearchOptions& options, int priority, HWND target) {
    fw::Worker& worker = TheWorker();
    if (worker.Running()) return false;
    // The lambda owns its own copy of the options, so the caller's copy may change or go away.
    worker.Start([options, priority, target](const std::atomic<bool>& running) {
        ::SetThreadPriority(::GetCurrentThread(), priority);
        auto send = [target](UINT message, LPARAM lParam) {
            if (target) ::SendMessageW(target, message, 0, lParam);
        };
        send(kMsgSearchStarted, 0);
        // The Hit pointer stays valid because SendMessageW returns only after the window has
        // handled the message.
        Search(options, running, [&](const Hit& hit) { send(kMsgSearchHit, reinterpret_cast<LPARAM>(&hit)); });
        if (running) send(kMsgSearchFinished, reinterpret_cast<LPARAM>(options.text.c_str()));
    });
    return true;
}

void StopSearch() { TheWorker().Stop(); }

bool SearchRunning() { return TheWorker().Running(); }

}  // namespace search
