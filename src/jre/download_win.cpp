// Placeholder until the download is built. A seam that is not built yet fails loudly: it
// ends the run with a message and a failing exit code, and never reports success.
#include "diag/errors.h"
#include "diag/log.h"
#include "jre/download.h"

namespace qln {

int OfferJreDownload(void* window) {
    LogError("JRE download not available");
    FatalError(
        "No Java runtime was found, and this launcher cannot download one yet (the download "
        "is not built).");
}

}  // namespace qln
