#include "framework/kill_point.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace fw {
namespace {

struct KillPlan {
    std::string name;
    long count = 0;
    std::wstring event;
    std::atomic<long> passes{0};
};

KillPlan* ReadPlan() {
    wchar_t text[512];
    DWORD n = ::GetEnvironmentVariableW(L"TARVEX_KILL_POINT", text, 512);
    if (n == 0 || n >= 512) return nullptr;
    // NAME COUNT EVENT, separated by single spaces; the event's name may hold no space.
    std::wstring all(text, n);
    size_t first = all.find(L' '), second = first == std::wstring::npos ? first : all.find(L' ', first + 1);
    if (second == std::wstring::npos) return nullptr;
    auto* plan = new KillPlan;
    for (wchar_t c : all.substr(0, first)) plan->name += static_cast<char>(c);
    plan->count = std::wcstol(all.c_str() + first + 1, nullptr, 10);
    plan->event = all.substr(second + 1);
    if (plan->count <= 0 || plan->event.empty()) {
        delete plan;
        return nullptr;
    }
    return plan;
}

}  // namespace

void PassKillPointSlow(const char* name) {
    static std::once_flag once;
    static KillPlan* plan = nullptr;
    std::call_once(once, [] {
        plan = ReadPlan();
        if (!plan) KillPointsArmed().store(false, std::memory_order_relaxed);
    });
    if (!plan || plan->name != name || ++plan->passes != plan->count) return;
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, plan->event.c_str());
    if (event) ::SetEvent(event);
    // The test ends the process now; should it not, nothing here goes on.
    for (;;) ::Sleep(INFINITE);
}

}  // namespace fw
