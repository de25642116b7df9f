// TEMPORARY stand-ins so that everything links; replaced by the real implementation.
#include "config/temp_dir.h"

namespace qln {

char LauncherTempDir[8192] = "";
uint32_t unextractedPosition = 0;

void EmptyDirectory(const char* path, bool recurse) {}

}  // namespace qln
