// Error reporting: message boxes or standard error, and the one fatal-exit path.
//
// Error reporting sits below the configuration and the launch state, so what it needs
// from them is handed in by their owners (diag/error_hooks.h).
#pragma once

#include <string>

#include "diag/error_hooks.h"

namespace qln {

void ShowError(const char* text);
void ShowErrorW(const wchar_t* text);
// Narrow configuration text `id` with its first "{0}" replaced by `argument` (may be null).
void ShowConfigError(int id, const char* argument);

// code: one of the exit codes of util/exit_codes.h. Runs the registered clean-up first.
[[noreturn]] void FatalExit(int code);
[[noreturn]] void FatalError(const char* text);
[[noreturn]] void FatalErrorW(int messageId);
[[noreturn]] void FatalConfigError(int id, const char* argument);

}  // namespace qln
