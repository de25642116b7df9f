/*
 * Tests two string rules for module paths. CollapseBackslashRuns reduces every run of backslashes
 * to one, except in the first two characters, so a UNC prefix survives. HasExeSuffix checks for a
 * final ".exe" in any letter case.
 */
#include "config/module_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace qln {
namespace {

TEST(ModulePathRules, CollapseBackslashRunsKeepsTheFirstTwoCharacters) {
    struct Case {
        std::u16string in, out;
    };
    const std::vector<Case> cases = {
        {u"C:\\\\dir\\\\\\setup.exe", u"C:\\dir\\setup.exe"},
        {u"\\\\server\\\\share\\x.exe", u"\\\\server\\share\\x.exe"},  // UNC prefix stays
        {u"\\\\\\x", u"\\\\x"},  // a third backslash follows a kept one
        {u"C:\\plain\\path.exe", u"C:\\plain\\path.exe"},
        {u"\\", u"\\"},
        {u"", u""},
        {u"C:\\\u00e4\\\\\u00f6.exe", u"C:\\\u00e4\\\u00f6.exe"},
    };
    // In "\\\x", the first two backslashes are the kept prefix and the third is dropped as part of
    // a run, which gives "\\x".
    for (const Case& c : cases) EXPECT_EQ(CollapseBackslashRuns(c.in), c.out);
}

TEST(ModulePathRules, HasExeSuffixIgnoresCaseAndNeedsFourCharacters) {
    EXPECT_TRUE(HasExeSuffix("C:\\a\\setup.exe"));
    EXPECT_TRUE(HasExeSuffix("SETUP.EXE"));
    EXPECT_TRUE(HasExeSuffix(".eXe"));
    // "exe" is one character short of ".exe", so it cannot match.
    EXPECT_FALSE(HasExeSuffix("exe"));
    EXPECT_FALSE(HasExeSuffix("C:\\a\\setup.ex?"));
    // The suffix has to end the string, so ".exe.lnk" fails.
    EXPECT_FALSE(HasExeSuffix("C:\\a\\setup.exe.lnk"));
    EXPECT_FALSE(HasExeSuffix(""));
}

}  // namespace
}  // namespace qln
