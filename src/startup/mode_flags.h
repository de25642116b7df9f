// Process-wide mode flags. Written only by the main thread during start-up,
// before any other thread exists; read afterwards from any thread without locking.
#pragma once

namespace qln {

extern bool quietMode;
extern bool languageRestart;
extern bool manualJre;
extern bool verifyIntegrity;
extern bool logFileRequested;
extern bool errorDialogs;
extern char launcherKind;           // first character of config 2001 ('e' = sibling product)
extern const char* productCaption;  // "tarrow" or "quillon"
extern void* moduleInstance;        // HINSTANCE of the executable

// Launch-sequence values (written by the launch-sequence thread only).
extern bool jreIncluded;
extern int progressBase;

}  // namespace qln
