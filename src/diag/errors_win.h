// Error reporting, Win32 side: the owner window of error boxes.
#pragma once

#include <windows.h>

namespace qln {

// errorParentWindow: owner of error boxes; set when the progress dialog initialises and
// cleared when it ends. Null (the default) shows boxes without an owner.
void SetErrorParentWindow(HWND window);

}  // namespace qln
