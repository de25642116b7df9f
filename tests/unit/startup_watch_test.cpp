/*
 * Checks the startup marker helpers and the step sequence that StartupWatchSteps yields on each
 * polling iteration. The tests cover which marker names MarkersToChange returns for each flag
 * combination, when and where the progress bar moves, at which iteration the timeout is checked,
 * and which marker states StartupTimedOut counts as a timeout.
 */
#include "coord/startup_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qln {
namespace {

TEST(StartupMarkers, NamesAndWhichOnesAreTouched) {
    EXPECT_EQ(PerProcessMarkerName(4711), "InstallStarted_4711");
    using Names = std::vector<std::string>;
    // The per-process name comes before the shared one; a true first argument yields nothing,
    // whatever the other flags are.
    EXPECT_EQ(MarkersToChange(false, true, true, 12),
              (Names{"InstallStarted_12", "InstallStarted"}));
    EXPECT_EQ(MarkersToChange(false, false, true, 12), (Names{"InstallStarted"}));
    EXPECT_EQ(MarkersToChange(false, true, false, 12), (Names{"InstallStarted_12"}));
    EXPECT_EQ(MarkersToChange(false, false, false, 12), Names{});
    EXPECT_EQ(MarkersToChange(true, true, true, 12), Names{});  // language restart
}

// Bar positions of the first 25 iterations, and the iterations at which the bar moves.
std::vector<int> BarMoves(int base, int iterations) {
    StartupWatchSteps steps(base);
    std::vector<int> positions;
    for (int i = 1; i <= iterations; ++i) {
        StartupWatchSteps::Step step = steps.Next();
        // moveBar is set on exactly every fifth iteration and on no other.
        EXPECT_EQ(step.moveBar, i % 5 == 0) << i;
        if (step.moveBar) positions.push_back(step.position);
    }
    return positions;
}

TEST(StartupWatch, ProgressStepsEveryFifthIterationUpTo390) {
    // From base 100 the bar moves by 75 per move (175, 250, 325); the next step would reach 400,
    // so it is capped at 390 and stays there. Base 200 moves by 50 and base 300 by 25, and each
    // hits the same cap on its fourth move.
    EXPECT_EQ(BarMoves(100, 25), (std::vector<int>{175, 250, 325, 390, 390}));
    EXPECT_EQ(BarMoves(200, 25), (std::vector<int>{250, 300, 350, 390, 390}));
    EXPECT_EQ(BarMoves(300, 25), (std::vector<int>{325, 350, 375, 390, 390}));
}

TEST(StartupWatch, TimeoutCheckedOnlyAtIteration2400) {
    StartupWatchSteps steps(100);
    std::vector<int> checks;
    for (int i = 1; i <= 5000; ++i) {
        if (steps.Next().checkTimeout) checks.push_back(i);
    }
    // Of 5000 iterations only iteration 2400 asks for a check, so the timeout is checked once, not
    // again later.
    EXPECT_EQ(checks, std::vector<int>{2400});
}

TEST(StartupWatch, TimeoutOnlyWhileStillWaitingAndNotSwitchedOff) {
    // Only the first value 1 together with the second value 0 counts as a timeout.
    EXPECT_TRUE(StartupTimedOut(1, 0));
    EXPECT_FALSE(StartupTimedOut(1, 1));  // id 159 set
    EXPECT_FALSE(StartupTimedOut(0, 0));  // marker gone (cancelled, or never written)
    EXPECT_FALSE(StartupTimedOut(2, 0));  // the Java side reported its start
}

}  // namespace
}  // namespace qln
