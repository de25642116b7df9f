// The launcher's dialogs: window class and the modal progress dialog.
#pragma once

namespace qln {

// Registers "MyDialogClass" for the dialog templates; the result is not examined.
void RegisterDialogClass();
// Shows the progress dialog modally (no owner) and returns when it ends. Its worker runs
// OfferJreDownload when configuration id 155 is set, otherwise RunLaunchSequence.
void ShowProgressDialog();

}  // namespace qln
