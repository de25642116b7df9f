// The launcher's dialogs: the progress dialog (resource 103) with its worker thread, the
// question dialog (resource 104) shown when no runtime was found, the file dialog that
// picks a java.exe, and the helpers they share. Window handles are HWNDs kept as void*.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "jvm/run_state.h"

namespace qln {

// The work a progress dialog's worker thread runs with the dialog's window; its result is
// only logged. The caller decides what it is (the entry point: the launch sequence; the
// launch sequence: the download offer), so the dialogs need not include either.
using DialogWork = std::function<int(void* window)>;

// What a Cancel in the progress or the question dialog does besides logging "Canceled
// installer": the entry point clears the start-up markers with it (they live in a folder
// the dialogs do not reach). Set once, before any dialog exists.
void SetCancelAction(void (*action)());

// Asks (message 20015, caption 20013, warning icon, Yes/No, no owner) whether the runtime
// is to be downloaded or picked by hand because the previous run did not start up.
// Returns true on Yes.
bool AskAboutFailedPreviousRun();

// Registers "MyDialogClass" (the progress dialog's class); the result is not examined.
void RegisterDialogClass();

// Shows the progress dialog modally without owner; its initialisation starts a worker
// thread running work(dialog window). Returns the dialog's result: IDCANCEL (2) or IDOK
// (1) when the user cancelled, 0 when the work ended it (EndProgressDialog) or finished.
int ShowProgressDialog(const DialogWork& work);
// Ends the progress dialog with result; callable from any thread (the dialog's own
// thread carries it out).
void EndProgressDialog(void* dialog, int result);

// Shows the question dialog modally (owner: the progress dialog or none). Returns 1004
// (Download chosen) or 1005 (a runtime was located and loaded); Cancel clears the
// start-up markers and ends the process with code 1. Without downloadOffered the text
// asks only for a runtime to locate and the Download button is hidden. A located runtime
// is loaded into `run`.
int ShowQuestionDialog(void* owner, bool downloadOffered, RunState& run);

// Lets the user pick a java.exe (title message 20004) and loads its runtime with error
// boxes on (into `run`); remembers it under "locatedjvms" on success. Returns whether it
// was loaded.
bool LocateJavaExe(void* owner, RunState& run);

// Moves the window to the centre of its parent (the desktop when it has none).
void CenterWindow(void* window);
// Set UTF-16 texts through SetWindowTextW / SetDlgItemTextW, or their ANSI forms after a
// conversion to the ANSI code page where the wide functions do not exist.
void SetWindowTextWide(void* window, const char16_t* text);
void SetDlgItemTextWide(void* dialog, int controlId, const char16_t* text);
// The text of a progress-dialog control from the message table (20001, 20007, 20009...).
void SetDlgItemMessage(void* dialog, int controlId, int messageId);
// Shows or hides the download status line (control 1002) of the progress dialog.
void ShowStatusLine(void* dialog, bool visible);
// Moves the progress bar (control 1001) of the dialog; a null dialog is ignored. Posted,
// so the caller never waits for the dialog's thread.
void SetProgressPosition(void* dialog, int position);
// Hides the progress dialog without ending it (the Java side's window has appeared).
void HideProgressDialog(void* dialog);

// Moves the bar through the unpack band (200..300) while a packed runtime is unpacked:
// one step of 10 every extractMillis / 10 ms, started at above-normal priority. Stop()
// (or the destructor) ends the animation at once and waits for its thread.
class UnpackProgressAnimation {
  public:
    UnpackProgressAnimation(void* dialog, unsigned long extractMillis);
    ~UnpackProgressAnimation();
    UnpackProgressAnimation(const UnpackProgressAnimation&) = delete;
    UnpackProgressAnimation& operator=(const UnpackProgressAnimation&) = delete;
    void Stop();

    // Read by UnpackProgressThread.
    void* const dialog;
    const unsigned long extractMillis;
    std::atomic<bool> done{false};
    void* const doneEvent;  // signalled by Stop(), so a long step pause ends at once

  private:
    void* thread_ = nullptr;
};

// Thread procedure (CreateThread form); argument: the UnpackProgressAnimation. Returns 0.
unsigned long __stdcall UnpackProgressThread(void* animation);

}  // namespace qln
