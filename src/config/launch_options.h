// LaunchOptions: the mode flags of a run, decided by the entry point from the special
// command-line tails, the log switch, the appended data and the switch walk. The entry
// point owns the one instance; once the switch walk (and the question about a failed
// previous run) is done it is handed on as `const LaunchOptions&` and never changes.
//
// To extend: add a member with its default here, fill it in the entry point before the
// dispatch, and read it where the options are handed (the launch sequence passes them on).
#pragma once

namespace qln {

struct LaunchOptions {
    bool quietMode = false;        // "-q", "-c", or a language restart: no questions asked
    bool languageRestart = false;  // tail "__qln_lang_restart": reuse the first run's files
    bool manualJre = false;        // "-manual" / "/manual", or the user's answer after a failed run
    bool verifyIntegrity = true;   // off with "-nocheck"
    bool logFileRequested = false;  // a log switch came first: the log is kept
    bool errorDialogs = true;       // errors as message boxes; off for "-q"/"-c" and some types
    bool splash = false;            // "-splash": dispatch like an interactive run even if quiet
    char launcherKind = 0;          // first character of configuration id 2001
    const char* productCaption = "quillon";  // "tarrow" when launcherKind is 'e'
    // Name of the instance semaphore, handed to the Java side; null in a language restart,
    // which skips the single-instance check.
    const char* instanceSemaphoreName = nullptr;
};

}  // namespace qln
