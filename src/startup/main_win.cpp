#include <windows.h>

#include "startup/entry_point_win.h"

// The instance handle is not kept: GetModuleHandle(nullptr) yields it where it is needed.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandTail, int) {
    return qln::RunEntryPoint(commandTail);
}
