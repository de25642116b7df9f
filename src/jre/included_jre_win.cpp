// Placeholder until the included runtime is built. A seam that is not built yet fails
// loudly: it ends the run with a message and a failing exit code, never reports success.
#include "jre/included_jre_win.h"

#include "diag/errors.h"
#include "diag/log.h"

namespace qln {

namespace {

[[noreturn]] void FailIncludedJre(const char* step) {
    LogError("included JRE %s not available", step);
    FatalError(
        "This installer carries its own Java runtime, but this launcher cannot use it yet "
        "(the included runtime is not built).");
}

}  // namespace

void ExtractIncludedJre(HWND window, const LaunchOptions& options, RunState& run) {
    FailIncludedJre("extraction");
}

void LoadIncludedJre(const LaunchOptions& options, RunState& run) { FailIncludedJre("loading"); }

}  // namespace qln
