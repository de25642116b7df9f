// Download of a Java runtime archive, or the choice between download and locating one.
#pragma once

#include <windows.h>

#include "config/launch_options.h"
#include "jvm/run_state.h"

namespace qln {

// dialog: the progress dialog or null. Always returns 0. May set run.jreIncluded (a
// downloaded "jre.tar.gz"), load a runtime the user located, or end the process.
int OfferJreDownload(HWND dialog, const LaunchOptions& options, RunState& run);

}  // namespace qln
