// What error reporting is handed by the layers above it, which it must not include:
// whether errors go to message boxes (the entry point), the configuration texts (the
// configuration, once it exists) and the clean-up a fatal exit must do (the launch
// sequence, for its temporary directory). Read by the reporters of both builds.
#pragma once

#include <string>

namespace qln {

// Whether errors are shown as message boxes (true, the default) or written to standard
// error. The entry point sets it whenever its errorDialogs mode flag changes.
void SetErrorDialogs(bool errorDialogs);

// Where configuration texts come from: the narrow text and the localized wide message of
// a ConfigId, and the captions of narrow and wide error boxes. Until a source is set every
// text is empty, so boxes show the caption "Error".
struct ErrorTextSource {
    std::string (*configText)(int id);
    std::u16string (*localizedMessage)(int id);
    std::string (*caption)();
    std::u16string (*captionW)();
};
void SetErrorTextSource(const ErrorTextSource& source);

// Work FatalExit does before the process ends, with the context given here. One at a
// time; a null function removes it. Set by the owner of what must go.
using FatalExitCleanup = void (*)(void* context);
void SetFatalExitCleanup(FatalExitCleanup cleanup, void* context);

// Registers a clean-up for its own lifetime.
class ScopedFatalExitCleanup {
  public:
    ScopedFatalExitCleanup(FatalExitCleanup cleanup, void* context) {
        SetFatalExitCleanup(cleanup, context);
    }
    ~ScopedFatalExitCleanup() { SetFatalExitCleanup(nullptr, nullptr); }
    ScopedFatalExitCleanup(const ScopedFatalExitCleanup&) = delete;
    ScopedFatalExitCleanup& operator=(const ScopedFatalExitCleanup&) = delete;
};

// ---- Read by the reporters ----

bool ErrorDialogsEnabled();
// The registered source's text of `id`; empty without a source or text.
std::string ConfigText(int id);
std::u16string LocalizedMessage(int id);
// Captions of error boxes; empty without a source or text.
std::string ErrorCaption();
std::u16string ErrorCaptionW();
// Runs the registered fatal-exit clean-up, if any.
void RunFatalExitCleanup();

}  // namespace qln
