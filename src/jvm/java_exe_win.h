// Win32 details of java.exe validation, open to the Win32 tests.
#pragma once

#include <windows.h>

#include <cstdint>

namespace qln {

// How long "java -version" may run before it is terminated.
constexpr DWORD kJavaVersionTimeoutMs = 60000;

// QueryJavaVersion with the time limit given.
bool QueryJavaVersionWithin(const char* path, uint64_t lastWriteTime, char* version,
                            DWORD timeoutMs);

}  // namespace qln
