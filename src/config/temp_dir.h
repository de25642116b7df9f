// The private temporary directory, integrity check and extraction of included files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/paths.h"

namespace qln {

// LauncherTempDir: the run's private directory, part of the launch sequence's run state.
// Empty until the launch sequence creates one (CreateLauncherTempDir) or, in a language
// restart, takes over the current directory (UseCurrentDirectoryAsTempDir).
struct TempDirectory {
    char path[kPathBufferSize] = "";
    // True only for a directory this process made. A language restart works inside the
    // first run's directory: that one belongs to the first run, not to this process.
    bool createdHere = false;

    bool Exists() const { return path[0] != '\0'; }
};

// Sets `dir` to a fresh directory (createdHere) or ends the process (internal error 7).
void CreateLauncherTempDir(TempDirectory& dir);
// Sets `dir` to the current directory, not created here; "" when the path does not fit.
void UseCurrentDirectoryAsTempDir(TempDirectory& dir);
// The fatal-exit clean-up of `dir` (a TempDirectory*, as FatalExit's clean-up context):
// leaves the directory, empties it with its sub-directories and removes it.
void RemoveTempDirAtFatalExit(void* dir);

void VerifyIntegrity(void* window, bool verifyIntegrity);  // returns only when it passed

// Outcome of ExtractIncludedFiles; a write failure is reported to the user as a full disk.
enum class ExtractResult { kOk, kReadFailed, kWriteFailed };
// Extracts the included files into `dir` (created first when createDirectory is set) and
// sets unextractedPosition to the file offset just after the last one (0 without files).
ExtractResult ExtractIncludedFiles(bool createDirectory, TempDirectory& dir,
                                   uint32_t& unextractedPosition);
// The names of configuration id 2003 that extraction uses: the first id-2002 names of the
// whole list, each checked; false (logged) when the list cannot be used.
bool ReadIncludedFileNames(std::vector<std::string>& names);
void EmptyDirectory(const char* path, bool recurse);
// Empties path at every depth (an extracted runtime is several levels deep); junctions and
// links inside are removed, never entered. Used by the fatal exit.
void EmptyDirectoryTree(const char* path);
void FindTempPath(char* buffer);      // 8192 bytes
void MakeTempFileName(char* buffer);  // 8192 bytes
bool IsWritableDir(const char* directory);
void MakeTempCommunicationName(char* buffer, int number);  // "%strw_p%d.tmp"

}  // namespace qln
