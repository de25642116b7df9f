// TEMPORARY minimal error reporting so that everything links; replaced by the real one.
#include <windows.h>

#include <cstdio>

#include "diag/errors.h"

namespace qln {

void* errorParentWindow = nullptr;

void ShowError(const char* text) { fprintf(stderr, "%s\n", text); }
void ShowErrorW(const wchar_t* text) { fprintf(stderr, "%ls\n", text); }
void ShowConfigError(int id, const char* argument) { fprintf(stderr, "config error %d\n", id); }
void FatalExit(int code) { ExitProcess(code); }
void FatalError(const char* text) { ShowError(text); FatalExit(1); }
void FatalErrorW(int messageId) { FatalExit(1); }
void FatalConfigError(int id, const char* argument) { ShowConfigError(id, argument); FatalExit(1); }

}  // namespace qln
