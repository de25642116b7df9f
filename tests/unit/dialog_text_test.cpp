/*
 * Checks two text builders under their buffer limits. One is the question shown when no runtime is
 * found: the bitness goes into the template's first string directive and any version bounds are
 * appended in parentheses. The other is the per-path semaphore name: a flag picks its prefix, and
 * backslashes and blanks in the path become underscores. Both results are held to one less than
 * their buffer capacity.
 */
#include <gtest/gtest.h>

#include <string>

#include "coord/instance_name.h"
#include "jre/question_text.h"

namespace qln {
namespace {

// Template with a single %S directive; kBase is the same sentence after 32 has been put in, so
// every expected text here assumes the bitness 32.
const std::u16string kWithDownload =
    u"The wizard could not find a runtime. You can locate or download a suitable %S-bit JRE.";
const std::u16string kMin = u"minimum version:";
const std::u16string kMax = u"maximum version:";
const std::u16string kBase =
    u"The wizard could not find a runtime. You can locate or download a suitable 32-bit JRE.";

TEST(QuestionText, BoundsAppendedExactly) {
    struct Case {
        const char* min;
        const char* max;
        std::u16string tail;
    };
    // An empty bound is left out of the tail. With both bounds the minimum comes first and a comma
    // and blank join them, so 1.5 and 1.8.0_202 give " (minimum version: 1.5, maximum version:
    // 1.8.0_202)".
    const Case cases[] = {
        {"", "", u""},
        {"1.5", "", u" (minimum version: 1.5)"},
        {"", "1.8", u" (maximum version: 1.8)"},
        {"1.5", "1.8.0_202", u" (minimum version: 1.5, maximum version: 1.8.0_202)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeQuestionText(kWithDownload, c.min, c.max, kMin, kMax), kBase + c.tail)
            << c.min << "/" << c.max;
    }
}

TEST(QuestionText, TemplateDirectivesNeverReachPrintf) {
    // Only the first string directive takes the bitness; "%%" is a percent sign; anything
    // else a translation may carry stays visible instead of reading missing arguments.
    EXPECT_EQ(FormatStringDirective(u"%S-bit, 100%% sure, %d %S %n", u"32"),
              u"32-bit, 100% sure, %d %S %n");
    // Lower-case %s also counts as the string directive.
    EXPECT_EQ(FormatStringDirective(u"lower %s-bit", u"32"), u"lower 32-bit");
    EXPECT_EQ(FormatStringDirective(u"no directive", u"32"), u"no directive");
    // A lone percent sign at the very end is kept as written.
    EXPECT_EQ(FormatStringDirective(u"ends in %", u"32"), u"ends in %");
}

TEST(QuestionText, CutToTheDialogBuffer) {
    // The template alone is 100 units longer than the buffer, so the cut also drops the whole
    // bounds tail.
    std::u16string longTemplate(kDialogTextCapacity + 100, u'x');
    std::u16string text = ComposeQuestionText(longTemplate, "1.5", "1.8", kMin, kMax);
    EXPECT_EQ(text.size(), kDialogTextCapacity - 1);
}

TEST(InstanceName, PrefixAndSeparatorsReplaced) {
    EXPECT_EQ(ComposeInstanceSemaphoreName("c:\\users\\a b\\setup.exe", false),
              "Local\\c:_users_a_b_setup.exe");
    EXPECT_EQ(ComposeInstanceSemaphoreName("c:\\users\\a b\\setup.exe", true),
              "Global\\c:_users_a_b_setup.exe");
    // Only backslashes and blanks change: tabs, slashes and non-ASCII bytes stay.
    EXPECT_EQ(ComposeInstanceSemaphoreName("z:\\x\ty/\xe4.exe", false), "Local\\z:_x\ty/\xe4.exe");
}

TEST(InstanceName, LongPathCutToCapacity) {
    std::string path(kInstanceNameCapacity, 'a');
    std::string name = ComposeInstanceSemaphoreName(path.c_str(), true);
    EXPECT_EQ(name.size(), kInstanceNameCapacity - 1);
    EXPECT_EQ(name.substr(0, 8), "Global\\a");
    // An explicit capacity of 5 leaves room for four characters, so the cut falls inside the
    // prefix itself.
    EXPECT_EQ(ComposeInstanceSemaphoreName("c:\\a", false, 5), "Loca");
}

}  // namespace
}  // namespace qln
