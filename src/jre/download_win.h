// Download of a Java runtime archive, or the choice between download and locating one.
#pragma once

#include <windows.h>

#include "config/launch_options.h"
#include "jvm/run_state.h"

namespace qln {

// dialog: the progress dialog or null. Always returns 0. May set run.jreIncluded (a
// downloaded "jre.tar.gz"), load a runtime the user located, or end the process.
int OfferJreDownload(HWND dialog, const LaunchOptions& options, RunState& run);

// Downloads url to "jre.tar.gz" in the current directory, showing the progress in the
// dialog (or nowhere when null). Returns only on success; a failure ends the process with
// message 20002 (no WinINet) or 20003.
void DownloadJre(HWND dialog, const char* url);

// Loads wininet.dll from the system directory and resolves the six functions used here;
// false (logged) when anything is missing. Stays loaded once it succeeded.
bool LoadWinInet();

// Saves the body of url, which must come with status 200 and a Content-Length, in
// destPath; with a non-empty expectedSha256 (64 hex digits) its digest must match too.
// False (logged) on any failure; destPath is then never left behind.
bool DownloadFile(HWND dialog, const char* url, const char* destPath,
                  const char* expectedSha256 = nullptr);

}  // namespace qln
