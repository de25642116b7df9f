// Start-up markers in the registry and the watcher that waits for the Java window.
#pragma once

namespace qln {

// Stored value of the per-process or the global ("InstallStarted") marker; 0 when absent
// or unreadable. Also read on a language restart.
int ReadStartupMarker(bool perProcess);
// Sets (1) or clears the per-process and/or the global marker; nothing on a language restart.
void MarkStartup(bool set, bool perProcess, bool global);
// Thread procedure (CreateThread signature); argument: the progress dialog's window.
// Moves the bar while the Java side starts, hides the dialog once the Java window shows.
unsigned long __stdcall StartupWatchThread(void* window);

// Visible top-level windows of the process, its own console window not counted.
int CountVisibleWindows(unsigned long processId);
// Finds the launcher's console window once per process (see consoleWindow).
void FindOwnConsoleWindow();

// Test seam: the watcher's pause between two looks (shipped: 100 ms). Only tests call it.
void SetStartupWatchIntervalForTests(unsigned milliseconds);

}  // namespace qln
