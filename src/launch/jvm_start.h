// Creating the JVM and running the launcher class; the native-library PATH entries.
#pragma once

#include <string>
#include <vector>

#include "config/launch_options.h"
#include "jvm/run_state.h"

namespace qln {

// Puts the configured native-library directories (id 10004) in front of PATH; run supplies
// the values that expansion stands in for.
void AddNativeLibraryPath(const RunState& run);
// arguments: the process command line split by SplitCommandLine (program path first).
// True when the JVM ran the launcher class to its end (or the first-run check ended the
// start); false when it could not be created or main ended with an exception. A missing
// launcher class or main method ends the process.
bool StartJvm(const std::vector<std::u16string>& arguments, const LaunchOptions& options,
              const RunState& run);

}  // namespace qln
