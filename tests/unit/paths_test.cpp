// String rules of the path utilities.
#include "config/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qln {
namespace {

struct RelativeCase {
    const char* path;
    bool relative;
};

TEST(IsRelativePath, ClassifiesByPrefixAfterOptionalQuote) {
    const RelativeCase cases[] = {
        {"", true},
        {"a", true},
        {"c:", true},    // drive and colon without backslash
        {"\\\\", true},  // two characters are always relative
        {"\"c:", true},  // three characters after a quote count as short
        {"\"\\\\", true},
        {"c:\\", false},
        {"C:\\Program Files\\x", false},
        {"\"c:\\x y\\z\"", false},
        {"\\\\server\\share", false},
        {"\"\\\\server\\share\"", false},
        {"\\windows", true},  // single leading backslash
        {"c:windows", true},
        {"lib\\app.jar", true},
        {"..\\jre", true},
        {"x:/forward", true},  // only a backslash after the colon makes it absolute
        {"\"\"c:\\x", true},   // only one quote is skipped
    };
    for (const RelativeCase& c : cases) {
        EXPECT_EQ(IsRelativePath(c.path), c.relative) << "path: " << c.path;
    }
}

TEST(IsDriveRoot, AcceptsOnlyTheThreeRootForms) {
    const RelativeCase cases[] = {
        // Reusing the pair type: .relative holds the expected IsDriveRoot result here.
        {"c:\\", true},   {"D:\\.", true},   {"e:\\.\\.", true}, {"c:", false},
        {"c:\\x", false}, {"c:\\..", false}, {"c:\\.\\", false}, {"", false},
        {"\\\\", false},  {"cc:\\", false},  {"?:\\", true},
    };
    for (const RelativeCase& c : cases) {
        EXPECT_EQ(IsDriveRoot(c.path), c.relative) << "path: " << c.path;
    }
}

TEST(ComposeResolvedPath, PrefixesTheBaseDirectoryOnlyForRelativePaths) {
    char out[kPathBufferSize];
    ComposeResolvedPath(out, sizeof out, "lib\\a.jar", "C:\\inst\\setup.exe");
    EXPECT_STREQ(out, "C:\\inst\\lib\\a.jar");

    ComposeResolvedPath(out, sizeof out, "D:\\abs\\b.jar", "C:\\inst\\setup.exe");
    EXPECT_STREQ(out, "D:\\abs\\b.jar");

    // Quotes stay where they are: the quoted relative path still gets the directory.
    ComposeResolvedPath(out, sizeof out, "\"x y.jar\"", "C:\\inst\\setup.exe");
    EXPECT_STREQ(out, "C:\\inst\\\"x y.jar\"");

    ComposeResolvedPath(out, sizeof out, "", "C:\\inst\\setup.exe");
    EXPECT_STREQ(out, "C:\\inst\\");

    // A base without any backslash contributes no directory.
    ComposeResolvedPath(out, sizeof out, "a.jar", "setup.exe");
    EXPECT_STREQ(out, "a.jar");
}

TEST(ComposeResolvedPath, NeverWritesPastTheCapacity) {
    std::string base(40, 'b');
    base += "\\setup.exe";
    char out[32];
    std::memset(out, 'X', sizeof out);
    ComposeResolvedPath(out, 16, "relative\\name.jar", base.c_str());
    EXPECT_EQ(std::strlen(out), 15u);
    EXPECT_EQ(out[16], 'X');

    ComposeResolvedPath(out, 16, "c:\\a-long-absolute-path", "C:\\x\\y");
    EXPECT_STREQ(out, "c:\\a-long-absol");
}

// Marks each entry so that the test sees which texts went through the resolver.
void BracketEntry(char* out, const char* entry) {
    std::snprintf(out, kPathBufferSize, "[%s]", entry);
}

TEST(ResolvePathListWith, SplitsAtSeparatorRunsAndJoinsWithoutTrailingSeparator) {
    struct ListCase {
        const char* list;
        const char* expected;
    } cases[] = {
        {"a;b", "[a];[b]"},
        {"a;;b", "[a];[b]"},
        {";;;a;;;b;;;", "[a];[b]"},
        {"", ""},
        {";;;", ""},
        {"only", "[only]"},
        {"\"q;x\"", "[\"q];[x\"]"},  // quotes do not protect a separator
        {"lib\\a.jar; c:\\b.jar", "[lib\\a.jar];[ c:\\b.jar]"},
    };
    char out[kPathBufferSize];
    for (const ListCase& c : cases) {
        ResolvePathListWith(out, sizeof out, c.list, BracketEntry);
        EXPECT_STREQ(out, c.expected) << "list: " << c.list;
    }
}

TEST(ResolvePathListWith, DropsEntriesThatNoLongerFitInsteadOfCuttingThem) {
    char out[12];
    std::memset(out, 'X', sizeof out);
    // "[aa];[bb]" is 9 characters; "[cc]" would need 5 more with its separator.
    ResolvePathListWith(out, 11, "aa;bb;cc", BracketEntry);
    EXPECT_STREQ(out, "[aa];[bb]");
    EXPECT_EQ(out[11], 'X');
}

TEST(FormatTempCommunicationName, AppendsPrefixNumberAndExtension) {
    char out[kPathBufferSize];
    FormatTempCommunicationName(out, sizeof out, "C:\\users\\u\\Temp\\", 42);
    EXPECT_STREQ(out, "C:\\users\\u\\Temp\\trw_p42.tmp");

    char small[10];
    FormatTempCommunicationName(small, sizeof small, "C:\\long\\path\\", 7);
    EXPECT_STREQ(small, "C:\\long\\p");
}

TEST(EnsureTrailingBackslash, AddsOneOnlyWhereMissingAndFits) {
    char path[8] = "c:\\tmp";
    EnsureTrailingBackslash(path, sizeof path);
    EXPECT_STREQ(path, "c:\\tmp\\");
    EnsureTrailingBackslash(path, sizeof path);
    EXPECT_STREQ(path, "c:\\tmp\\");

    char empty[4] = "";
    EnsureTrailingBackslash(empty, sizeof empty);
    EXPECT_STREQ(empty, "");

    char full[4] = "abc";
    EnsureTrailingBackslash(full, sizeof full);
    EXPECT_STREQ(full, "abc");
}

}  // namespace
}  // namespace qln
