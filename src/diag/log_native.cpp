// TEMPORARY minimal log so that everything links; replaced by the real log.
#include <cstdarg>
#include <cstdio>

#include "diag/log.h"

namespace qln {

void LogMessage(const char* format, ...) {}
void LogError(const char* format, ...) {}
const char* GetLogFilePath() { return nullptr; }

}  // namespace qln
