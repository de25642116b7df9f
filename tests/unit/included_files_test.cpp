/*
 * Checks the rules for names of files carried with the launcher. A name must stay inside its
 * directory, go at most one subdirectory deep, and name no device, drive or stream. Its parts must
 * not end in dots or blanks or hold control characters. SelectIncludedFileNames takes the first
 * count names from a semicolon list, checking each, and reports a problem text when it cannot.
 * CoveredRegionRule checks that the tables and each size-prefixed record lie inside a region given
 * by its start and length.
 */
#include "config/included_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qln {
namespace {

TEST(IncludedFileName, PlainNamesOfAtMostOneDirectoryLevelPass) {
    // Device names are refused only when whole, so con1, comX, com0, lpt10 and names that merely
    // begin with a device word pass. Leading dots and a leading blank pass as well.
    for (const char* name :
         {"app.jar", "lib\\x.jar", "jre.tar.gz", ".hidden", "..a", "a..b", "x.pack", " lead",
          "con1", "comX", "com0", "lpt10", "console.txt", "nul_file", "\xC3\xA9t\xC3\xA9.txt"}) {
        EXPECT_EQ(IncludedFileNameProblem(name), nullptr) << name;
    }
}

TEST(IncludedFileName, NamesThatLeaveTheDirectoryOrNameDevicesAreRefused) {
    // Refused here: parent references; forward slashes; rooted, UNC and drive paths; any colon;
    // device names with or without an extension, also inside a subdirectory; parts ending in a dot
    // or blank; empty parts; two directory levels; and control characters.
    for (const char* name : {
             "",  // empty
             "..",
             "..\\x",
             "a\\..",
             "a\\..\\..\\x",
             "..\\..\\x",
             "../x",
             "a/b",
             "\\x",
             "\\\\server\\share\\x",
             "\\\\?\\C:\\x",
             "C:\\x",
             "C:x",
             "x:stream",
             "CON",
             "con.txt",
             "Nul",
             "aux.tar.gz",
             "PRN",
             "COM1",
             "lpt9.log",
             "nul .txt",
             "lib\\CON",
             "CONIN$",
             "x.",
             "x ",
             "lib.\\x",
             "lib \\x",
             ".",
             "lib\\",
             "a\\\\b",
             "a\\b\\c",
             "tab\there",
             "new\nline",
             "del\x01",
         }) {
        EXPECT_NE(IncludedFileNameProblem(name), nullptr) << '"' << name << '"';
    }
    // An embedded zero byte is refused rather than silently cutting the name short.
    EXPECT_NE(IncludedFileNameProblem(std::string("a\0b", 3)), nullptr);
}

TEST(SelectIncludedFileNames, TakesExactlyCountNamesOrFails) {
    using Names = std::vector<std::string>;
    // Names past the count are neither read nor checked, even a bad one. A trailing semicolon adds
    // no name. An empty name, too few names or a negative count fails.
    struct Case {
        const char* list;
        int count;
        bool ok;
        Names expected;
    } cases[] = {
        {"a.jar;lib\\b.jar;c.txt", 3, true, {"a.jar", "lib\\b.jar", "c.txt"}},
        {"a.jar;b.jar;c.txt", 2, true, {"a.jar", "b.jar"}},  // names behind the count: unused
        {"a.jar;b.jar;..\\x", 2, true, {"a.jar", "b.jar"}},
        {"a.jar;b.jar;", 2, true, {"a.jar", "b.jar"}},
        {"", 0, true, {}},
        {"a.jar", 0, true, {}},
        {"a.jar;b.jar", 3, false, {}},  // fewer names than the count
        {"a.jar;b.jar;", 3, false, {}},
        {"a.jar;;b.jar", 3, false, {}},  // an empty name
        {"", 1, false, {}},
        {"a.jar", -1, false, {}},
        {"a.jar;..\\SENTINEL", 2, false, {}},
    };
    for (const Case& c : cases) {
        // The output starts as {"stale"}, so a success has to replace the list rather than append
        // to it. After a failure only a non-empty problem text is required.
        Names names{"stale"};
        std::string problem;
        const bool ok = SelectIncludedFileNames(c.list, c.count, names, problem);
        EXPECT_EQ(ok, c.ok) << c.list << " / " << c.count;
        if (ok) {
            EXPECT_EQ(names, c.expected) << c.list;
        } else {
            EXPECT_FALSE(problem.empty()) << c.list;
        }
    }
}

TEST(SelectIncludedFileNames, ReadsAListLongerThanAConfigurationBuffer) {
    std::string list;
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        std::string name = "lib\\" + std::string(80, 'n') + std::to_string(1000 + i) + ".jar";
        expected.push_back(name);
        list += name + ";";
    }
    // Each name is 92 bytes plus its semicolon, 9300 bytes in all. Cut at 8191 bytes, the list
    // holds only 88 whole names, fewer than the count of 100.
    ASSERT_GT(list.size(), 8192u);
    std::vector<std::string> names;
    std::string problem;
    ASSERT_TRUE(SelectIncludedFileNames(list, 100, names, problem)) << problem;
    EXPECT_EQ(names, expected);
    // The same list cut at 8191 bytes holds fewer names than the count says.
    EXPECT_FALSE(SelectIncludedFileNames(list.substr(0, 8191), 100, names, problem));
}

// Region [100, 100 + length), tables ending at 150.
TEST(CoveredRegionRule, TablesAndEveryRecordMustLieInsideTheRegion) {
    // Length 0 ends the region at 100, length 49 at 149, and only length 50 reaches the table end
    // at 150. INT64_MAX added to 100 overflows and is refused.
    EXPECT_FALSE(CoveredRegionRule(100, 0, 150).TablesCovered());   // covers nothing
    EXPECT_FALSE(CoveredRegionRule(100, 49, 150).TablesCovered());  // one byte short
    EXPECT_FALSE(CoveredRegionRule(100, -1, 150).TablesCovered());
    EXPECT_FALSE(CoveredRegionRule(100, INT64_MAX, 150).TablesCovered());  // end overflows
    EXPECT_TRUE(CoveredRegionRule(100, 50, 150).TablesCovered());

    // Tables only: the first size field is not covered.
    CoveredRegionRule tablesOnly(100, 50, 150);
    // The next record's 8-byte size field would need bytes up to 158, past the region end at 150,
    // so even an empty record does not fit.
    EXPECT_FALSE(tablesOnly.SizeFieldCovered());
    EXPECT_FALSE(tablesOnly.AddRecord(0));

    // Two records of 10 and 0 bytes: 150 + 8 + 10 + 8 = 176.
    CoveredRegionRule exact(100, 76, 150);
    EXPECT_TRUE(exact.AddRecord(10));
    EXPECT_EQ(exact.NextRecord(), 168);
    EXPECT_TRUE(exact.AddRecord(0));
    EXPECT_EQ(exact.NextRecord(), 176);
    EXPECT_FALSE(exact.SizeFieldCovered());

    CoveredRegionRule oneShort(100, 75, 150);
    EXPECT_TRUE(oneShort.AddRecord(10));
    // The region ends at 175, so the second size field, which needs 176, is one byte short.
    EXPECT_FALSE(oneShort.AddRecord(0));

    CoveredRegionRule contentBeyond(100, 76, 150);
    // A 19-byte record would end at 150 + 8 + 19 = 177, one past the region end at 176.
    EXPECT_FALSE(contentBeyond.AddRecord(11 + 8));
    EXPECT_FALSE(CoveredRegionRule(100, 1000, 150).AddRecord(-1));  // negative size
    EXPECT_FALSE(CoveredRegionRule(100, 1000, 150).AddRecord(INT64_MAX));
}

}  // namespace
}  // namespace qln
