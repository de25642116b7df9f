/*
 * Tests the helpers that locate a JVM. ParseSearchSequence splits a ';' list into entries of a
 * type letter and a value. Other helpers decide which entries join the fallback pass, order
 * version strings byte-wise and settle ties between registry runtimes. The rest strip line ends,
 * split lists, replace characters and format into a bounded buffer. Describe renders the parsed
 * entries as one string so that each case compares in a single check.
 */
#include "jvm/search_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qln {
namespace {

// Writes each entry as its type letter followed by its value in brackets, for example
// "E[JAVA_HOME]".
std::string Describe(const std::vector<SearchEntry>& entries) {
    std::string text;
    for (const SearchEntry& entry : entries)
        text += std::string(1, entry.type) + "[" + entry.value + "]";
    return text;
}

// The first character of an entry is its type and the rest is its value, so "Y" gives an empty
// value. Empty entries between separators are dropped.
TEST(SearchSequence, ParsesEntriesAndSkipsEmptyOnes) {
    struct Case {
        const char* sequence;
        const char* entries;
    } cases[] = {
        {"Y;EJAVA_HOME;EJDK_HOME;", "Y[]E[JAVA_HOME]E[JDK_HOME]"},
        {"", ""},
        {";;;", ""},
        {";;Bjre;;S;", "B[jre]S[]"},
        {"A..\\jre", "A[..\\jre]"},
        {"Ac:\\a;b", "A[c:\\a]b[]"},  // unknown letters are kept; the search skips them
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(ParseSearchSequence(c.sequence)), c.entries) << c.sequence;
    }
}

// A location is absolute only if it starts with drive-colon-backslash or with two backslashes.
// Every B entry joins the fallback pass. A and R entries join only when relative, and E, S and Y
// entries never do.
TEST(SearchSequence, FallbackPassTakesEveryBEntryButOnlyRelativeAAndR) {
    struct Case {
        char type;
        const char* value;
        bool absolute;
        bool fallback;
    } cases[] = {
        {'A', "jre", false, true},
        {'A', "c:\\java\\jre", true, false},
        {'R', "\\\\server\\share\\jre", true, false},
        {'R', "\\jre", false, true},  // one backslash: relative by this rule
        {'B', "c:\\java\\jre", true, true},
        {'B', "..\\jre", false, true},
        {'A', "c", false, true},  // a single character is never absolute
        {'A', ":", false, true},
        {'A', "", false, true},
        {'E', "JAVA_HOME", false, false},
        {'S', "", false, false},
        {'Y', "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAbsoluteLocation(c.value), c.absolute) << c.value;
        EXPECT_EQ(TakesPartInFallbackPass(SearchEntry{c.type, c.value}), c.fallback)
            << c.type << c.value;
    }
}

// Sorted in descending strcmp order. "1.9" comes first because '9' > '6'. "1.6.0_4" beats
// "1.6.0_31" because '4' > '3', and "1.6.0" follows its longer extensions. "1.10" is last because
// '1' < '5'.
TEST(SearchSequence, VersionsAreOrderedByBytesNotNumbers) {
    std::vector<std::string> tried =
        GreatestVersionFirst({"1.6.0_31", "1.5.0_22", "1.6.0_4", "1.10", "1.9", "1.6.0"});
    std::vector<std::string> expected = {"1.9", "1.6.0_4", "1.6.0_31", "1.6.0", "1.5.0_22", "1.10"};
    EXPECT_EQ(tried, expected);
}

TEST(SearchSequence, ByteWiseComparisonTreatsBytesAsUnsigned) {
    // Byte 0xE9 sorts above 'z' (0x7A) only when bytes are compared as unsigned.
    EXPECT_GT(CompareByteWise("1.6\xe9", "1.6z"), 0);
    EXPECT_LT(CompareByteWise("1.6", "1.6.0"), 0);
    EXPECT_EQ(CompareByteWise("", ""), 0);
}

// The JDK's version wins only when it is strictly greater, while the located runtime wins whenever
// the first version is not greater. Ties, including two empty strings, therefore go to the located
// runtime.
TEST(SearchSequence, TieRulesBetweenRegistryRuntimes) {
    struct Case {
        const char* first;
        const char* second;
        bool jdkWins;      // first = JDK CurrentVersion, second = JRE CurrentVersion
        bool locatedWins;  // first = JavaSoft version, second = located version
    } cases[] = {
        {"1.6", "1.6", false, true},          {"", "", false, true},
        {"1.7", "1.6", true, false},          {"1.6", "1.7", false, true},
        {"1.6.0_4", "1.6.0_31", true, false}, {"1.6", "", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JdkCurrentVersionWins(c.first, c.second), c.jdkWins)
            << c.first << " " << c.second;
        EXPECT_EQ(LocatedJvmWins(c.first, c.second), c.locatedWins) << c.first << " " << c.second;
        // Same rule between the hives: the machine's runtime wins unless the user's is newer.
        EXPECT_EQ(MachineLocatedJvmWins(c.first, c.second), c.locatedWins);
    }
}

// Any run of '\r' and '\n' at the end is removed, but one inside the text stays.
TEST(SearchSequence, StripsEveryTrailingLineEnd) {
    struct Case {
        const char* line;
        const char* stripped;
    } cases[] = {
        {"c:\\jre\r\n", "c:\\jre"},
        {"c:\\jre\n\r\n\r", "c:\\jre"},
        {"\r\n", ""},
        {"a\rb\n", "a\rb"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        // Strips in place; std::string::data() is writable in C++17.
        StripLineEnd(line.data());
        EXPECT_STREQ(line.c_str(), c.stripped);
    }
}

TEST(SearchSequence, SplitListAndReplaceChar) {
    // Empty pieces, including those at either end, are dropped.
    EXPECT_EQ(SplitList(";c:\\a;;c:\\b;"), (std::vector<std::string>{"c:\\a", "c:\\b"}));
    char text[] = "c:/java/jre6";
    ReplaceChar(text, '/', '\\');
    EXPECT_STREQ(text, "c:\\java\\jre6");
}

// On truncation the call returns false and leaves an empty string, not a partial one. "1234\567"
// needs 9 bytes, and the buffer has only 8.
TEST(SearchSequence, BoundedFormattingNeverOverrunsAndReportsTruncation) {
    char buffer[8] = "xxxxxxx";
    EXPECT_TRUE(FormatBounded(buffer, sizeof buffer, "%s", "1234567"));
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_FALSE(FormatBounded(buffer, sizeof buffer, "%s\\%s", "1234", "567"));
    EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace qln
