// A worker thread with a stop flag. Stop() clears the flag and waits for the thread to end,
// so nothing a worker touches is torn down under it.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/handles.h"

namespace fw {

class Worker {
public:
    // `stopOrder`: where the exit routine stops this worker; lower numbers stop first.
    explicit Worker(int stopOrder);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts `body` on a new thread (stopping a previous run first). The body reads
    // `running` between its steps and returns when it is false.
    // `interrupt`, when given, is called by Stop() after the flag is cleared, for a body that
    // can be blocked in a call the flag cannot reach (a network request): it cuts that call
    // short. It must be safe to call from another thread while the body runs.
    void Start(std::function<void(const std::atomic<bool>& running)> body,
               std::function<void()> interrupt = nullptr);
    // Clears the flag, interrupts the body and joins the thread; harmless when nothing runs.
    // 0, or the error of the wait for the thread's end (the thread has ended all the same).
    DWORD Stop();
    bool Running() const { return running_.load(); }
    int Order() const { return order_; }

private:
    // Waits for the body to return, letting its reports through, and joins the thread.
    DWORD Join();

    int order_;
    std::atomic<bool> running_{false};
    std::atomic<bool> ended_{true};  // the body has returned (read when the event cannot be)
    std::thread thread_;
    std::function<void()> interrupt_;
    std::mutex startStop_;
    Handle finished_;  // manual-reset event, set when the body has returned
};

// Waits for a thread-end event while letting messages that other threads send to this
// thread's windows through, so a worker blocked in SendMessageW can finish. 0 once the event is
// set; the Windows error when it cannot be waited for (an invalid handle), without waiting.
DWORD WaitPumpingSentMessages(void* event);

// Stops every live worker by its stop order and waits for each (the exit routine).
void StopAllWorkers();

}  // namespace fw
