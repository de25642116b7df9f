#include "jre/download_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace qln {
namespace {

TEST(DownloadReply, OnlyAnOkReplyWithLengthIsSaved) {
    struct Case {
        bool statusKnown;
        std::uint32_t status;
        bool lengthKnown;
        ReplyVerdict verdict;
    } cases[] = {
        {true, 200, true, ReplyVerdict::kCopy},
        {true, 200, false, ReplyVerdict::kQueryAgain},
        {false, 0, true, ReplyVerdict::kCopy},  // no status to read: the length decides
        {false, 0, false, ReplyVerdict::kQueryAgain},
        {true, 404, true, ReplyVerdict::kRefused},
        {true, 500, false, ReplyVerdict::kRefused},
        {true, 206, true, ReplyVerdict::kRefused},  // a partial body is no archive
        {true, 302, true, ReplyVerdict::kRefused},  // redirects are followed before this
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JudgeReply(c.statusKnown, c.status, c.lengthKnown), c.verdict)
            << c.statusKnown << " " << c.status << " " << c.lengthKnown;
    }
}

TEST(DownloadReads, BlocksOfAtMost16384Bytes) {
    EXPECT_EQ(NextReadSize(0, 16384), 16384u);  // exactly one block: one read
    EXPECT_EQ(NextReadSize(16384, 16384), 0u);
    EXPECT_EQ(NextReadSize(0, 16385), 16384u);  // one byte more: a second read of 1
    EXPECT_EQ(NextReadSize(16384, 16385), 1u);
    EXPECT_EQ(NextReadSize(0, 0), 0u);
    EXPECT_EQ(NextReadSize(5, 3), 0u);  // never an underflow into a huge request
    EXPECT_EQ(NextReadSize(0, 0xFFFFFFFFu), 16384u);
    EXPECT_EQ(NextReadSize(0xFFFFFFFEu, 0xFFFFFFFFu), 1u);
}

TEST(DownloadProgressTiming, FirstUpdateAtOnceThenEvery500Milliseconds) {
    EXPECT_TRUE(ProgressUpdateDue(false, 10, 0));  // also right after boot
    EXPECT_FALSE(ProgressUpdateDue(true, 1500, 1000));
    EXPECT_FALSE(ProgressUpdateDue(true, 1500, 1000));
    EXPECT_TRUE(ProgressUpdateDue(true, 1501, 1000));
    // Across the wrap of the 32-bit tick count.
    EXPECT_FALSE(ProgressUpdateDue(true, 100, 0xFFFFFF00u));
    EXPECT_TRUE(ProgressUpdateDue(true, 300, 0xFFFFFF00u));
}

TEST(DownloadProgressValues, MegabytesPercentRateAndBar) {
    DownloadProgress p = MeasureProgress(3 * 1048576, 12 * 1048576, 1000);
    EXPECT_DOUBLE_EQ(p.receivedMegabytes, 3.0);
    EXPECT_DOUBLE_EQ(p.totalMegabytes, 12.0);
    EXPECT_DOUBLE_EQ(p.percent, 25.0);
    EXPECT_DOUBLE_EQ(p.kilobytesPerSecond, 3 * 1048576 / 1000.0);
    EXPECT_EQ(p.barPosition, 25);

    EXPECT_EQ(MeasureProgress(999, 1000, 5).barPosition, 99);  // truncated, not rounded
    // Large archives: no 32-bit overflow in the bar position.
    EXPECT_EQ(MeasureProgress(0xFFFFFFF0u, 0xFFFFFFFFu, 5).barPosition, 99);
    EXPECT_EQ(MeasureProgress(0xFFFFFFFFu, 0xFFFFFFFFu, 5).barPosition, 100);
}

TEST(DownloadProgressValues, HarmlessBeforeTheFirstMillisecondAndForEmptyReplies) {
    DownloadProgress early = MeasureProgress(16384, 100000, 0);
    EXPECT_DOUBLE_EQ(early.kilobytesPerSecond, 0.0);
    DownloadProgress empty = MeasureProgress(0, 0, 0);
    EXPECT_DOUBLE_EQ(empty.percent, 100.0);
    EXPECT_EQ(empty.barPosition, 100);
}

TEST(ProgressLine, DefaultFormat) {
    DownloadProgress p = MeasureProgress(1572864, 10485760, 1000);
    EXPECT_EQ(FormatProgressLine(u"%.2f MB of %.2f MB (%.1f%%) at %.1f kb/s", p),
              u"1.50 MB of 10.00 MB (15.0%) at 1572.9 kb/s");
}

TEST(ProgressLine, TranslationsAndDamagedFormatsAreSafe) {
    DownloadProgress p = MeasureProgress(1048576, 2097152, 0);
    struct Case {
        std::u16string format;
        std::u16string expected;
    } cases[] = {
        {u"%.2f MB von %.2f MB (%.1f %%), %.1f kb/s", u"1.00 MB von 2.00 MB (50.0 %), 0.0 kb/s"},
        {u"%5.1f|%-6.0f|%+e|%G", u"  1.0|2     |+5.000000e+01|0"},
        // Directives that would read other argument types are shown as written.
        {u"%s %d %S %n %.2f", u"%s %d %S %n 1.00"},
        // A fifth floating-point directive has no value.
        {u"%.0f %.0f %.0f %.0f %.0f", u"1 2 50 0 %.0f"},
        // Widths beyond two digits are not formatted (no giant fields).
        {u"%1000000f|%.999f|%99.2f", u"%1000000f|%.999f|" + std::u16string(95, u' ') + u"1.00"},
        {u"100%", u"100%"},
        {u"%", u"%"},
        {u"\u00e4%.1f\u00f6", u"\u00e41.0\u00f6"},
        {u"\u012d%\u012d.1f", u"\u012d%\u012d.1f"},  // no non-ASCII flag sneaks in
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatProgressLine(c.format, p), c.expected);
    }
}

TEST(ProgressLine, CutToCapacity) {
    DownloadProgress p = MeasureProgress(0, 1, 0);
    EXPECT_EQ(FormatProgressLine(u"abc%.1f", p, 4), u"abc");
    EXPECT_EQ(FormatProgressLine(std::u16string(10000, u'x'), p).size(), 8191u);
    EXPECT_EQ(FormatProgressLine(u"abc", p, 0), u"");
}

}  // namespace
}  // namespace qln
