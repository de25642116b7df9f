// The runtime carried as "jre.tar.gz" among the included files (or downloaded as it).
#pragma once

#include <windows.h>

#include <cstdint>

#include "config/launch_options.h"
#include "jvm/run_state.h"

namespace qln {

// Extracts "jre.tar.gz" of the current directory into "jre" (window: progress dialog or
// null), unpacks it when configured and loads its JVM library; ends the process on failure.
void ExtractIncludedJre(HWND window, const LaunchOptions& options, RunState& run);
// Loads the JVM library of the already extracted "jre" directory, else searches; ends the
// process when neither works.
void LoadIncludedJre(const LaunchOptions& options, RunState& run);

// Extracts the tar.gz archive into targetDir. True when at least one regular file was
// extracted and the archive ended cleanly. An output file that cannot be created ends the
// process. dialog: progress dialog or null; expectedSize scales its bar.
bool UntarGz(const char* archivePath, const char* targetDir, HWND dialog,
             std::int64_t expectedSize);

}  // namespace qln
