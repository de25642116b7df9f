// Win32 details of the runtime caches, open to the Win32 tests.
#pragma once

#include <windows.h>

namespace qln {

// RememberLocatedJvm with the two hives given: the key is created under primary, or
// under fallback when that fails.
void RememberLocatedJvmUnder(HKEY primary, HKEY fallback, const char* path);

}  // namespace qln
