/*
 * Tests FormatWindowsPrintf, which renders Windows-style printf format strings from a va_list. It
 * honours the Windows size modifiers, turns UTF-16 arguments of %S, %ls and %C into UTF-8, and
 * passes standard conversions through. The last test sends formatted lines through the host log
 * and reads them back from the capture.
 */
#include "diag/log_format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "diag/log.h"
#include "diag/log_capture.h"

namespace qln {
namespace {

// Turns the test's variadic arguments into the va_list that FormatWindowsPrintf takes, and ends
// the list after the call.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatWindowsPrintf(format, args);
    va_end(args);
    return text;
}

TEST(FormatWindowsPrintf, WindowsLengthModifiersTakeTheRightArgumentSize) {
    // A wrong argument size shifts every later argument, so each case has a trailing marker.
    EXPECT_EQ(Format("%I64d|%d", INT64_C(-9000000000), 7), "-9000000000|7");
    EXPECT_EQ(Format("%I64u|%s", UINT64_C(18446744073709551615), "end"),
              "18446744073709551615|end");
    EXPECT_EQ(Format("%I64x|%d", UINT64_C(0x123456789a), 7), "123456789a|7");
    EXPECT_EQ(Format("%I32d|%d", -5, 7), "-5|7");
    // %Iu reads a size_t-sized argument. Without that, the 7 after it would be read from the wrong
    // place.
    EXPECT_EQ(Format("%Iu|%d", static_cast<size_t>(42), 7), "42|7");
    EXPECT_EQ(Format("%lld|%ld|%hd", -1LL, 2L, 3), "-1|2|3");
}

TEST(FormatWindowsPrintf, WideStringsAreUtf16AndComeOutAsUtf8) {
    EXPECT_EQ(Format("[%S]", u"Gr\u00fc\u00dfe"),
              "[Gr\xC3\xBC\xC3\x9F"
              "e]");
    // U+1F600 is a surrogate pair in UTF-16. It must come out as one four-byte UTF-8 sequence, not
    // as two encoded halves.
    EXPECT_EQ(Format("%ls|%d", u"\U0001F600", 7), "\xF0\x9F\x98\x80|7");  // surrogate pair
    EXPECT_EQ(Format("%S", static_cast<const char16_t*>(nullptr)), "(null)");
    EXPECT_EQ(Format("%C%c", static_cast<int>(u'\u00e9'), 'x'), "\xC3\xA9x");
    // Widths count characters and pad with spaces. "-" moves the padding to the right.
    EXPECT_EQ(Format("[%5S][%-4S]", u"ab", u"c"), "[   ab][c   ]");
    // The w and l modifiers force a wide string and h forces a narrow one, whatever the case of
    // the conversion letter.
    EXPECT_EQ(Format("%ws|%hs|%hS|%d", u"w", "h", "hS", 7), "w|h|hS|7");  // explicit widths
}

TEST(FormatWindowsPrintf, StandardConversionsPassThrough) {
    EXPECT_EQ(Format("100%% %s=%d", "x", 5), "100% x=5");
    EXPECT_EQ(Format("[%*d][%-*d][%.*s]", 4, 7, 3, 8, 2, "abcdef"), "[   7][8  ][ab]");
    EXPECT_EQ(Format("%08.3f|%x|%c", 3.14159, 255u, 'q'), "0003.142|ff|q");
    EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Format("trailing %"), "trailing %");
    // An unknown conversion consumes no argument, so the following %d still receives 3.
    EXPECT_EQ(Format("%y|%d", 3), "%y|3");  // unknown conversion stays as written
    int count = 99;
    EXPECT_EQ(Format("ab%ncd", &count), "abcd");
    EXPECT_EQ(count, 99);  // "%n" never writes through a caller's pointer
}

TEST(HostLog, CapturesLinesWithErrorPrefixAndCutsLongLines) {
    ClearCapturedLog();
    // 5000000000 does not fit in 32 bits, so %I64d must read the whole 64-bit argument.
    LogMessage("Loaded %I64d bytes", INT64_C(5000000000));
    LogError("Could not open %S", u"x.jar");
    std::string longText(9000, 'a');
    LogMessage("%s", longText.c_str());
    std::vector<std::string> lines = CapturedLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Loaded 5000000000 bytes");
    EXPECT_EQ(lines[1], "ERROR: Could not open x.jar");
    // A 9000-character message is cut to a line of 8191 characters.
    EXPECT_EQ(lines[2].size(), 8191u);
    EXPECT_NE(GetLogFilePath(), nullptr);
}

}  // namespace
}  // namespace qln
