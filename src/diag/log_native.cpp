// Host log: lines go to an in-memory sink instead of a file (see log_capture.h).
#include <cstdarg>
#include <mutex>

#include "diag/log.h"
#include "diag/log_capture.h"
#include "diag/log_format.h"

namespace qln {

namespace {

constexpr std::size_t kLineCapacity = 8192;  // including the terminator, as on Windows

struct LogSink {
    std::mutex lock;
    std::vector<std::string> lines;
    bool written = false;
};

LogSink& TheSink() {
    static LogSink sink;
    return sink;
}

void AppendLine(const char* prefix, const char* format, va_list args) {
    std::string text = FormatWindowsPrintf(format, args);
    if (text.size() > kLineCapacity - 1) text.resize(kLineCapacity - 1);
    LogSink& sink = TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.written = true;
    sink.lines.push_back(prefix + text);
}

}  // namespace

void LogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendLine("", format, args);
    va_end(args);
}

void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendLine("ERROR: ", format, args);
    va_end(args);
}

// The host log is in memory and never deleted, so there is nothing to keep.
void SetLogFileRequested(bool logFileRequested) {}

const char* GetLogFilePath() {
    LogSink& sink = TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    return sink.written ? "c:\\qln_nlog_host" : nullptr;
}

std::vector<std::string> CapturedLogLines() {
    LogSink& sink = TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    return sink.lines;
}

bool CapturedLogContains(const std::string& fragment) {
    for (const std::string& line : CapturedLogLines()) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

void ClearCapturedLog() {
    LogSink& sink = TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.lines.clear();
}

}  // namespace qln
