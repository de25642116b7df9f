// Validation of a candidate java.exe: version from the registry cache or from
// running "java -version", tested against the configured bounds.
#pragma once

#include <cstdint>

namespace qln {

// path: in/out (8192 bytes), rewritten to its normalised form. version: out (8192 bytes).
// useCache: whether a version stored in the registry cache may stand in for running it.
bool checkJavaExe(char* path, char* version, const char* minimum, const char* maximum,
                  bool allowBeta, bool useCache = true);
bool CheckJavaExeWith(char* path, const char* minimum, const char* maximum, bool allowBeta,
                      bool useCache);
// Forms the java.exe path of a runtime home; false when no usable path could be formed.
bool JavaExeFromHome(char* javaExe, const char* home);
bool QueryJavaVersion(const char* path, uint64_t lastWriteTime, char* version);

}  // namespace qln
