// Host error reporting: texts go to standard error and to the capture of log_capture.h;
// FatalExit ends the process without exit-time handlers, as on Windows.
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "diag/error_hooks.h"
#include "diag/error_text.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "diag/log_capture.h"
#include "diag/placeholder.h"
#include "util/exit_codes.h"
#include "util/utf8.h"

namespace qln {

namespace {

// Every reported text is kept here under a mutex, so CapturedErrors can return what was reported
// from any thread.
struct ErrorSink {
    std::mutex lock;
    std::vector<std::string> texts;
};

ErrorSink& TheErrorSink() {
    static ErrorSink sink;
    return sink;
}

// The text is stored before it is printed, and the lock is released before writing to stderr, so
// printing does not hold up other reporters.
void Report(const std::string& shown) {
    {
        ErrorSink& sink = TheErrorSink();
        std::lock_guard<std::mutex> guard(sink.lock);
        sink.texts.push_back(shown);
    }
    std::fputs(shown.c_str(), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

// The host's wchar_t text holds UTF-16 code units (see FatalErrorW).
std::string WideToUtf8(const wchar_t* text) {
    std::u16string units;
    // Each wchar_t is narrowed to one UTF-16 unit; a null text yields an empty string.
    for (; text != nullptr && *text != 0; ++text) units.push_back(static_cast<char16_t>(*text));
    return Utf16ToUtf8(units.c_str());
}

}  // namespace

std::vector<std::string> CapturedErrors() {
    ErrorSink& sink = TheErrorSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    return sink.texts;
}

void ClearCapturedErrors() {
    ErrorSink& sink = TheErrorSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.texts.clear();
}

void ShowError(const char* text) { Report(ComposeErrorText(text, GetLogFilePath())); }

void ShowErrorW(const wchar_t* text) {
    std::string narrow = WideToUtf8(text);
    Report(ComposeErrorText(narrow.c_str(), GetLogFilePath()));
}

void ShowConfigError(int id, const char* argument) {
    ShowError(ReplaceFirstPlaceholder(ConfigText(id), argument).c_str());
}

// Clean-up runs first, then stdio buffers are flushed by hand, because _exit skips exit-time
// handlers and stream flushing.
void FatalExit(int code) {
    RunFatalExitCleanup();
    std::fflush(nullptr);
    _exit(code);
}

void FatalError(const char* text) {
    ShowError(text);
    FatalExit(kExitFatalError);
}

void FatalErrorW(int messageId) {
    std::u16string wide = LocalizedMessage(messageId);
    // Copies each UTF-16 unit into a wchar_t, which WideToUtf8 narrows back, so the message
    // reaches Report as UTF-8.
    std::wstring converted(wide.begin(), wide.end());
    ShowErrorW(converted.c_str());
    FatalExit(kExitFatalError);
}

void FatalConfigError(int id, const char* argument) {
    ShowConfigError(id, argument);
    FatalExit(kExitFatalError);
}

}  // namespace qln
