// Placeholder until the dialog resources are built: the work runs without a window. A seam
// that is not built yet fails loudly; this one still runs the real work (which fails loudly
// itself where it is missing), it only shows no progress.
#include "config/launcher_config.h"
#include "diag/log.h"
#include "jre/dialogs.h"
#include "jre/download.h"
#include "startup/launch_sequence.h"

namespace qln {

void RegisterDialogClass() { LogMessage("dialog class not registered (no dialogs yet)"); }

void ShowProgressDialog() {
    // The modal progress dialog (resource 103) goes here; its worker thread gets the
    // dialog window. Until then the worker's task runs directly, without a window.
    // The sequence itself opens the dialog only for a download; without a real dialog the
    // sequence may already be running here, and must not be started a second time.
    static bool sequenceStarted = false;
    LogMessage("progress dialog not available, running without window");
    if (GetConfigInt(kCfgDialogOnDemand) != 0 || sequenceStarted) {
        OfferJreDownload(nullptr);
    } else {
        sequenceStarted = true;
        RunLaunchSequence(nullptr);
    }
}

}  // namespace qln
