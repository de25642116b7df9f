// Loading the chosen runtime's jvm.dll and resolving JNI_CreateJavaVM.
#pragma once

#include "jvm/run_state.h"

namespace qln {

// location: none (search), a runtime directory, or a java.exe (isJavaExe).
// Returns whether a jvm.dll is loaded and its entry point resolved. Sets run.JreHome (also
// when the library does not load) and run.createJavaVMEntry.
bool LoadDLL(bool showErrors, const char* location, bool isJavaExe, RunState& run);

// The steps of LoadDLL; module handles are HMODULE values.
// Loads from the bin directory of javaExe, then from "<dir>..\jre\bin" (a JDK's runtime).
void* LoadJvmLibrary(const char* javaExe);
// Puts the bin directory of javaExe on PATH and tries the jvm.dll sub-directories; PATH
// is restored when none loads.
void* LoadJvmFromBin(const char* javaExe);
void* TryJvmDll(const char* binDirectory, const char* subdirectory);
// Stores JNI_CreateJavaVM of the module in run.createJavaVMEntry.
bool ResolveCreateJavaVM(void* module, RunState& run);

}  // namespace qln
