// The temporary path, unique temporary names, the private launcher directory and its
// clean-up (Win32 code only).
#pragma once

#include "config/temp_dir.h"

namespace qln {

// Sets `dir` to a fresh directory (createdHere) or ends the process (internal error 7).
void CreateLauncherTempDir(TempDirectory& dir);
// Sets `dir` to the current directory, not created here; "" when the path does not fit.
void UseCurrentDirectoryAsTempDir(TempDirectory& dir);
// The fatal-exit clean-up of `dir` (a TempDirectory*, as FatalExit's clean-up context):
// leaves the directory, empties it with its sub-directories and removes it.
void RemoveTempDirAtFatalExit(void* dir);

void EmptyDirectory(const char* path, bool recurse);
// Empties path at every depth (an extracted runtime is several levels deep); junctions and
// links inside are removed, never entered. Used by the fatal exit.
void EmptyDirectoryTree(const char* path);
void FindTempPath(char* buffer);      // 8192 bytes
void MakeTempFileName(char* buffer);  // 8192 bytes
bool IsWritableDir(const char* directory);
void MakeTempCommunicationName(char* buffer, int number);  // "%strw_p%d.tmp"

}  // namespace qln
