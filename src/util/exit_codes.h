// Every exit code of the launcher process and every internal-error code it shows, named
// once. A value is never reused for a second meaning: a new cause gets a new value.
#pragma once

namespace qln {

// ---- Exit codes of the process ----

// Normal end of the entry point; also a second instance that handed over to the first.
constexpr int kExitSuccess = 0;
// Every fatal error: FatalError, FatalErrorW, FatalConfigError, FatalExit after a message
// of the caller's own, and a seam that is not built yet (it fails loudly, never succeeds).
constexpr int kExitFatalError = 1;
// Quiet run without any Java runtime and without unattended download (an orderly exit
// through the C runtime, so the exit handlers run and the extracted files stay).
constexpr int kExitNoRuntime = 83;
// Any other code is the Java side's own, set through the JVM.

// ---- Internal-error codes ----
// The insert of configuration text 1009 ("An internal error occurred (error code: {0})").

// The temporary directory could not be created after 10 attempts.
constexpr const char kInternalTempDirNotCreated[] = "7";
// An included file could not be created in the temporary directory.
constexpr const char kInternalIncludedFileNotCreated[] = "11";
// The first-run class of the Java side is missing.
constexpr const char kInternalFirstRunClassMissing[] = "14";
// The first-run method of the Java side is missing.
constexpr const char kInternalFirstRunMethodMissing[] = "15";
// The Pack200 unpacking tool could not be started.
constexpr const char kInternalUnpackToolNotStarted[] = "20";
// A read failed during the integrity check of the appended block.
constexpr const char kInternalIntegrityReadFailed[] = "34";
// A dialog template of the executable could not be shown (progress or question dialog).
constexpr const char kInternalDialogNotShown[] = "40";
// The progress dialog's worker thread could not be started.
constexpr const char kInternalDialogWorkerNotStarted[] = "41";
// A JNI call of the module that calls the launcher class returned null where the start
// cannot go on; the insert names the module and the value.
constexpr const char kInternalStringClassNull[] = "JavaVMLauncher: stringClass";
constexpr const char kInternalParamArrayNull[] = "JavaVMLauncher: paramArray";
constexpr const char kInternalJstrNull[] = "JavaVMLauncher: jstr";

}  // namespace qln
