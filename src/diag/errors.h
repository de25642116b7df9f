// Error reporting: message boxes or standard error, and the one fatal-exit path.
#pragma once

namespace qln {

// Owner window for error boxes (HWND); set when the progress dialog initialises.
extern void* errorParentWindow;

void ShowError(const char* text);
void ShowErrorW(const wchar_t* text);
// Narrow configuration text `id` with its first "{0}" replaced by `argument` (may be null).
void ShowConfigError(int id, const char* argument);

// code: one of the exit codes of util/exit_codes.h.
[[noreturn]] void FatalExit(int code);
[[noreturn]] void FatalError(const char* text);
[[noreturn]] void FatalErrorW(int messageId);
[[noreturn]] void FatalConfigError(int id, const char* argument);

}  // namespace qln
