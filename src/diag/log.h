// Diagnostic log: one line per call, appended to a file in the temporary directory.
// Safe from any thread; the first call must happen on the main thread.
#pragma once

// The compiler checks the arguments against the format of the Windows C runtime ("%I64d",
// "%S" for wide text). The host build formats the same way but its compiler knows only the
// C library's printf, so the check runs in the Win32 build, which compiles every caller.
#if defined(__MINGW32__)
#define QLN_PRINTF_LIKE(fmt, args) __attribute__((format(ms_printf, fmt, args)))
#else
#define QLN_PRINTF_LIKE(fmt, args)
#endif

namespace qln {

// printf format of the C runtime ("%I64d" for 64-bit values, "%S" for a wide string, which
// is written in the ANSI code page). A line longer than 8191 characters is cut at the end.
// On the host build the lines go to memory (diag/log_capture.h) and "%S" takes char16_t text.
void LogMessage(const char* format, ...) QLN_PRINTF_LIKE(1, 2);
void LogError(const char* format, ...) QLN_PRINTF_LIKE(1, 2);

// The log path, or nullptr when no line was ever written. Marks the log as kept.
const char* GetLogFilePath();

// logFileRequested: a log switch asked for the log, so it is kept at exit. Decided at the
// first line, so the entry point sets it before anything is logged.
void SetLogFileRequested(bool logFileRequested);

}  // namespace qln
