// Wall time of one phase of a run, written to the diagnostic log for benchmarks. Whole-run
// times are dominated by process start-up under the test platform, so the benchmark
// scripts read these lines instead. Off unless the environment variable QLN_PHASE_TIMES is
// set (to anything), so an ordinary run's log is unchanged.
#pragma once

#include <chrono>

namespace qln {

// Writes the process's peak private memory so far to the log (Win32: peak committed
// private bytes; host: peak resident size).
void LogPeakMemory(const char* phase);

// Logs "phase time <name> <microseconds> us" and the peak memory when it ends.
class PhaseTimer {
  public:
    explicit PhaseTimer(const char* phase);
    ~PhaseTimer();
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

  private:
    const char* phase_;
    bool enabled_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace qln
