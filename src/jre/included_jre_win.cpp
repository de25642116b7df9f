// Placeholder until the included runtime is built: nothing is extracted or loaded.
#include "diag/log.h"
#include "jre/included_jre.h"

namespace qln {

void ExtractIncludedJre(void* window) { LogMessage("included JRE extraction not available"); }

void LoadIncludedJre() { LogMessage("included JRE loading not available"); }

}  // namespace qln
