// Placeholder until the instance semaphore is built: every instance counts as the first.
#include "coord/single_instance.h"
#include "diag/log.h"

namespace qln {

void SingleInstanceCheck() { LogMessage("single instance check not active"); }

}  // namespace qln
