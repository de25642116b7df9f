// Loading the chosen runtime's jvm.dll and resolving JNI_CreateJavaVM (Win32 code only).
#pragma once

#include <windows.h>

#include "jvm/run_state.h"

namespace qln {

// location: none (search), a runtime directory, or a java.exe (isJavaExe).
// Returns whether a jvm.dll is loaded and its entry point resolved. Sets run.JreHome (also
// when the library does not load) and run.createJavaVMEntry.
bool LoadDLL(bool showErrors, const char* location, bool isJavaExe, RunState& run);

// The steps of LoadDLL.
// Loads from the bin directory of javaExe, then from "<dir>..\jre\bin" (a JDK's runtime).
HMODULE LoadJvmLibrary(const char* javaExe);
// Puts the bin directory of javaExe on PATH and tries the jvm.dll sub-directories; PATH
// is restored when none loads.
HMODULE LoadJvmFromBin(const char* javaExe);
HMODULE TryJvmDll(const char* binDirectory, const char* subdirectory);
// Stores JNI_CreateJavaVM of the module in run.createJavaVMEntry.
bool ResolveCreateJavaVM(HMODULE module, RunState& run);

}  // namespace qln
