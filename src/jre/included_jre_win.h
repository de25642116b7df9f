// The runtime carried as "jre.tar.gz" among the included files.
#pragma once

#include <windows.h>

#include "config/launch_options.h"
#include "jvm/run_state.h"

namespace qln {

// Extracts "jre.tar.gz" into "jre" (window: progress dialog or null) and loads its JVM
// library; ends the process on failure.
void ExtractIncludedJre(HWND window, const LaunchOptions& options, RunState& run);
// Loads the JVM library of the already extracted "jre" directory, else searches.
void LoadIncludedJre(const LaunchOptions& options, RunState& run);

}  // namespace qln
