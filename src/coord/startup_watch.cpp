/*
 * Pure decisions for the start-up watchdog, kept apart from the registry and window calls that act
 * on them.
 */
#include "coord/startup_watch.h"

#include <climits>

namespace qln {

std::string PerProcessMarkerName(unsigned long processId) {
    return std::string(kGlobalStartupMarker) + "_" + std::to_string(processId);
}

std::vector<std::string> MarkersToChange(bool languageRestart, bool perProcess, bool global,
                                         unsigned long processId) {
    std::vector<std::string> names;
    if (languageRestart) return names;  // the first run owns the markers
    if (perProcess) names.push_back(PerProcessMarkerName(processId));
    if (global) names.push_back(kGlobalStartupMarker);
    return names;
}

StartupWatchSteps::Step StartupWatchSteps::Next() {
    Step step;
    // Stopping at INT_MAX avoids signed overflow; the counter then stays put, so it no longer
    // moves the bar or reaches the time-out iteration again.
    if (iteration_ < INT_MAX) ++iteration_;  // waiting may go on without limit
    if (iteration_ % kWatchProgressEvery == 0) {
        // Each step adds a quarter of the span from base to 400, capped at 390; from base 200 the
        // bar goes 250, 300, 350, then 390.
        position_ += (kWatchProgressEnd - base_) / 4;
        if (position_ > kWatchProgressCap) position_ = kWatchProgressCap;
        step.moveBar = true;
    }
    step.position = position_;
    step.checkTimeout = iteration_ == kWatchTimeoutIteration;
    return step;
}

bool StartupTimedOut(unsigned long perProcessMarker, int noTimeoutConfig) {
    return perProcessMarker == kMarkerSet && noTimeoutConfig == 0;
}

}  // namespace qln
