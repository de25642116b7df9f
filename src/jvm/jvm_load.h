// Loading the chosen runtime's jvm.dll and resolving JNI_CreateJavaVM.
#pragma once

namespace qln {

// location: none (search), a runtime directory, or a java.exe (isJavaExe).
// Returns whether a jvm.dll is loaded and its entry point resolved.
bool LoadDLL(bool showErrors, const char* location, bool isJavaExe);

}  // namespace qln
