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

void WaitPumpingSentMessages(void* event) {
    for (;;) {
        DWORD r = ::MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) return;
        MSG msg;
        // Peeking dispatches messages sent from other threads; nothing is removed.
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void Worker::Start(std::function<void(const std::atomic<bool>& running)> body,
                   std::function<void()> interrupt) {
    std::lock_guard<std::mutex> lock(startStop_);
    running_ = false;
    if (thread_.joinable()) {
        if (interrupt_) interrupt_();
        WaitPumpingSentMessages(finished_.get());
        thread_.join();
    }
    interrupt_ = std::move(interrupt);
    running_ = true;
    ::ResetEvent(finished_.get());
    thread_ = std::thread([this, body = std::move(body)] {
        body(running_);
        running_ = false;
        ::SetEvent(finished_.get());
    });
}

void Worker::Stop() {
    std::lock_guard<std::mutex> lock(startStop_);
    running_ = false;
    if (thread_.joinable()) {
        if (interrupt_) interrupt_();
        WaitPumpingSentMessages(finished_.get());
        thread_.join();
    }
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
