// Placeholder until JVM creation is built: reports a finished Java side.
#include "diag/log.h"
#include "launch/jvm_start.h"

namespace qln {

void AddNativeLibraryPath() { LogMessage("native library path unchanged"); }

bool StartJvm(const std::vector<std::u16string>& arguments) {
    LogMessage("JVM start not available (%u arguments)", static_cast<unsigned>(arguments.size()));
    return true;
}

}  // namespace qln
