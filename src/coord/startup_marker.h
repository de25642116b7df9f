// Start-up markers in the registry and the watcher that waits for the Java window.
#pragma once

namespace qln {

// On a language restart the markers belong to the first run, so MarkStartup changes
// nothing. The entry point sets this once, before any other thread exists.
void SetStartupMarkersFrozen(bool languageRestart);

// Stored value of the per-process or the global ("InstallStarted") marker; 0 when absent
// or unreadable. Also read on a language restart.
int ReadStartupMarker(bool perProcess);
// Sets (1) or clears the per-process and/or the global marker; nothing on a language restart.
void MarkStartup(bool set, bool perProcess, bool global);
// What the watcher needs: the progress dialog (HWND) and the bar position reached before
// the runtime was prepared. It must outlive the thread, which may outlive the launch
// sequence.
struct StartupWatchTarget {
    void* dialog;
    int progressBase;
};
// Thread procedure (CreateThread signature); argument: a StartupWatchTarget. Moves the bar
// while the Java side starts, hides the dialog once the Java window shows.
unsigned long __stdcall StartupWatchThread(void* target);

// Visible top-level windows of the process, its own console window not counted.
int CountVisibleWindows(unsigned long processId);
// Finds the launcher's console window once per process (see consoleWindow).
void FindOwnConsoleWindow();

// Test seam: the watcher's pause between two looks (shipped: 100 ms). Only tests call it.
void SetStartupWatchIntervalForTests(unsigned milliseconds);

}  // namespace qln
