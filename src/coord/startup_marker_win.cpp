// Start-up markers under HKCU and the watcher thread that waits for the Java side's window.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "config/launcher_config.h"
#include "coord/startup_marker.h"
#include "coord/startup_watch.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "platform/win/registry_key_win.h"

namespace qln {

namespace {

constexpr int kProgressBarControl = 1001;
constexpr DWORD kConsoleTitleProbeMillis = 40;
constexpr DWORD kConsoleTitleSize = 8192;

unsigned watchIntervalMillis = kWatchPollMillis;
bool markersFrozen = false;  // a language restart

// The launcher's own console window; looked up at most once, by the watcher thread.
enum class ConsoleLookup { kNotYet, kDone };
ConsoleLookup consoleLookup = ConsoleLookup::kNotYet;
HWND consoleWindow = nullptr;

void SetStartupMarker(bool set, const char* valueName) {
    OwnedRegistryKey key;
    if (set) {
        if (!key.Create(HKEY_CURRENT_USER, kStartupMarkerKey, KEY_ALL_ACCESS)) return;
        DWORD value = kMarkerSet;
        RegSetValueExA(key.Get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        return;
    }
    if (!key.Open(HKEY_CURRENT_USER, kStartupMarkerKey, KEY_ALL_ACCESS)) return;
    RegDeleteValueA(key.Get(), valueName);  // errors are not worth a word
}

struct WindowCount {
    DWORD processId;
    int count;
};

BOOL CALLBACK CountIfVisibleOwn(HWND window, LPARAM parameter) {
    auto* counting = reinterpret_cast<WindowCount*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == counting->processId && IsWindowVisible(window) && window != consoleWindow) {
        ++counting->count;
    }
    return TRUE;
}

}  // namespace

void SetStartupMarkersFrozen(bool languageRestart) { markersFrozen = languageRestart; }

int ReadStartupMarker(bool perProcess) {
    std::string name =
        perProcess ? PerProcessMarkerName(GetCurrentProcessId()) : kGlobalStartupMarker;
    OwnedRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kStartupMarkerKey, KEY_ALL_ACCESS)) return 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS) {
        return 0;
    }
    // Anything that is not a 4-byte number cannot be a marker of ours.
    if (size != sizeof value) return 0;
    return static_cast<int>(value);
}

void MarkStartup(bool set, bool perProcess, bool global) {
    for (const std::string& name :
         MarkersToChange(markersFrozen, perProcess, global, GetCurrentProcessId())) {
        SetStartupMarker(set, name.c_str());
    }
}

void FindOwnConsoleWindow() {
    if (consoleLookup != ConsoleLookup::kNotYet) return;
    consoleLookup = ConsoleLookup::kDone;
    consoleWindow = nullptr;
    if (GetConfigInt(kCfgExecutableType) == 1) return;
    static char previousTitle[kConsoleTitleSize];
    if (GetConsoleTitleA(previousTitle, kConsoleTitleSize) == 0) return;  // no console
    // A title nobody else uses, so that the console's window can be found by it.
    char probeTitle[32];
    snprintf(probeTitle, sizeof probeTitle, "%lu/%lu", GetTickCount(), GetCurrentProcessId());
    if (!SetConsoleTitleA(probeTitle)) return;
    Sleep(kConsoleTitleProbeMillis);
    consoleWindow = FindWindowA(nullptr, probeTitle);
    SetConsoleTitleA(previousTitle);
}

int CountVisibleWindows(unsigned long processId) {
    WindowCount counting = {processId, 0};
    FindOwnConsoleWindow();
    EnumWindows(CountIfVisibleOwn, reinterpret_cast<LPARAM>(&counting));
    return counting.count;
}

unsigned long __stdcall StartupWatchThread(void* target) {
    const auto* watch = static_cast<const StartupWatchTarget*>(target);
    HWND dialog = static_cast<HWND>(watch->dialog);
    StartupWatchSteps steps(watch->progressBase);
    DWORD self = GetCurrentProcessId();
    // The progress dialog is one window; the Java side's first window makes two.
    while (CountVisibleWindows(self) < 2) {
        if (ReadStartupMarker(true) == static_cast<int>(kMarkerStopWaiting)) break;
        StartupWatchSteps::Step step = steps.Next();
        if (step.moveBar) {
            SendDlgItemMessageA(dialog, kProgressBarControl, PBM_SETPOS,
                                static_cast<WPARAM>(step.position), 0);
        }
        if (step.checkTimeout &&
            StartupTimedOut(static_cast<unsigned long>(ReadStartupMarker(true)),
                            GetConfigInt(kCfgNoStartupTimeout))) {
            LogMessage("timeout");
            FatalErrorW(kMsgJvmNotStarted);
        }
        Sleep(watchIntervalMillis);
    }
    MarkStartup(false, true, false);
    LogMessage("Java window visible");
    ShowWindow(dialog, SW_HIDE);
    return 0;
}

void SetStartupWatchIntervalForTests(unsigned milliseconds) { watchIntervalMillis = milliseconds; }

}  // namespace qln
