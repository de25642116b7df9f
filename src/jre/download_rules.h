// Decisions of the runtime download that need no network: whether a reply can be saved,
// how much to read next, when and what the progress line shows.
#pragma once

#include <cstdint>
#include <string>

namespace qln {

constexpr char kDownloadUserAgent[] = "quillon download agent";
constexpr char kDownloadFileName[] = "jre.tar.gz";
constexpr std::uint32_t kDownloadBlockSize = 16384;     // bytes per InternetReadFile
constexpr std::uint32_t kProgressIntervalMillis = 500;  // at most one update per interval
constexpr int kLengthQueryTries = 20;                   // content-length queries
constexpr std::uint32_t kLengthQueryPauseMillis = 300;  // pause before reopening
constexpr std::uint32_t kHttpStatusOk = 200;

enum class ReplyVerdict {
    kCopy,        // a 200 reply with a known length: save its body
    kQueryAgain,  // the length is not known (yet): reopen and ask again
    kRefused,     // the server answered with another status: its body is no runtime
};

// statusKnown is false when the status could not be read (then only the length decides).
ReplyVerdict JudgeReply(bool statusKnown, std::uint32_t status, bool lengthKnown);

// Bytes to ask for next: the rest of the announced length, at most one block.
std::uint32_t NextReadSize(std::uint32_t received, std::uint32_t length);

// Whether the progress line is due at tick `now`. The first update is always due; later
// ones when more than the interval has passed since `lastUpdate` (tick counts wrap).
bool ProgressUpdateDue(bool updatedBefore, std::uint32_t now, std::uint32_t lastUpdate);

struct DownloadProgress {
    double receivedMegabytes = 0;
    double totalMegabytes = 0;
    double percent = 0;
    double kilobytesPerSecond = 0;  // bytes per millisecond; 0 before the first millisecond
    int barPosition = 0;            // 0..100, truncated
};

DownloadProgress MeasureProgress(std::uint32_t received, std::uint32_t length,
                                 std::uint32_t elapsedMillis);

// The progress line from a localized format with four floating-point directives (MB, MB,
// percent, rate), e.g. "%.2f MB of %.2f MB (%.1f%%) at %.1f kb/s". Only "%%" and
// floating-point directives ("%[flags][width][.precision]" and f, F, e, E, g or G) are
// formatted, the first four in order; any other "%" sequence is copied as written, so a
// damaged translation can never read arguments that are not there. The result has at
// most `capacity` - 1 units.
std::u16string FormatProgressLine(const std::u16string& format, const DownloadProgress& progress,
                                  std::size_t capacity = 8192);

}  // namespace qln
