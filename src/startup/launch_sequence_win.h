// The launcher's main work: verify, extract, choose a runtime, start the JVM.
#pragma once

#include <windows.h>

#include "config/launch_options.h"

namespace qln {

// window: the progress dialog or null. Runs once per process and owns the run's state
// (RunState, jvm/run_state.h) for that time; returns 0, or ends the process (fatal errors;
// a quiet run without a runtime: kExitNoRuntime).
int RunLaunchSequence(const LaunchOptions& options, HWND window);

}  // namespace qln
