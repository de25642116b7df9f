/*
 * Makes the download's decisions without any network or window calls. It judges a reply by its
 * status and length, sizes the next read, decides when the progress line is due, measures
 * progress, and formats the progress line from a localized format. The WinINet code calls
 * JudgeReply once per query round, NextReadSize and ProgressUpdateDue once per read, and
 * MeasureProgress then FormatProgressLine whenever an update is due. Formatting accepts only
 * floating-point directives, so each one receives a double from a fixed array of four.
 */
#include "jre/download_rules.h"

#include <cstdio>
#include <cstring>

namespace qln {

// The status decides first, and a status that cannot be read never refuses. For example, 404 with
// a length gives kRefused, an unknown status with a length gives kCopy, and 200 without a length
// gives kQueryAgain.
ReplyVerdict JudgeReply(bool statusKnown, std::uint32_t status, bool lengthKnown) {
    if (statusKnown && status != kHttpStatusOk) return ReplyVerdict::kRefused;
    return lengthKnown ? ReplyVerdict::kCopy : ReplyVerdict::kQueryAgain;
}

// For example, a length of 40000 with 32768 received leaves 7232, which is below the block size
// and so is asked for whole. Once received reaches the length, the result is 0.
std::uint32_t NextReadSize(std::uint32_t received, std::uint32_t length) {
    if (received >= length) return 0;
    std::uint32_t rest = length - received;
    return rest < kDownloadBlockSize ? rest : kDownloadBlockSize;
}

// Unsigned subtraction keeps this correct across a tick wrap: now = 100 after a wrap and
// lastUpdate = 4294967000 give 396 ms, which is not yet due. Exactly 500 ms is not due either.
bool ProgressUpdateDue(bool updatedBefore, std::uint32_t now, std::uint32_t lastUpdate) {
    return !updatedBefore || now - lastUpdate > kProgressIntervalMillis;
}

// The bar is computed in 64 bits because received * 100 overflows 32 bits past about 42.9 MB, and
// it is clamped to 100 when more than the announced length arrives. The rate is bytes per
// millisecond. For example, 2097152 of 4194304 bytes after 1000 ms gives 2 MB of 4 MB, 50 %, a bar
// of 50 and a rate of about 2097.
DownloadProgress MeasureProgress(std::uint32_t received, std::uint32_t length,
                                 std::uint32_t elapsedMillis) {
    constexpr double kMegabyte = 1048576.0;
    DownloadProgress progress;
    progress.receivedMegabytes = received / kMegabyte;
    progress.totalMegabytes = length / kMegabyte;
    if (length == 0) {
        progress.percent = 100.0;  // nothing announced, nothing missing
        progress.barPosition = 100;
    } else {
        progress.percent = received * 100.0 / length;
        std::uint64_t bar = static_cast<std::uint64_t>(received) * 100 / length;
        progress.barPosition = static_cast<int>(bar < 100 ? bar : 100);
    }
    // Before the first full millisecond there is no rate to speak of.
    progress.kilobytesPerSecond =
        elapsedMillis == 0 ? 0.0 : static_cast<double>(received) / elapsedMillis;
    return progress;
}

namespace {

// A width or precision of three digits or more makes the whole directive unrecognised, so it is
// copied as written.
constexpr std::size_t kMaxFieldDigits = 2;  // width and precision up to 99

bool IsAsciiIn(char16_t c, const char* set) {
    // c != 0 is needed because strchr also finds the set's terminator, so a null unit would
    // otherwise match every set. c < 0x80 keeps the narrowing cast from mapping a non-ASCII unit
    // onto an ASCII character.
    return c != 0 && c < 0x80 && std::strchr(set, static_cast<char>(c)) != nullptr;
}

// Length of the digit run at `text` + `at`, or npos when it is longer than allowed.
std::size_t DigitRun(const std::u16string& text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
    return end - at <= kMaxFieldDigits ? end - at : std::u16string::npos;
}

// The floating-point directive starting at `at` (a '%') as narrow text, or "" when the
// text there is no such directive.
std::string FloatDirectiveAt(const std::u16string& format, std::size_t at) {
    // For example, "%-8.2f" gives flag "-", width 8, precision 2 and f, and is returned whole.
    // "%.f" is accepted with an empty precision. "%d" and "%*f" are rejected because no conversion
    // letter follows the digits.
    std::size_t end = at + 1;
    while (end < format.size() && IsAsciiIn(format[end], "-+ 0#")) ++end;
    std::size_t digits = DigitRun(format, end);
    if (digits == std::u16string::npos) return "";
    end += digits;
    if (end < format.size() && format[end] == u'.') {
        digits = DigitRun(format, end + 1);
        if (digits == std::u16string::npos) return "";
        end += 1 + digits;
    }
    if (end >= format.size()) return "";
    if (!IsAsciiIn(format[end], "fFeEgG")) return "";
    // Every unit from the '%' to the conversion letter has been checked to be ASCII, so converting
    // each unit to char keeps the text.
    return std::string(format.begin() + at, format.begin() + end + 1);  // ASCII only
}

void AppendAscii(std::u16string& out, const char* text) {
    for (; *text != 0; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
}

}  // namespace

std::u16string FormatProgressLine(const std::u16string& format, const DownloadProgress& progress,
                                  std::size_t capacity) {
    const double values[] = {progress.receivedMegabytes, progress.totalMegabytes, progress.percent,
                             progress.kilobytesPerSecond};
    constexpr std::size_t kValueCount = sizeof values / sizeof values[0];
    std::size_t used = 0;
    std::u16string out;
    std::size_t at = 0;
    while (at < format.size() && format[at] != 0) {
        if (format[at] != u'%') {
            out += format[at++];
            continue;
        }
        // "%%" becomes one '%'. A lone '%' at the end is copied by the next branch.
        if (at + 1 < format.size() && format[at + 1] == u'%') {
            out += u'%';
            at += 2;
            continue;
        }
        std::string directive = FloatDirectiveAt(format, at);
        // Only the '%' is copied here, and scanning goes on after it, so "%d" or a fifth directive
        // appears literally in the line.
        if (directive.empty() || used == kValueCount) {
            out += format[at++];  // not ours to format: shown as written
            continue;
        }
        char piece[256];  // width and precision are at most 99; values stay far below 1e12
        std::snprintf(piece, sizeof piece, directive.c_str(), values[used++]);
        AppendAscii(out, piece);
        at += directive.size();
    }
    // Returning early avoids the underflow of capacity - 1. The default 8192 keeps at most 8191
    // units.
    if (capacity == 0) return std::u16string();
    if (out.size() > capacity - 1) out.resize(capacity - 1);
    return out;
}

}  // namespace qln
