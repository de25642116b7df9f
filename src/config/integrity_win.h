// CRC-32 check of the appended block before anything is extracted from it (Win32 code only).
#pragma once

#include <windows.h>

namespace qln {

// window: the progress dialog or null. verifyIntegrity: off with "-nocheck". Returns only
// when the check passed (or was not asked for); ends the process otherwise.
void VerifyIntegrity(HWND window, bool verifyIntegrity);

}  // namespace qln
