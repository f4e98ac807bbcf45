#include "framework/worker.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace fw {
namespace {

std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
std::vector<Worker*>& Workers() {
    static std::vector<Worker*> list;
    return list;
}

}  // namespace

Worker::Worker(int order)
    : order_(order), finished_(::CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    Workers().push_back(this);
}

Worker::~Worker() {
    Stop();
    std::lock_guard<std::mutex> lock(RegistryLock());
    auto& list = Workers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

DWORD WaitPumpingSentMessages(void* event) {
    for (;;) {
        // MWMO_INPUTAVAILABLE: a report that was already waiting (one an earlier look at the
        // queue saw but did not handle) wakes the wait too, not only one that arrives after it.
        // Only sent messages: posted ones stay queued for the caller's own loop, and would
        // otherwise keep waking this wait without being taken.
        const DWORD r = ::MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (r == WAIT_OBJECT_0) return ERROR_SUCCESS;
        if (r != WAIT_OBJECT_0 + 1) {
            const DWORD error = ::GetLastError();
            return error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_INVALID_HANDLE);
        }
        MSG msg;
        // Peeking dispatches messages sent from other threads; nothing is removed.
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

DWORD Worker::Join() {
    if (!thread_.joinable()) return ERROR_SUCCESS;
    if (interrupt_) interrupt_();
    const DWORD rc = WaitPumpingSentMessages(finished_.get());
    if (rc != ERROR_SUCCESS) {
        // The event cannot be waited for: look at the body's own flag instead, still letting
        // its reports through, so the join below cannot wait on a worker blocked in a send.
        while (!ended_.load()) {
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            ::Sleep(10);
        }
    }
    thread_.join();
    return rc;
}

void Worker::Start(std::function<void(const std::atomic<bool>& running)> body,
                   std::function<void()> interrupt) {
    std::lock_guard<std::mutex> lock(startStop_);
    running_ = false;
    Join();
    interrupt_ = std::move(interrupt);
    running_ = true;
    ended_ = false;
    ::ResetEvent(finished_.get());
    thread_ = std::thread([this, body = std::move(body)] {
        body(running_);
        running_ = false;
        ended_ = true;
        ::SetEvent(finished_.get());
    });
}

DWORD Worker::Stop() {
    std::lock_guard<std::mutex> lock(startStop_);
    running_ = false;
    return Join();
}

void StopAllWorkers() {
    std::vector<Worker*> list;
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        list = Workers();
    }
    std::stable_sort(list.begin(), list.end(), [](const Worker* a, const Worker* b) {
        return a->Order() < b->Order();
    });
    for (Worker* w : list) w->Stop();
}

}  // namespace fw
