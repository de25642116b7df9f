// The launcher's start-up: special invocations, switches, configuration and dispatch.
#pragma once

namespace qln {

// Body of WinMain. commandTail: the narrow command-line tail the system passes to WinMain.
// Returns kExitSuccess on every path that returns.
int RunEntryPoint(const char* commandTail);

// True when the process has a console afterwards (attached to the parent's or a new one).
bool AttachOrAllocateConsole();

// Waits 5 s, then asks the system to reboot. With QLN_TEST_NO_REBOOT=1 in the
// environment it stops before enabling the shutdown privilege and logs that instead.
void RequestReboot();

}  // namespace qln
