// The launcher's main work: verify, extract, choose a runtime, start the JVM.
#pragma once

namespace qln {

// window: the progress dialog (HWND) or null. Runs once per process; returns 0, or ends
// the process (fatal errors, quiet run without a runtime: exit code 83).
int RunLaunchSequence(void* window);

}  // namespace qln
