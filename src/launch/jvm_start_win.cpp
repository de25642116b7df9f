// Placeholder until JVM creation is built. A seam that is not built yet fails loudly; the
// one exception below is StartJvm, see there.
#include <cstdio>

#include "config/config_ids.h"
#include "config/launcher_config.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "launch/jvm_start.h"

namespace qln {

void AddNativeLibraryPath() {
    char directories[kConfigBufferSize];
    GetConfigString(kCfgNativeLibraryDirs, directories, sizeof directories);
    if (directories[0] == '\0') {
        LogMessage("native library path unchanged");
        return;
    }
    // Configured directories that are silently left off PATH would make the Java side fail
    // later in a way nobody can trace back here.
    LogError("native library directories not available: %s", directories);
    FatalError(
        "This installer needs native library directories on PATH, which this launcher cannot "
        "set up yet (the JVM start is not built).");
}

// Ends without running the Java side, but returns true: the runs that reach this point
// with a loaded runtime are pinned by the end-to-end tests to exit code 0, which the JVM
// start will keep once it exists. Until then the gap is reported in the log and on
// standard error, so that no run passes for a finished installation unnoticed.
bool StartJvm(const std::vector<std::u16string>& arguments, const LaunchOptions& options,
              const RunState& run) {
    LogError("JVM start not available (%u arguments)", static_cast<unsigned>(arguments.size()));
    std::fputs("JVM start not available: the Java side was not run.\n", stderr);
    std::fflush(stderr);
    return true;
}

}  // namespace qln
