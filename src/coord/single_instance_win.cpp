// Placeholder until the instance semaphore is built: every instance counts as the first.
// A seam that is not built yet fails loudly; this one has no work of the run to fake, it
// only leaves out a guard, so it logs that and lets the run go on.
#include "coord/single_instance.h"
#include "diag/log.h"

namespace qln {

void SingleInstanceCheck() { LogMessage("single instance check not active"); }

}  // namespace qln
