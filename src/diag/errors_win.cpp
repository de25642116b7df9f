// Error reporting: message boxes, or standard error for quiet and console runs; and the one
// fatal-exit path, which removes the launcher's temporary directory.
#include "diag/errors_win.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "diag/error_hooks.h"
#include "diag/error_text.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "diag/placeholder.h"
#include "util/code_page_win.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

// errorParentWindow: written by the dialog's thread, read by any reporting thread.
HWND volatile errorParentWindow = nullptr;

constexpr std::size_t kBufferSize = 8192;

// The log path in its long form (the short form when that fails); false without a log.
bool DisplayedLogPath(char* path) {
    const char* logPath = GetLogFilePath();  // also keeps the log file at exit
    if (logPath == nullptr) return false;
    DWORD length = GetLongPathNameA(logPath, path, kBufferSize);
    if (length == 0 || length >= kBufferSize) {
        strncpy(path, logPath, kBufferSize - 1);
        path[kBufferSize - 1] = '\0';
    }
    return true;
}

// The Win32 handle behind the C runtime's stderr (it may have been reopened on a console).
HANDLE StandardErrorHandle() {
    intptr_t handle = _get_osfhandle(_fileno(stderr));
    if (handle == -1 || handle == 0) return GetStdHandle(STD_ERROR_HANDLE);
    return reinterpret_cast<HANDLE>(handle);
}

// Writes UTF-16 text when `handle` is a console; false for files, pipes and devices.
// WriteConsoleW itself is the test: a console reopened by the C runtime ("CONOUT$", "w")
// has no read access, so GetConsoleMode would fail on it.
bool TryWriteToConsole(HANDLE handle, const std::u16string& text) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    if (GetFileType(handle) != FILE_TYPE_CHAR) return false;
    DWORD written = 0;
    return WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.c_str()),
                         static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

// Narrow texts are in the ANSI code page. A console would read the bytes in its own (OEM)
// code page and garble every non-ASCII character, so it gets the text as UTF-16; files and
// pipes get the bytes unchanged.
void WriteNarrowToStandardError(const std::string& text) {
    fflush(stderr);
    if (TryWriteToConsole(StandardErrorHandle(), ToUtf16(text.c_str()))) return;
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

// A console shows UTF-16 directly. Redirected output (file or pipe) gets UTF-8, which keeps
// every character of the localized text whatever the ANSI or console code page is.
void WriteWideToStandardError(const std::u16string& text) {
    fflush(stderr);
    if (TryWriteToConsole(StandardErrorHandle(), text)) return;
    std::string utf8 = FromUtf16(text.c_str(), CP_UTF8);
    if (utf8.empty()) return;
    fputs(utf8.c_str(), stderr);
    fflush(stderr);
}

}  // namespace

void SetErrorParentWindow(HWND window) { errorParentWindow = window; }

void ShowError(const char* text) {
    char logPath[kBufferSize];
    bool hasLog = DisplayedLogPath(logPath);
    std::string shown = ComposeErrorText(text, hasLog ? logPath : nullptr);
    if (ErrorDialogsEnabled()) {
        std::string caption = ErrorCaption();
        if (caption.empty()) caption = "Error";
        MessageBoxA(errorParentWindow, shown.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
        return;
    }
    WriteNarrowToStandardError(shown + "\n");
}

void ShowErrorW(const wchar_t* text) {
    char logPath[kBufferSize];
    bool hasLog = DisplayedLogPath(logPath);
    std::u16string wideLogPath = hasLog ? ToUtf16(logPath) : std::u16string();
    std::u16string shown =
        ComposeErrorTextW(reinterpret_cast<const char16_t*>(text), hasLog ? &wideLogPath : nullptr);
    if (ErrorDialogsEnabled()) {
        std::u16string caption = ErrorCaptionW();
        if (caption.empty()) caption = u"Error";
        MessageBoxW(errorParentWindow, reinterpret_cast<const wchar_t*>(shown.c_str()),
                    reinterpret_cast<const wchar_t*>(caption.c_str()), MB_ICONERROR | MB_OK);
        return;
    }
    WriteWideToStandardError(shown + u"\n");
}

void ShowConfigError(int id, const char* argument) {
    ShowError(ReplaceFirstPlaceholder(ConfigText(id), argument).c_str());
}

void FatalExit(int code) {
    RunFatalExitCleanup();  // the launch sequence's temporary directory, when it has one
    // Ends at once: the C runtime's exit handlers (log deletion among them) do not run.
    // Only the console lines already printed are pushed out, since a redirected standard
    // output is fully buffered and ExitProcess would drop them.
    fflush(stdout);
    fflush(stderr);
    ExitProcess(static_cast<UINT>(code));
}

void FatalError(const char* text) {
    ShowError(text);
    FatalExit(kExitFatalError);
}

void FatalErrorW(int messageId) {
    std::u16string message = LocalizedMessage(messageId);
    ShowErrorW(reinterpret_cast<const wchar_t*>(message.c_str()));
    FatalExit(kExitFatalError);
}

void FatalConfigError(int id, const char* argument) {
    ShowConfigError(id, argument);
    FatalExit(kExitFatalError);
}

}  // namespace qln
