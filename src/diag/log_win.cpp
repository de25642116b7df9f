// LauncherLog: every call opens the log file, appends one line and closes it again, so the
// file is complete up to the last line even if the process is killed, and readable by the
// user while the launcher runs.
#include <share.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "diag/log.h"
#include "diag/log_format.h"
#include "diag/log_keep.h"
#include "util/code_page_win.h"

namespace qln {

namespace {

constexpr std::size_t kBufferSize = 8192;
constexpr char kLogPrefix[] = "qln_nlog_";
constexpr char kFallbackLogPath[] = "c:\\qln_nlog";

// Log state; written under the lock (the path only during initialisation).
char logPath[kBufferSize] = "";
bool logPathKnown = false;
bool initialised = false;
bool deletedAtExit = false;
volatile bool keep = false;
bool logFileRequested = false;  // set before the first line, read at it

CRITICAL_SECTION logLock;
volatile LONG logLockState = 0;  // 0 none, 1 being created, 2 ready

// Creates the critical section once, even if two threads race for the first line.
void EnsureLogLock() {
    if (logLockState == 2) return;
    if (InterlockedCompareExchange(&logLockState, 1, 0) == 0) {
        InitializeCriticalSection(&logLock);
        InterlockedExchange(&logLockState, 2);
        return;
    }
    while (logLockState != 2) Sleep(0);
}

class LogLockGuard {
  public:
    LogLockGuard() { EnterCriticalSection(&logLock); }
    ~LogLockGuard() { LeaveCriticalSection(&logLock); }
    LogLockGuard(const LogLockGuard&) = delete;
    LogLockGuard& operator=(const LogLockGuard&) = delete;
};

// A C-runtime stream that other processes may read and write while it is open.
class SharedStream {
  public:
    SharedStream() = default;
    ~SharedStream() { Close(); }
    SharedStream(const SharedStream&) = delete;
    SharedStream& operator=(const SharedStream&) = delete;

    bool Open(const char* path, const char* mode) {
        Close();
        file_ = _fsopen(path, mode, _SH_DENYNO);
        return file_ != nullptr;
    }
    void Close() {
        if (file_ != nullptr) fclose(file_);
        file_ = nullptr;
    }
    FILE* Get() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }

  private:
    FILE* file_ = nullptr;
};

// Value of an environment variable in the process environment; null when unset.
const char* ReadEnvironment(const char* name, char* buffer) {
    buffer[0] = '\0';  // an empty value returns 0 and need not touch the buffer
    DWORD length = GetEnvironmentVariableA(name, buffer, kBufferSize);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
    if (length >= kBufferSize) return "";  // too long to be "yes"
    return buffer;
}

void DeleteLogAtExit() {
    if (keep) return;
    EnsureLogLock();
    LogLockGuard guard;
    if (logPathKnown) DeleteFileA(logPath);
    deletedAtExit = true;  // lines written by later exit handlers must not recreate the file
}

bool IsDirectory(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// As the C runtime's temporary-name rule has it: the TMP directory of the process
// environment when it exists, otherwise "c:\". (The rule is implemented here because some
// runtimes keep only three characters of the prefix or give up when TMP is missing.)
void ChooseLogDirectory(char* directory) {
    DWORD length = GetEnvironmentVariableA("TMP", directory, kBufferSize);
    if (length == 0 || length >= kBufferSize || !IsDirectory(directory)) {
        strcpy(directory, "c:\\");
    }
}

// Reserves a new file "<dir>\qln_nlog_<unique>" and returns its name; false if none.
bool MakeUniqueLogName(char* path) {
    char directory[kBufferSize];
    ChooseLogDirectory(directory);
    std::size_t length = strlen(directory);
    const char* separator = (length > 0 && directory[length - 1] == '\\') ? "" : "\\";
    unsigned long seed = GetCurrentProcessId();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        int written = snprintf(path, kBufferSize, "%s%s%s%lx%x", directory, separator, kLogPrefix,
                               seed, attempt);
        if (written < 0 || static_cast<std::size_t>(written) >= kBufferSize) return false;
        HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

void WriteHeader(FILE* stream) {
    char moduleName[kBufferSize];
    DWORD length = GetModuleFileNameA(nullptr, moduleName, kBufferSize);
    moduleName[length < kBufferSize ? length : kBufferSize - 1] = '\0';
    time_t now = time(nullptr);
    const char* startTime = ctime(&now);
    // ctime ends in its own "\n", so an empty line follows the header.
    fprintf(stream, "Started executable %s at %s\n", moduleName, startTime ? startTime : "\n");
    fflush(stream);
}

// First line of the process: keep decision, exit handler, file creation, header.
void InitialiseLog(SharedStream& stream) {
    initialised = true;
    char tarrow[kBufferSize];
    char quillon[kBufferSize];
    bool keepAtExit = LogKeptAtExit(logFileRequested, ReadEnvironment("TARROW_LOG", tarrow),
                                    ReadEnvironment("QUILLON_LOG", quillon));
    if (!keepAtExit) atexit(DeleteLogAtExit);

    bool reserved = MakeUniqueLogName(logPath);
    if (!reserved || !stream.Open(logPath, "w")) {
        if (reserved) DeleteFileA(logPath);  // leave no empty reservation behind
        strcpy(logPath, kFallbackLogPath);
        stream.Open(logPath, "w");
    }
    logPathKnown = true;
    if (stream.IsOpen()) WriteHeader(stream.Get());
}

// Wide arguments ("%S") in the ANSI code page, like the rest of the log.
std::string AnsiFromWide(const char16_t* text) { return FromUtf16(text, CP_ACP); }

void WriteLine(const char* prefix, const char* format, va_list args) {
    // One line holds at most 8191 characters; a longer text is cut at the end.
    std::string line = FormatWindowsPrintf(format, args, AnsiFromWide);
    if (line.size() > kBufferSize - 1) line.resize(kBufferSize - 1);

    EnsureLogLock();
    LogLockGuard guard;
    if (deletedAtExit) return;
    SharedStream stream;
    if (logPathKnown) stream.Open(logPath, "a");
    if (!initialised) InitialiseLog(stream);
    if (!stream.IsOpen()) return;  // this line is lost; the next call tries again
    fputs(prefix, stream.Get());
    fputs(line.c_str(), stream.Get());
    fputs("\n", stream.Get());
}

}  // namespace

void LogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine("", format, args);
    va_end(args);
}

void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine("ERROR: ", format, args);
    va_end(args);
}

void SetLogFileRequested(bool requested) { logFileRequested = requested; }

const char* GetLogFilePath() {
    keep = true;
    return logPathKnown ? logPath : nullptr;
}

}  // namespace qln
