// Start-up markers in the registry and the watcher that waits for the Java window.
#pragma once

namespace qln {

// Stored value of the per-process or the global ("InstallStarted") marker; 0 when absent.
int ReadStartupMarker(bool perProcess);
// Sets or clears the per-process and/or the global marker; nothing on a language restart.
void MarkStartup(bool set, bool perProcess, bool global);
// Thread procedure (CreateThread signature); argument: the progress dialog's window.
unsigned long __stdcall StartupWatchThread(void* window);

}  // namespace qln
