// The offer of a runtime when none was found: download at once (configuration id 157) or
// ask the user (question dialog: Download, Locate, Cancel).
#include "jre/download_win.h"

#include <vector>

#include "config/launcher_config.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "jre/dialogs.h"
#include "res/resource.h"

namespace qln {

namespace {

// The transfer itself is not built yet: a download must never look successful.
void DownloadJre(void* dialog, const char* url) {
    LogError("JRE download not available");
    FatalError(
        "No Java runtime was found, and this launcher cannot download one yet (the download "
        "is not built).");
}

}  // namespace

int OfferJreDownload(HWND dialog, const LaunchOptions& options, RunState& run) {
    std::vector<char> url(kConfigBufferSize);
    GetConfigString(kCfgDownloadUrl, url.data(), url.size());
    bool downloadUrlConfigured = url[0] != 0;
    LogMessage("Download location: %s", url.data());
    bool download = GetConfigInt(kCfgUnattendedDownload) != 0 ||
                    ShowQuestionDialog(dialog, downloadUrlConfigured, run) == IDC_DOWNLOAD_BUTTON;
    if (download) {
        LogMessage("Downloading JRE");
        DownloadJre(dialog, url.data());
        LogMessage("Done");
        run.jreIncluded = true;
    }
    if (dialog != nullptr && GetConfigInt(kCfgDialogOnDemand) != 0) EndProgressDialog(dialog, 0);
    return 0;
}

}  // namespace qln
