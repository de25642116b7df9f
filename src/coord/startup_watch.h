// Decisions of the start-up watchdog: marker names, which markers a call touches, the
// progress steps while the Java window is awaited and the one time-out check.
#pragma once

#include <string>
#include <vector>

namespace qln {

constexpr char kStartupMarkerKey[] = "SOFTWARE\\fernhollow\\tarrow\\";
constexpr char kGlobalStartupMarker[] = "InstallStarted";
constexpr unsigned long kMarkerSet = 1;          // written by the launcher
constexpr unsigned long kMarkerStopWaiting = 2;  // written by the Java side only

constexpr unsigned kWatchPollMillis = 100;
constexpr int kWatchProgressEvery = 5;        // iterations per progress step
constexpr int kWatchTimeoutIteration = 2400;  // 240 seconds at the shipped interval
constexpr int kWatchProgressCap = 390;
constexpr int kWatchProgressEnd = 400;

// "InstallStarted_<pid>".
std::string PerProcessMarkerName(unsigned long processId);

// The marker values a MarkStartup call sets or clears, per-process first; none on a
// language restart.
std::vector<std::string> MarkersToChange(bool languageRestart, bool perProcess, bool global,
                                         unsigned long processId);

// One waiting iteration's bookkeeping.
class StartupWatchSteps {
  public:
    explicit StartupWatchSteps(int progressBase) : base_(progressBase), position_(progressBase) {}

    struct Step {
        bool moveBar = false;  // set the bar to `position`
        int position = 0;
        bool checkTimeout = false;  // this is the one iteration that may give up
    };
    Step Next();

  private:
    int base_;
    int position_;
    int iteration_ = 0;
};

// At the time-out iteration: gives up only while this process still waits (marker 1) and
// the configuration (id 159) has not switched the time-out off.
bool StartupTimedOut(unsigned long perProcessMarker, int noTimeoutConfig);

}  // namespace qln
