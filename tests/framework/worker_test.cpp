#include "framework/worker.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(Worker, StopAllWaitsForEachWorkerInOrder) {
    fw::Worker registration(4);
    fw::Worker search(1);
    std::vector<int> ended;
    std::mutex lock;
    auto body = [&](int id) {
        return [&, id](const std::atomic<bool>& running) {
            while (running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Cleaning up after the flag takes a while; the stop must wait for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            std::lock_guard<std::mutex> g(lock);
            ended.push_back(id);
        };
    };
    registration.Start(body(4));
    search.Start(body(1));
    fw::StopAllWorkers();
    EXPECT_EQ(ended, (std::vector<int>{1, 4}));
    EXPECT_FALSE(search.Running());
    EXPECT_FALSE(registration.Running());
}

// A worker reports through SendMessageW to a window of the stopping thread: stopping must let
// that message through instead of waiting forever.
TEST(Worker, StopWhileTheWorkerSendsToThisThread) {
    HWND sink = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(sink, nullptr);
    fw::Worker worker(2);
    std::atomic<int> sent{0};
    worker.Start([&](const std::atomic<bool>& running) {
        while (running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::SendMessageW(sink, WM_NULL, 0, 0);  // the last report after the stop
        ++sent;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    worker.Stop();
    EXPECT_EQ(sent.load(), 1);
    ::DestroyWindow(sink);
}

// A body blocked where the flag cannot reach it (a wait on an event, as a network request
// waits) ends because the stop interrupts it.
TEST(Worker, StopInterruptsABlockedBody) {
    HANDLE wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(wake, nullptr);
    fw::Worker worker(5);
    std::atomic<bool> woken{false};
    worker.Start([&](const std::atomic<bool>&) { woken = ::WaitForSingleObject(wake, 30000) == WAIT_OBJECT_0; },
                 [&] { ::SetEvent(wake); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto start = std::chrono::steady_clock::now();
    worker.Stop();
    EXPECT_TRUE(woken.load());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ::CloseHandle(wake);
}

// A report the worker sent before the stop began, and that an earlier look at the queue saw
// without handling it, still gets through: the wait must not sleep until another report comes.
TEST(Worker, StopLetsThroughAReportAlreadyWaiting) {
    HWND sink = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(sink, nullptr);
    fw::Worker worker(2);
    std::atomic<bool> delivered{false};
    worker.Start([&](const std::atomic<bool>&) {
        ::SendMessageW(sink, WM_NULL, 0, 0);
        delivered = true;
    });
    // GetQueueStatus both shows the report waiting and marks it as no longer new.
    bool waiting = false;
    for (int i = 0; i < 1000 && !waiting; ++i) {
        waiting = (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
        if (!waiting) ::Sleep(5);
    }
    ASSERT_TRUE(waiting);
    // A wait that misses the first report would sleep until this second one, sent after 5 s.
    std::atomic<bool> stopped{false}, nudged{false};
    std::thread nudge([&] {
        for (int i = 0; i < 500 && !stopped; ++i) ::Sleep(10);
        if (stopped) return;
        nudged = true;
        ::SendMessageW(sink, WM_NULL, 0, 0);
    });
    EXPECT_EQ(worker.Stop(), 0u);
    stopped = true;
    nudge.join();
    EXPECT_TRUE(delivered.load());
    EXPECT_FALSE(nudged.load());
    ::DestroyWindow(sink);
}

// A handle that cannot be waited for is an error at once, not a wait that never ends.
TEST(Worker, WaitOnABadHandleSaysSo) {
    EXPECT_EQ(fw::WaitPumpingSentMessages(nullptr), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
