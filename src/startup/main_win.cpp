#include <windows.h>

#include "jvm/dll_search.h"
#include "startup/entry_point_win.h"

// The instance handle is not kept: GetModuleHandle(nullptr) yields it where it is needed.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandTail, int) {
    // Before anything loads a DLL by name: never from the installer's own folder.
    qln::RestrictDllSearch();
    return qln::RunEntryPoint(commandTail);
}
