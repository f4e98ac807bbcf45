// Named places where a test can end the process (TerminateProcess) and then look at what it
// left, or learn when a job began. Set by the environment variable
// TARVEX_KILL_POINT="ACTION NAME COUNT EVENT": at the COUNT-th pass of the place NAME the named
// event EVENT (made by the test; its name starts with "TarvexKillPoint.") is set, and with the
// ACTION "stop" the process then waits for ever ("mark" goes on). The variable is read once as
// the program starts and removed, so programs this one starts never see it; unset, a pass costs
// one test of a flag.
#pragma once

#include <atomic>

namespace fw {

void PassKillPointSlow(const char* name);

inline std::atomic<bool>& KillPointsArmed() {
    static std::atomic<bool> armed{true};  // until the variable was read at the start
    return armed;
}

inline void KillPoint(const char* name) {
    if (KillPointsArmed().load(std::memory_order_relaxed)) PassKillPointSlow(name);
}

}  // namespace fw
