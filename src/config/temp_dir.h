// The private temporary directory, integrity check and extraction of included files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qln {

// Empty = no directory. Removed by FatalExit.
extern char LauncherTempDir[8192];
// File offset just after the last extracted file; 0 until extraction ran.
extern uint32_t unextractedPosition;

void VerifyIntegrity(void* window);  // returns only when the check passed
void CreateLauncherTempDir();        // sets LauncherTempDir or ends the process
// Outcome of ExtractIncludedFiles; a write failure is reported to the user as a full disk.
enum class ExtractResult { kOk, kReadFailed, kWriteFailed };
ExtractResult ExtractIncludedFiles(bool createDirectory);
// The names of configuration id 2003 that extraction uses: the first id-2002 names of the
// whole list, each checked; false (logged) when the list cannot be used.
bool ReadIncludedFileNames(std::vector<std::string>& names);
void EmptyDirectory(const char* path, bool recurse);
void FindTempPath(char* buffer);      // 8192 bytes
void MakeTempFileName(char* buffer);  // 8192 bytes
bool IsWritableDir(const char* directory);
void MakeTempCommunicationName(char* buffer, int number);  // "%strw_p%d.tmp"

}  // namespace qln
