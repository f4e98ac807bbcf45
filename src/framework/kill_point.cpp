#include "framework/kill_point.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace fw {
namespace {

// Only events of this family are ever set: the variable cannot point the program at another
// program's objects.
constexpr wchar_t kEventPrefix[] = L"TarvexKillPoint.";

struct KillPlan {
    bool stop = true;
    std::string name;
    long count = 0;
    std::wstring event;
    std::atomic<long> passes{0};
};

// "ACTION NAME COUNT EVENT", single spaces; anything else plans nothing.
KillPlan* ReadPlan() {
    wchar_t text[512];
    const DWORD n = ::GetEnvironmentVariableW(L"TARVEX_KILL_POINT", text, 512);
    if (n == 0) return nullptr;
    ::SetEnvironmentVariableW(L"TARVEX_KILL_POINT", nullptr);
    if (n >= 512) return nullptr;
    std::vector<std::wstring> words(1);
    for (DWORD i = 0; i < n; ++i) {
        if (text[i] == L' ') words.emplace_back();
        else words.back() += text[i];
    }
    if (words.size() != 4 || (words[0] != L"stop" && words[0] != L"mark") || words[1].empty()) return nullptr;
    // The whole count, digits only, 1 to 999999999.
    const std::wstring& count = words[2];
    if (count.empty() || count.size() > 9 || count.find_first_not_of(L"0123456789") != std::wstring::npos)
        return nullptr;
    const std::wstring& event = words[3];
    const size_t prefix = sizeof(kEventPrefix) / sizeof(wchar_t) - 1;
    if (event.size() <= prefix || event.compare(0, prefix, kEventPrefix) != 0) return nullptr;
    auto* plan = new KillPlan;
    plan->stop = words[0] == L"stop";
    for (wchar_t c : words[1]) plan->name += c < 0x80 ? static_cast<char>(c) : '?';
    plan->count = std::stol(count);
    plan->event = event;
    if (plan->count <= 0) {
        delete plan;
        return nullptr;
    }
    return plan;
}

// Read as the program starts, before any thread could pass a place.
KillPlan* const g_plan = [] {
    KillPlan* plan = ReadPlan();
    if (!plan) KillPointsArmed().store(false, std::memory_order_relaxed);
    return plan;
}();

}  // namespace

void PassKillPointSlow(const char* name) {
    KillPlan* plan = g_plan;
    if (!plan || plan->name != name || ++plan->passes != plan->count) return;
    // The test made the event; one that is not there is not made here.
    HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, plan->event.c_str());
    if (event) {
        ::SetEvent(event);
        ::CloseHandle(event);
    }
    if (!plan->stop) return;
    // The test ends the process now; should it not, nothing here goes on.
    for (;;) ::Sleep(INFINITE);
}

}  // namespace fw
