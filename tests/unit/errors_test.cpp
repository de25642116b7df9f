/*
 * Checks three diagnostic helpers. The first replaces the first {0} in a message. The second
 * decides from a switch and two environment values whether the log is kept at exit. The third
 * joins an error text and its log path within a buffer limit. The narrow and 16-bit forms of the
 * error text are held to the same results.
 */
#include <gtest/gtest.h>

#include <string>

#include "diag/error_text.h"
#include "diag/log_keep.h"
#include "diag/placeholder.h"

namespace qln {
namespace {

TEST(ReplaceFirstPlaceholder, ReplacesOnlyTheFirstOccurrence) {
    struct Case {
        const char* text;
        const char* argument;
        const char* expected;
    };
    // Only the first {0} is replaced, and the inserted argument is not scanned again. A null
    // argument leaves the text unchanged, while an empty argument removes the placeholder.
    const Case cases[] = {
        {"An internal error occurred (error code: {0})", "34",
         "An internal error occurred (error code: 34)"},
        {"{0} and {0}", "a", "a and {0}"},
        {"{0}", "", ""},
        {"no placeholder", "x", "no placeholder"},
        {"Missing {0}", nullptr, "Missing {0}"},  // no argument: text stays as it is
        {"{1} {0", "x", "{1} {0"},
        {"", "x", ""},
        {"path: {0}.", "C:\\a {0} b", "path: C:\\a {0} b."},  // argument is not re-scanned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceFirstPlaceholder(c.text, c.argument), c.expected) << c.text;
    }
}

TEST(LogKeptAtExit, OnlyTheSwitchOrAnExactYesKeepsTheLog) {
    struct Case {
        bool requested;
        const char* tarrow;
        const char* quillon;
        bool kept;
    };
    // Without the switch, one of the two values must be exactly yes: no capitals and no blanks. So
    // "no" in the first value and "yes" in the second still keeps the log.
    const Case cases[] = {
        {false, nullptr, nullptr, false}, {true, nullptr, nullptr, true},
        {false, "yes", nullptr, true},    {false, nullptr, "yes", true},
        {false, "Yes", nullptr, false},   {false, "yes ", nullptr, false},
        {false, " yes", "YES", false},    {false, "", "", false},
        {false, "no", "yes", true},       {false, "y", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogKeptAtExit(c.requested, c.tarrow, c.quillon), c.kept)
            << c.requested << " " << (c.tarrow ? c.tarrow : "(unset)") << " "
            << (c.quillon ? c.quillon : "(unset)");
    }
}

TEST(ComposeErrorText, AppendsTheLogPathOnlyWhenThereIsOne) {
    // The path follows a blank line after "Log: ". A null path appends nothing at all, not even
    // the separator.
    EXPECT_EQ(ComposeErrorText("Internal Error: magic", "C:\\Temp\\qln_nlog_1"),
              "Internal Error: magic\n\nLog: C:\\Temp\\qln_nlog_1");
    EXPECT_EQ(ComposeErrorText("Internal Error: magic", nullptr), "Internal Error: magic");
    std::u16string path = u"C:\\T\\qln_nlog_1";
    EXPECT_EQ(ComposeErrorTextW(u"Fehler \u00e4", &path),
              u"Fehler \u00e4\n\nLog: C:\\T\\qln_nlog_1");
    EXPECT_EQ(ComposeErrorTextW(u"Fehler", nullptr), u"Fehler");
}

TEST(ComposeErrorText, CutsOverlongTextsToTheBufferLimit) {
    // At 10000 characters the text alone passes the limit. The result is its first
    // kErrorTextCapacity - 1 characters, and the log part is dropped whole.
    std::string longText(10000, 'x');
    std::string shown = ComposeErrorText(longText.c_str(), "C:\\log");
    EXPECT_EQ(shown.size(), kErrorTextCapacity - 1);
    EXPECT_EQ(shown, std::string(kErrorTextCapacity - 1, 'x'));

    std::u16string longWide(9000, u'y');
    std::u16string path = u"C:\\log";
    // The 16-bit form is cut to the same capacity even though its text, at 9000 units, is shorter
    // than the narrow one.
    EXPECT_EQ(ComposeErrorTextW(longWide.c_str(), &path).size(), kErrorTextCapacity - 1);

    // A text that fits with room to spare keeps its log part whole.
    std::string fits(8000, 'z');
    EXPECT_EQ(ComposeErrorText(fits.c_str(), "C:\\log"), fits + "\n\nLog: C:\\log");
}

}  // namespace
}  // namespace qln
