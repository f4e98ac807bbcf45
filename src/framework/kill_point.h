// A pause at a named place, for tests that end the process there (TerminateProcess) and then
// look at what it left. Set by the environment variable TARVEX_KILL_POINT="NAME COUNT EVENT":
// the COUNT-th pass of the place NAME sets the named event EVENT and waits for ever. Unset, a
// pass costs one test of a flag (the variable is read once, at the first pass anywhere).
#pragma once

#include <atomic>

namespace fw {

void PassKillPointSlow(const char* name);

inline std::atomic<bool>& KillPointsArmed() {
    static std::atomic<bool> armed{true};  // until the first pass has read the variable
    return armed;
}

inline void KillPoint(const char* name) {
    if (KillPointsArmed().load(std::memory_order_relaxed)) PassKillPointSlow(name);
}

}  // namespace fw
