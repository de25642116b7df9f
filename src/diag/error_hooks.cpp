// What error reporting is handed by the layers above it (see errors.h). Written by one
// thread each before the work they guard starts; read by whichever thread reports.
#include "diag/error_hooks.h"

namespace qln {

namespace {

// Defaults keep reporting usable before any hook is set: dialogs on, no texts and no clean-up.
struct ErrorHooks {
    bool errorDialogs = true;
    ErrorTextSource texts = {nullptr, nullptr, nullptr, nullptr};
    FatalExitCleanup cleanup = nullptr;
    void* cleanupContext = nullptr;
};

// Function-local static, so the hooks exist on first use whatever the static initialisation order
// across files.
ErrorHooks& TheErrorHooks() {
    static ErrorHooks hooks;
    return hooks;
}

}  // namespace

void SetErrorDialogs(bool errorDialogs) { TheErrorHooks().errorDialogs = errorDialogs; }

void SetErrorTextSource(const ErrorTextSource& source) { TheErrorHooks().texts = source; }

// Function and context are replaced together; a null function makes RunFatalExitCleanup do nothing
// whatever the context.
void SetFatalExitCleanup(FatalExitCleanup cleanup, void* context) {
    TheErrorHooks().cleanup = cleanup;
    TheErrorHooks().cleanupContext = context;
}

bool ErrorDialogsEnabled() { return TheErrorHooks().errorDialogs; }

// Each text getter returns an empty string while its function pointer is unset, so callers never
// test the source themselves.
std::string ConfigText(int id) {
    const ErrorTextSource& texts = TheErrorHooks().texts;
    return texts.configText != nullptr ? texts.configText(id) : std::string();
}

std::u16string LocalizedMessage(int id) {
    const ErrorTextSource& texts = TheErrorHooks().texts;
    return texts.localizedMessage != nullptr ? texts.localizedMessage(id) : std::u16string();
}

std::string ErrorCaption() {
    const ErrorTextSource& texts = TheErrorHooks().texts;
    return texts.caption != nullptr ? texts.caption() : std::string();
}

std::u16string ErrorCaptionW() {
    const ErrorTextSource& texts = TheErrorHooks().texts;
    return texts.captionW != nullptr ? texts.captionW() : std::u16string();
}

void RunFatalExitCleanup() {
    ErrorHooks& hooks = TheErrorHooks();
    // The clean-up runs with the context stored beside it; ScopedFatalExitCleanup clears both when
    // its owner's scope ends.
    if (hooks.cleanup != nullptr) hooks.cleanup(hooks.cleanupContext);
}

}  // namespace qln
