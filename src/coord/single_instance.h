// One running instance per executable path.
#pragma once

namespace qln {

// Returns only in the first instance, with the name of the instance semaphore (kept for
// the life of the process: the Java side receives it). A second instance brings the first
// one's visible windows forward and ends the process with code 0.
const char* SingleInstanceCheck();

// Registry record of the first instance's process id, under
// HKEY_CURRENT_USER "SOFTWARE\fernhollow\tarrow\pids\", value name: the normalised path.
// Whether the key was created and the value written.
bool RecordInstancePid(const char* normalisedPath);
unsigned long ReadInstancePid(const char* normalisedPath);
// Activates every visible top-level window of the process (restoring minimised ones first
// when restoreMinimised is set).
void ActivateInstanceWindows(unsigned long processId, bool restoreMinimised);

}  // namespace qln
