// TEMPORARY stand-in so that everything links; replaced by the real unpacking.
#include "jre/pack200.h"

namespace qln {

void UnpackJreArchives(const char* runtimeDir) {}
void UnpackPackFile(const char* runtimeHome, const char* packPath) {}

}  // namespace qln
