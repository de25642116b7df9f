// Download of a Java runtime archive, or the choice between download and locating one.
#pragma once

namespace qln {

// window: the progress dialog or null. Always returns 0. May set jreIncluded (a downloaded
// "jre.tar.gz"), load a runtime the user located, or end the process.
int OfferJreDownload(void* window);

}  // namespace qln
