// Placeholder until the download is built: offers nothing and returns.
#include "diag/log.h"
#include "jre/download.h"

namespace qln {

int OfferJreDownload(void* window) {
    LogMessage("JRE download not available");
    return 0;
}

}  // namespace qln
