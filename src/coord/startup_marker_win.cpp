// Placeholder until the registry markers and the watcher are built: no marker is ever
// stored, so the previous run always counts as successful. A seam that is not built yet
// fails loudly; these only leave out a guard and fake no work of the run, so they log
// that and let the run go on.
#include "coord/startup_marker.h"
#include "diag/log.h"

namespace qln {

int ReadStartupMarker(bool perProcess) {
    LogMessage("startup marker not active (%s)", perProcess ? "process" : "global");
    return 0;
}

void MarkStartup(bool set, bool perProcess, bool global) {
    LogMessage("startup marker not active (%s, process %d, global %d)", set ? "set" : "clear",
               perProcess ? 1 : 0, global ? 1 : 0);
}

unsigned long __stdcall StartupWatchThread(void* window) {
    LogMessage("startup watch not active");
    return 0;
}

}  // namespace qln
