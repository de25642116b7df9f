// The registry caches of runtimes: versions of examined java.exe files and the runtimes a
// user located (Win32 code only).
#pragma once

#include <windows.h>

#include <cstdint>

namespace qln {

// The cached version of the java.exe at path, valid only for the same last-write time.
bool ReadCachedVersion(const char* path, uint64_t lastWriteTime, char* version);
void WriteCachedVersion(const char* path, uint64_t lastWriteTime, const char* version);
// Records a runtime the user picked under HKEY_LOCAL_MACHINE (or HKEY_CURRENT_USER).
void RememberLocatedJvm(const char* path);

// RememberLocatedJvm with the two hives given: the key is created under primary, or
// under fallback when that fails.
void RememberLocatedJvmUnder(HKEY primary, HKEY fallback, const char* path);

}  // namespace qln
