// A library that a runtime's jvm.dll loads from the runtime's bin directory.
// Windows finds it only when that directory is on PATH (or is the current
// directory), so a jvm.dll that imports it shows whether the loader set PATH.
#include <windows.h>

extern "C" __declspec(dllexport) int QlnStandinRuntimeDependency() { return 1; }
