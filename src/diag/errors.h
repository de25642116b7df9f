// Error reporting: message boxes or standard error, and the one fatal-exit path.
//
// Error reporting sits below the configuration and the launch state, so what it needs
// from them is handed in by their owners: whether errors go to message boxes (the entry
// point), the configuration texts (the configuration, once it exists) and the clean-up a
// fatal exit must do (the launch sequence, for its temporary directory).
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

void ShowError(const char* text);
void ShowErrorW(const wchar_t* text);
// Narrow configuration text `id` with its first "{0}" replaced by `argument` (may be null).
void ShowConfigError(int id, const char* argument);

// code: one of the exit codes of util/exit_codes.h. Runs the registered clean-up first.
[[noreturn]] void FatalExit(int code);
[[noreturn]] void FatalError(const char* text);
[[noreturn]] void FatalErrorW(int messageId);
[[noreturn]] void FatalConfigError(int id, const char* argument);

}  // namespace qln
