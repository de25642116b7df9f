/*
 * Defines the process-wide flags with their initial values: integrity verification and error
 * dialogs start enabled, the other switch flags disabled.
 */
#include "startup/mode_flags.h"

namespace qln {

bool quietMode = false;
bool languageRestart = false;
bool manualJre = false;
bool verifyIntegrity = true;
bool logFileRequested = false;
bool errorDialogs = true;
char launcherKind = 0;
const char* productCaption = "quillon";
void* moduleInstance = nullptr;

bool jreIncluded = false;
int progressBase = 0;

}  // namespace qln
