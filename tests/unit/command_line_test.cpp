/*
 * Tests SplitCommandLine, which splits UTF-16 text into arguments at spaces, honours double quotes
 * and apostrophes, and appends to a list when one is passed. Also tests SplitCommandLineNarrow,
 * the byte-string form, which reads at most kNarrowSplitCapacity − 1 bytes. The parameterised
 * cases pin down each quoting rule as an input and its expected argument list.
 */
#include "util/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qln {
namespace {

struct SplitCase {
    const char16_t* text;
    std::vector<std::u16string> expected;
};

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

// Runs each case through the overload that returns a new list.
TEST_P(SplitCommandLineTest, YieldsExpectedArguments) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitCommandLine(c.text), c.expected);
}

// Only spaces separate arguments, so a tab stays inside one. An unterminated quote runs to the
// end, a closing quote ends its argument, and text before an opening quote joins the quoted text.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitCommandLineTest,
    testing::Values(
        // separators
        SplitCase{u"", {}}, SplitCase{u"   ", {}}, SplitCase{u"a  b", {u"a", u"b"}},
        SplitCase{u"  a b  ", {u"a", u"b"}}, SplitCase{u"a\tb", {u"a\tb"}},
        // quotes of both kinds, unterminated and empty
        SplitCase{u"\"a b\" z", {u"a b", u"z"}}, SplitCase{u"'x y'", {u"x y"}},
        SplitCase{u"\"abc", {u"abc"}}, SplitCase{u"\"\"", {u""}},
        SplitCase{u"\"\" '' x", {u"", u"", u"x"}}, SplitCase{u"'it\"s' x", {u"it\"s", u"x"}},
        SplitCase{u"\"it's\"", {u"it's"}},
        // text around quotes
        SplitCase{u"\"abc\"def", {u"abc", u"def"}}, SplitCase{u"-Dx=\"a b\"", {u"-Dx=a b"}},
        SplitCase{u"-Dx=\"a b\"tail more", {u"-Dx=a b", u"tail", u"more"}},
        SplitCase{u"a b\"c d\"", {u"a", u"bc d"}},
        // a quote after a space in an unquoted argument does not count for that argument
        SplitCase{u"ab c\"d", {u"ab", u"cd"}},
        // closing quote followed by two spaces: only one is skipped, the other yields nothing
        SplitCase{u"\"a\"  b", {u"a", u"b"}},
        // program path as the system reports it, then ordinary switches
        SplitCase{u"\"Z:\\dir with space\\setup.exe\" -q -Dk=v",
                  {u"Z:\\dir with space\\setup.exe", u"-q", u"-Dk=v"}},
        SplitCase{u"a\"b", {u"ab"}}, SplitCase{u"'", {u""}}, SplitCase{u"x '", {u"x", u""}}));

TEST(SplitCommandLine, AppendsToExistingList) {
    std::vector<std::u16string> list{u"first"};
    // The overload that takes a list keeps the existing entries and appends after them.
    SplitCommandLine(u"second third", list);
    EXPECT_EQ(list, (std::vector<std::u16string>{u"first", u"second", u"third"}));
}

TEST(SplitCommandLine, KeepsNonAsciiAndEmbeddedTextIntact) {
    std::u16string text = u"\u00e4\u00f6 '\u4e2d \u6587' \U0001F600";
    EXPECT_EQ(SplitCommandLine(text),
              (std::vector<std::u16string>{u"\u00e4\u00f6", u"\u4e2d \u6587", u"\U0001F600"}));
}

TEST(SplitCommandLineNarrow, SplitsAndKeepsBytes) {
    std::vector<std::string> list;
    SplitCommandLineNarrow("-Xmx256m \"-Dp=C:\\Program Files\\x\" '\xe4'", list);
    EXPECT_EQ(list, (std::vector<std::string>{"-Xmx256m", "-Dp=C:\\Program Files\\x", "\xe4"}));
}

TEST(SplitCommandLineNarrow, ConsidersAtMostTheBufferCapacity) {
    std::string text(kNarrowSplitCapacity + 100, 'a');
    text[10] = ' ';
    std::vector<std::string> list;
    SplitCommandLineNarrow(text.c_str(), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].size(), 10u);
    // With capacity N, N − 1 bytes are read. The first argument and the space take 11 of them,
    // leaving N − 1 − 11 for the second, and the last 101 bytes of the text are ignored.
    EXPECT_EQ(list[1].size(), kNarrowSplitCapacity - 1 - 11);
}

}  // namespace
}  // namespace qln
