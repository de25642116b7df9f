// Placeholder until the included runtime is built. A seam that is not built yet fails
// loudly: it ends the run with a message and a failing exit code, never reports success.
#include "diag/errors.h"
#include "diag/log.h"
#include "jre/included_jre.h"

namespace qln {

namespace {

[[noreturn]] void FailIncludedJre(const char* step) {
    LogError("included JRE %s not available", step);
    FatalError(
        "This installer carries its own Java runtime, but this launcher cannot use it yet "
        "(the included runtime is not built).");
}

}  // namespace

void ExtractIncludedJre(void* window) { FailIncludedJre("extraction"); }

void LoadIncludedJre() { FailIncludedJre("loading"); }

}  // namespace qln
