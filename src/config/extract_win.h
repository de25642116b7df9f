// Extraction of the included files into LauncherTempDir (Win32 code only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/temp_dir.h"

namespace qln {

// Outcome of ExtractIncludedFiles; a write failure is reported to the user as a full disk.
enum class ExtractResult { kOk, kReadFailed, kWriteFailed };
// Extracts the included files into `dir` (created first when createDirectory is set) and
// sets unextractedPosition to the file offset just after the last one (0 without files).
ExtractResult ExtractIncludedFiles(bool createDirectory, TempDirectory& dir,
                                   uint32_t& unextractedPosition);
// The names of configuration id 2003 that extraction uses: the first id-2002 names of the
// whole list, each checked; false (logged) when the list cannot be used.
bool ReadIncludedFileNames(std::vector<std::string>& names);

}  // namespace qln
