/*
 * Times one phase from construction to destruction. When QLN_PHASE_TIMES was set at construction,
 * it logs the elapsed microseconds and then the peak memory.
 */
#include "diag/phase_timer.h"

#include <cstdlib>

#include "diag/log.h"

namespace qln {

PhaseTimer::PhaseTimer(const char* phase)
    : phase_(phase),
      enabled_(std::getenv("QLN_PHASE_TIMES") != nullptr),
      start_(std::chrono::steady_clock::now()) {}

PhaseTimer::~PhaseTimer() {
    if (!enabled_) return;
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start_);
    // Line: "phase time <name> <microseconds> us".
    LogMessage("phase time %s %lu us", phase_, static_cast<unsigned long>(elapsed.count()));
    LogPeakMemory(phase_);
}

}  // namespace qln
