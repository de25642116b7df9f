// The path utilities that reach the file system (Win32 code only); their string rules are
// in paths.h. Buffers are kPathBufferSize bytes.
#pragma once

#include <cstdint>

#include "config/paths.h"

namespace qln {

// out := (directory of baseFile, or of ModulePath() when baseFile is null, if path is
// relative) + path, backslashes collapsed. Quotes are kept.
void ResolvePath(char* out, const char* path, const char* baseFile);
// ResolvePath without base, full-path normalisation, lower-cased unless keepCase.
void ResolveFullPath(char* out, const char* path, bool keepCase);
// ";"-separated list, each entry through ResolvePath, joined with ";".
void ResolvePathList(char* out, const char* list);
bool PathExists(const char* path);
// As PathExists; on success also yields the last-write time (FILETIME as 64-bit).
bool PathExists(const char* path, uint64_t* lastWriteTime);

}  // namespace qln
