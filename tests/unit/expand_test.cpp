/*
 * Checks in-place expansion of configuration text inside a fixed buffer. Fixed references to the
 * launcher directory, launcher temp directory, path-list separator, runtime home and system temp
 * directory are replaced in one pass. A later pass then replaces ${NAME} environment references.
 * Expand copies the input into a kExpandBufferSize array, runs ExpandVariablesWith with the given
 * values and environment entries, and returns the text. The remaining tests cover the parts:
 * splitting NAME=value entries, reading a zero-separated environment block, and ReplaceAll, which
 * skips an occurrence that would not fit and logs each replacement.
 */
#include "config/expand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diag/log_capture.h"

namespace qln {
namespace {

// The launcher directory ends in a backslash, so %QUILLON_EXEDIR%app.jar expands to
// C:\\Apps\\Setup\\app.jar with no separator added.
ExpansionValues SampleValues() {
    ExpansionValues values;
    values.launcherDirectory = "C:\\Apps\\Setup\\";
    values.launcherTempDirectory = "C:\\Temp\\qln1.tmp";
    values.jvmHome = "C:\\Java\\bin\\..";
    values.systemTempDirectory = "C:\\Temp\\";
    return values;
}

std::string Expand(const std::string& input, const EnvironmentEntries& environment = {},
                   const ExpansionValues& values = SampleValues()) {
    // snprintf cuts overlong input to kExpandBufferSize - 1 bytes and terminates it, so
    // ExpandVariablesWith always receives a terminated string.
    char text[kExpandBufferSize];
    std::snprintf(text, sizeof text, "%s", input.c_str());
    ExpandVariablesWith(text, sizeof text, values, environment);
    return text;
}

// Several spellings share one value: the TARROW and QUILLON names in both the %NAME% and ${NAME}
// forms, and the launcher:sys names. sys.pathlistSeparator becomes a semicolon.
TEST(ExpandVariables, FixedReferences) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"%QUILLON_EXEDIR%app.jar", "C:\\Apps\\Setup\\app.jar"},
        {"%TARROW_EXEDIR%|${TARROW_EXEDIR}|${QUILLON_EXEDIR}|${launcher:sys.launcherDirectory}",
         "C:\\Apps\\Setup\\|C:\\Apps\\Setup\\|C:\\Apps\\Setup\\|C:\\Apps\\Setup\\"},
        {"%TARROW_TEMPDIR%|%QUILLON_TEMPDIR%|${TARROW_TEMPDIR}|${QUILLON_TEMPDIR}|"
         "${launcher:sys.launcherTempDirectory}",
         "C:\\Temp\\qln1.tmp|C:\\Temp\\qln1.tmp|C:\\Temp\\qln1.tmp|C:\\Temp\\qln1.tmp|"
         "C:\\Temp\\qln1.tmp"},
        {"a${launcher:sys.pathlistSeparator}b${launcher:sys.pathlistSeparator}c", "a;b;c"},
        {"%TARROW_PATHLIST_SEPARATOR%%QUILLON_PATHLIST_SEPARATOR%${TARROW_PATHLIST_SEPARATOR}"
         "${QUILLON_PATHLIST_SEPARATOR}",
         ";;;;"},
        {"%TARROW_JVM_HOME%|%QUILLON_JVM_HOME%|${TARROW_JVM_HOME}|${QUILLON_JVM_HOME}|"
         "${launcher:sys.jvmHome}",
         "C:\\Java\\bin\\..|C:\\Java\\bin\\..|C:\\Java\\bin\\..|C:\\Java\\bin\\..|"
         "C:\\Java\\bin\\.."},
        {"${launcher:sys.tempDir}x.log", "C:\\Temp\\x.log"},
        // Only the exact forms are references; the Java side's own ones stay.
        {"${launcher:sys.TempDir} ${installer:sys.version} $ % %% ${",
         "${launcher:sys.TempDir} "
         "${installer:sys.version} "
         "$ % %% ${"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Expand(c.input), c.expected);
    }
}

TEST(ExpandVariables, JvmHomeIsEmptyBeforeARuntimeIsChosen) {
    ExpansionValues values = SampleValues();
    values.jvmHome = "";
    // An empty runtime home inserts empty text rather than leaving the reference standing.
    EXPECT_EQ(Expand("[${launcher:sys.jvmHome}]\\bin", {}, values), "[]\\bin");
}

TEST(ExpandVariables, EnvironmentNameAsWrittenAndInUpperCase) {
    const EnvironmentEntries environment = {"ProgramData=C:\\ProgramData"};
    // A name matches as written or fully upper-cased. Any other spelling, such as all lower case
    // or mixed, stays unexpanded.
    EXPECT_EQ(Expand("${ProgramData}|${PROGRAMDATA}|${programdata}|${PROGRAMdata}", environment),
              "C:\\ProgramData|C:\\ProgramData|${programdata}|${PROGRAMdata}");
}

TEST(ExpandVariables, InsertedTextIsSearchedByLaterPassesOnly) {
    // A fixed value holding an environment reference is expanded by the environment pass;
    // an environment value holding a fixed reference is not expanded any more.
    ExpansionValues values = SampleValues();
    // ${QUILLON_TEMPDIR} first becomes ${TMPROOT}\\qln, and the environment pass then gives
    // D:\\t\\qln. ${FIRST} becomes ${SECOND}/${launcher:sys.tempDir}; the later SECOND entry turns
    // ${SECOND} into two, but the fixed reference stays because its pass is already done.
    values.launcherTempDirectory = "${TMPROOT}\\qln";
    const EnvironmentEntries environment = {"FIRST=${SECOND}/${launcher:sys.tempDir}", "SECOND=two",
                                            "TMPROOT=D:\\t"};
    EXPECT_EQ(Expand("${FIRST}|${QUILLON_TEMPDIR}", environment, values),
              "two/${launcher:sys.tempDir}|D:\\t\\qln");
    // A later entry's value never reaches back to an earlier entry's reference.
    EXPECT_EQ(Expand("${SECOND}", {"FIRST=1", "SECOND=${FIRST}"}), "${FIRST}");
}

TEST(ExpandVariables, ValueHoldingItsOwnReferenceIsInsertedOnce) {
    // Both occurrences are replaced, but the ${PATH} inside the inserted value is not searched
    // again, so the text does not grow without end.
    EXPECT_EQ(Expand("${PATH}|${PATH}", {"PATH=C:\\bin;${PATH}"}),
              "C:\\bin;${PATH}|C:\\bin;${PATH}");
    // Mixed-case name: the upper-case pass does search the exact pass's inserted text.
    EXPECT_EQ(Expand("${Path}", {"Path=a${PATH}"}), "aa${PATH}");
    char text[kExpandBufferSize] = "%QUILLON_EXEDIR%";
    // The form without a capacity also resumes its search behind the inserted text, so a
    // replacement that contains its own reference is applied once.
    ReplaceAll(text, "%QUILLON_EXEDIR%", "x%QUILLON_EXEDIR%");
    EXPECT_STREQ(text, "x%QUILLON_EXEDIR%");
}

TEST(ExpandVariables, HiddenDriveEntriesKeepTheirLeadingEquals) {
    const EnvironmentEntries environment = {"=C:=C:\\work", "=ExitCode=00000000", "=", "NOEQUALS",
                                            "EMPTY="};
    // A name starting with = is matched including the =, and its upper-case form finds =ExitCode.
    // ${} matches nothing. The entry "=" and an entry with no = at all are skipped, and EMPTY=
    // inserts nothing.
    EXPECT_EQ(Expand("${}|${=C:}|${=EXITCODE}|${EMPTY}|${NOEQUALS}", environment),
              "${}|C:\\work|00000000||${NOEQUALS}");
}

TEST(ExpandVariables, SplitEnvironmentEntry) {
    std::string name;
    std::string value;
    // The split is at the first = after the name's first character, so a value may hold = and a
    // name may begin with =.
    ASSERT_TRUE(SplitEnvironmentEntry("A=b=c", &name, &value));
    EXPECT_EQ(name, "A");
    EXPECT_EQ(value, "b=c");
    ASSERT_TRUE(SplitEnvironmentEntry("=D:=D:\\", &name, &value));
    EXPECT_EQ(name, "=D:");
    EXPECT_EQ(value, "D:\\");
    EXPECT_FALSE(SplitEnvironmentEntry("", &name, &value));
    // A lone = has no name and is refused, like the empty entry.
    EXPECT_FALSE(SplitEnvironmentEntry("=", &name, &value));
}

TEST(ExpandVariables, ParseEnvironmentBlockKeepsOrder) {
    // The block is a run of zero-terminated entries ended by an empty one. Order is kept, and an
    // empty block or null yields no entries.
    const char block[] = "B=2\0A=1\0=C:=C:\\\0\0";
    EXPECT_EQ(ParseEnvironmentBlock(block), (EnvironmentEntries{"B=2", "A=1", "=C:=C:\\"}));
    EXPECT_TRUE(ParseEnvironmentBlock("\0").empty());
    EXPECT_TRUE(ParseEnvironmentBlock(nullptr).empty());
}

TEST(ReplaceAll, ReplacementThatWouldOverflowIsSkipped) {
    constexpr std::size_t kCapacity = 16;
    char text[kCapacity + 1];
    text[kCapacity] = '#';  // guard byte behind the buffer

    // 4 + 7 + 4 = 15 bytes plus terminator: exactly fills the buffer.
    std::strcpy(text, "ab${X}cd");
    // The capacity form returns true only when every occurrence was replaced.
    EXPECT_TRUE(ReplaceAll(text, kCapacity, "${X}", "1234567"));
    EXPECT_STREQ(text, "ab1234567cd");

    // The second occurrence would need 17 bytes: it stays, the first is replaced.
    std::strcpy(text, "${X}${X}");
    EXPECT_FALSE(ReplaceAll(text, kCapacity, "${X}", "12345678"));
    EXPECT_STREQ(text, "12345678${X}");
    // The guard byte shows nothing was written past the 16-byte capacity.
    EXPECT_EQ(text[kCapacity], '#');

    // Shrinking always fits.
    std::strcpy(text, "${X}${X}${X}");
    EXPECT_TRUE(ReplaceAll(text, kCapacity, "${X}", ""));
    EXPECT_STREQ(text, "");
}

TEST(ReplaceAll, FullSizeTextStaysWithinItsBuffer) {
    // A text of 8191 bytes with a reference near its end and a long environment value.
    std::string input(kExpandBufferSize - 1 - 7, 'x');
    // The input totals 8191 bytes. Swapping its 7-byte reference for a 100-byte value would need
    // 8284 bytes plus a terminator, so the text must come back unchanged.
    input += "${LONG}";
    const std::string longValue(100, 'v');
    char text[kExpandBufferSize + 1];
    text[kExpandBufferSize] = '#';
    std::strcpy(text, input.c_str());
    ExpandVariablesWith(text, kExpandBufferSize, SampleValues(), {"LONG=" + longValue, "L=1"});
    EXPECT_EQ(std::string(text), input);
    EXPECT_EQ(text[kExpandBufferSize], '#');
}

TEST(ReplaceAll, LogsEachReplacementWithTheTextAsItNowReads) {
    ClearCapturedLog();
    char text[kExpandBufferSize] = "a${X}b${X}";
    // The replacement holds %s, so the log lines must show it literally. One line is logged per
    // occurrence, and each shows the text right after that replacement.
    ReplaceAll(text, "${X}", "%s1");
    EXPECT_STREQ(text, "a%s1b%s1");
    EXPECT_EQ(CapturedLogLines(), (std::vector<std::string>{"expanding ${X} to %s1 in a%s1b${X}.",
                                                            "expanding ${X} to %s1 in a%s1b%s1."}));
    ClearCapturedLog();
}

TEST(ReplaceAll, EmptyReferenceChangesNothing) {
    char text[kExpandBufferSize] = "abc";
    // An empty reference matches nothing, so the text stays as it was.
    ReplaceAll(text, "", "zz");
    EXPECT_STREQ(text, "abc");
}

}  // namespace
}  // namespace qln
