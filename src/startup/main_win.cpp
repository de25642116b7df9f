#include <windows.h>

#include "startup/entry_point.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int) {
    return qln::RunEntryPoint(instance, commandTail);
}
