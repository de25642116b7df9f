#include <sys/resource.h>

#include "diag/log.h"
#include "diag/phase_timer.h"

namespace qln {

// Logs the peak resident size reported by getrusage; when the call fails, nothing is logged.
void LogPeakMemory(const char* phase) {
    struct rusage usage = {};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return;
    LogMessage("phase memory %s resident %ld KiB", phase, static_cast<long>(usage.ru_maxrss));
}

}  // namespace qln
