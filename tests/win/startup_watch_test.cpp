// Start-up markers in HKCU and the watcher thread, run in this process with a window that
// stands in for the progress dialog (a bar control 1001 that records its positions).
#include <gtest/gtest.h>
#include <windows.h>

#include "coord/startup_marker.h"
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "coord/startup_watch.h"
#include "diag/errors.h"
#include "search_test_support.h"

namespace qln {
namespace {

constexpr int kBarControl = 1001;
std::vector<int> barPositions;  // PBM_SETPOS seen by the stand-in bar, in order

LRESULT CALLBACK BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The position is recorded before default handling, so the list keeps every set in arrival
    // order, repeats included.
    if (message == PBM_SETPOS) barPositions.push_back(static_cast<int>(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClasses() {
    // The flag keeps registration to once per process, since registering an existing class name
    // again fails. Both classes share one WNDCLASSA, so only the procedure and the name change
    // between the two calls.
    static bool registered = false;
    if (registered) return;
    registered = true;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QlnWatchTestWindow";
    RegisterClassA(&windowClass);
    windowClass.lpfnWndProc = BarProc;
    windowClass.lpszClassName = "QlnWatchTestBar";
    RegisterClassA(&windowClass);
}

HWND MakeTopLevelWindow(const char* title) {
    return CreateWindowExA(0, "QlnWatchTestWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                           200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A visible "progress dialog" with a recording bar.
HWND MakeDialog() {
    RegisterClasses();
    HWND dialog = MakeTopLevelWindow("watch test dialog");
    // For a child window the HMENU argument carries the control identifier, so the bar becomes
    // control kBarControl of the dialog.
    CreateWindowExA(0, "QlnWatchTestBar", "", WS_CHILD | WS_VISIBLE, 5, 5, 100, 10, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBarControl)),
                    GetModuleHandleA(nullptr), nullptr);
    return dialog;
}

void WriteMarker(const std::string& name, DWORD value) {
    HKEY key = nullptr;
    // Creates the key if it does not yet exist. The value is stored as a 4-byte REG_DWORD, the
    // form that the first test shows ReadStartupMarker accepting.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kStartupMarkerKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(key);
}

// Removes every marker this binary (or a death-test child of it) may have left.
void RemoveAllMarkers() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kStartupMarkerKey, 0, KEY_ALL_ACCESS, &key) != 0) return;
    std::vector<std::string> names;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD size = sizeof name;
        // Any nonzero result ends the scan, including running out of values.
        if (RegEnumValueA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
        // rfind from position 0 is a prefix test: only names that begin with kGlobalStartupMarker
        // are collected.
        if (std::string(name).rfind(kGlobalStartupMarker, 0) == 0) names.push_back(name);
    }
    // Deletion waits until enumeration is done, because removing values while enumerating by index
    // would shift the later values and skip some.
    for (const std::string& value : names) RegDeleteValueA(key, value.c_str());
    RegCloseKey(key);
}

// Runs the watcher with `dialog` while this thread serves the window messages it sends;
// `tick` runs every 10 ms on this thread. Returns whether the watcher ended in time.
template <typename Tick>
bool RunWatcher(HWND dialog, int progressBase, DWORD limitMillis, Tick tick) {
    // target lives in this stack frame and the thread receives its address, so the function must
    // not return before the thread has ended. The second loop below ensures that.
    StartupWatchTarget target = {dialog, progressBase};
    HANDLE thread = CreateThread(nullptr, 0, StartupWatchThread, &target, 0, nullptr);
    DWORD start = GetTickCount();
    bool ended = false;
    // Unsigned subtraction keeps the elapsed time correct across a GetTickCount wrap.
    while (GetTickCount() - start < limitMillis) {
        // Returns when the thread ends, when input arrives, or after 10 ms, so the loop turns, and
        // tick runs, at least every 10 ms.
        DWORD wait = MsgWaitForMultipleObjects(1, &thread, FALSE, 10, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        tick(GetTickCount() - start);
    }
    // On time-out, the stop marker under this process's name tells the watcher to end, the same
    // way the Java side does, so the thread can be waited for.
    if (!ended) WriteMarker(PerProcessMarkerName(GetCurrentProcessId()), kMarkerStopWaiting);
    // Messages are still served here, because a watcher waiting on a message sent to the dialog
    // could not otherwise reach its end.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    CloseHandle(thread);
    return ended;
}

class StartupWatch : public testing::Test {
  protected:
    void SetUp() override {
        RemoveAllMarkers();
        barPositions.clear();
        // Tests share one process, so state set by an earlier test is reset here, such as a frozen
        // marker flag or a zero poll interval.
        SetStartupMarkersFrozen(false);
        SetErrorDialogs(false);
        TheLauncherConfig().narrow.clear();
        SetStartupWatchIntervalForTests(kWatchPollMillis);
    }
    void TearDown() override {
        RemoveAllMarkers();
        TheLauncherConfig().narrow.clear();
        // wide is cleared here as well, because the time-out test stores its message text in it.
        TheLauncherConfig().wide.clear();
        SetStartupWatchIntervalForTests(kWatchPollMillis);
    }
};

TEST_F(StartupWatch, MarkersAreSetClearedAndLeftAloneOnALanguageRestart) {
    EXPECT_EQ(ReadStartupMarker(false), 0);
    // MarkStartup(true, true, true) sets both readings to 1. The next call then brings the reading
    // through true back to 0, while the one through false stays 1.
    MarkStartup(true, true, true);
    EXPECT_EQ(ReadStartupMarker(true), 1);
    EXPECT_EQ(ReadStartupMarker(false), 1);
    MarkStartup(false, true, false);  // what the watcher does when the window shows
    EXPECT_EQ(ReadStartupMarker(true), 0);
    EXPECT_EQ(ReadStartupMarker(false), 1);

    // While frozen, neither call changes a reading: the value through false stays 1 and the one
    // through true stays 0.
    SetStartupMarkersFrozen(true);  // a language restart
    MarkStartup(false, true, true);
    MarkStartup(true, true, false);
    EXPECT_EQ(ReadStartupMarker(false), 1);  // still read on a language restart
    EXPECT_EQ(ReadStartupMarker(true), 0);
    SetStartupMarkersFrozen(false);

    // Once unfrozen, this call clears the reading through false.
    MarkStartup(false, false, true);
    EXPECT_EQ(ReadStartupMarker(false), 0);
    // The Java side reports with 2; anything that is no 4-byte number reads as absent.
    WriteMarker(kGlobalStartupMarker, 2);
    EXPECT_EQ(ReadStartupMarker(false), 2);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kStartupMarkerKey, 0, KEY_ALL_ACCESS, &key), 0);
    // A one-byte REG_BINARY value under the same name must read as 0.
    RegSetValueExA(key, kGlobalStartupMarker, 0, REG_BINARY, reinterpret_cast<const BYTE*>("\1"),
                   1);
    RegCloseKey(key);
    EXPECT_EQ(ReadStartupMarker(false), 0);
}

TEST_F(StartupWatch, JavaWindowAfterOneSecondHidesTheDialogAndRemovesTheProcessMarker) {
    search_test::LogTail log;
    MarkStartup(true, true, true);
    HWND dialog = MakeDialog();
    HWND javaWindow = nullptr;

    // Uses base 200 and a 20 s limit. The tick opens a second visible top-level window of this
    // process once 1000 ms have passed.
    bool ended = RunWatcher(dialog, 200, 20000, [&](DWORD elapsed) {
        if (elapsed >= 1000 && javaWindow == nullptr) {
            javaWindow = MakeTopLevelWindow("java");
        }
    });

    EXPECT_TRUE(ended);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindow(dialog));  // hidden, not ended
    EXPECT_EQ(ReadStartupMarker(true), 0);
    EXPECT_EQ(ReadStartupMarker(false), 1);  // left to the Java side
    EXPECT_TRUE(log.Contains("Java window visible"));
    // About ten iterations of 100 ms: two steps of (400 - 200) / 4.
    ASSERT_GE(barPositions.size(), 1u);
    // From base 200 each step adds (400 - 200) / 4 = 50, giving 250 and then 300.
    EXPECT_EQ(barPositions[0], 250);
    if (barPositions.size() >= 2) {
        EXPECT_EQ(barPositions[1], 300);
    }
    DestroyWindow(javaWindow);
    DestroyWindow(dialog);
}

TEST_F(StartupWatch, MarkerTwoFromTheJavaSideEndsTheWait) {
    search_test::LogTail log;
    MarkStartup(true, true, false);
    HWND dialog = MakeDialog();
    bool written = false;

    bool ended = RunWatcher(dialog, 100, 20000, [&](DWORD elapsed) {
        // After 300 ms the stop marker appears under this process's marker name. The watcher must
        // then log and hide the dialog just as it does for a visible Java window.
        if (elapsed >= 300 && !written) {
            WriteMarker(PerProcessMarkerName(GetCurrentProcessId()), kMarkerStopWaiting);
            written = true;
        }
    });

    EXPECT_TRUE(ended);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(ReadStartupMarker(true), 0);
    EXPECT_TRUE(log.Contains("Java window visible"));
    DestroyWindow(dialog);
}

TEST_F(StartupWatch, TimeOutAtIteration2400EndsTheProcessWithMessage20014) {
    TheLauncherConfig().wide[kMsgJvmNotStarted] = u"The Java VM did not come up";
    // EXPECT_EXIT runs the block in a child process. With a zero interval the watcher reaches its
    // time-out iteration quickly, and the child must exit with code 1 and print the configured
    // text to stderr.
    EXPECT_EXIT(
        {
            SetStartupWatchIntervalForTests(0);
            MarkStartup(true, true, false);
            RunWatcher(MakeDialog(), 100, 120000, [](DWORD) {});
            std::exit(0);  // not reached when the time-out fires
        },
        testing::ExitedWithCode(1), "The Java VM did not come up");
}

TEST_F(StartupWatch, NoTimeOutWhenSwitchedOffById159) {
    TheLauncherConfig().narrow[kCfgNoStartupTimeout] = "1";
    SetStartupWatchIntervalForTests(0);
    MarkStartup(true, true, false);
    HWND dialog = MakeDialog();
    // One bar step every 5 iterations: 481 steps are past the time-out iteration.
    const size_t pastTimeout = kWatchTimeoutIteration / kWatchProgressEvery + 1;

    // pastTimeout is kWatchTimeoutIteration / kWatchProgressEvery + 1, e.g. 2400 / 5 + 1 = 481 bar
    // steps, so the watcher has run past the time-out iteration before the tick writes the stop
    // marker. The tick then writes the same value on every turn until the thread ends.
    bool ended = RunWatcher(dialog, 300, 120000, [&](DWORD) {
        if (barPositions.size() >= pastTimeout) {
            WriteMarker(PerProcessMarkerName(GetCurrentProcessId()), kMarkerStopWaiting);
        }
    });

    EXPECT_TRUE(ended);
    EXPECT_GE(barPositions.size(), pastTimeout);
    // From base 300, the last recorded position must be 390, even after at least pastTimeout
    // steps.
    EXPECT_EQ(barPositions.back(), 390);
    DestroyWindow(dialog);
}

TEST_F(StartupWatch, CountsOnlyVisibleWindowsOfTheProcess) {
    RegisterClasses();
    DWORD self = GetCurrentProcessId();
    int before = CountVisibleWindows(self);
    HWND shown = MakeTopLevelWindow("shown");
    HWND hidden = CreateWindowExA(0, "QlnWatchTestWindow", "hidden", WS_OVERLAPPEDWINDOW, 0, 0, 50,
                                  50, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Only the new visible window adds to the count. Counting relative to before keeps out windows
    // left by other tests or the runtime.
    EXPECT_EQ(CountVisibleWindows(self), before + 1);
    ShowWindow(hidden, SW_SHOW);
    EXPECT_EQ(CountVisibleWindows(self), before + 2);
    EXPECT_EQ(CountVisibleWindows(self + 4), 0);  // no such process
    DestroyWindow(shown);
    DestroyWindow(hidden);
}

}  // namespace
}  // namespace qln
