// TEMPORARY stand-in so that everything links; replaced by the real loader.
#include "jvm/jvm_load.h"

namespace qln {

bool LoadDLL(bool showErrors, const char* location, bool isJavaExe) { return false; }

}  // namespace qln
