/*
 * Tests the string helpers used to set up a JVM. They derive the bin directory, the JRE home and
 * the JDK's runtime java.exe from a java.exe path, append that bin directory to PATH and build the
 * C runtime's PATH entry, and form the jvm.dll and unpack200 paths. The tests also cover the list
 * of packed archives and the candidates from a PATH search.
 */
#include "jvm/path_env.h"

#include <gtest/gtest.h>

#include <string>

#include "jvm/pack200_paths.h"

namespace qln {
namespace {

// The bin directory is the text before the last backslash, and the home appends "\.." to it. The
// JDK runtime path appends "\jre\bin\java.exe" to the home. With no backslash, the bin directory
// is empty and the home is just "..".
TEST(PathEnv, DerivesDirectoriesFromJavaAndJavawPaths) {
    struct Case {
        const char* javaExe;
        const char* bin;
        const char* home;
        const char* jdkRuntime;
    } cases[] = {
        {"c:\\jre6\\bin\\java.exe", "c:\\jre6\\bin", "c:\\jre6\\bin\\..",
         "c:\\jre6\\bin\\..\\jre\\bin\\java.exe"},
        {"c:\\jre6\\bin\\javaw.exe", "c:\\jre6\\bin", "c:\\jre6\\bin\\..",
         "c:\\jre6\\bin\\..\\jre\\bin\\java.exe"},
        {"C:\\JRE\\BIN\\JAVAW.EXE", "C:\\JRE\\BIN", "C:\\JRE\\BIN\\..",
         "C:\\JRE\\BIN\\..\\jre\\bin\\java.exe"},
        // Degenerate inputs stay inside the string.
        {"java.exe", "", "..", "..\\jre\\bin\\java.exe"},
        {"x.exe", "", "..", "..\\jre\\bin\\java.exe"},
        {"", "", "..", "..\\jre\\bin\\java.exe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BinDirectoryOf(c.javaExe), c.bin) << c.javaExe;
        EXPECT_EQ(JreHomeOf(c.javaExe), c.home) << c.javaExe;
        EXPECT_EQ(JdkRuntimeJavaExe(c.javaExe), c.jdkRuntime) << c.javaExe;
    }
}

TEST(PathEnv, AppendsBinDirectoryToPathsOfAnyLength) {
    EXPECT_EQ(PathWithBinDirectory("c:\\windows", "c:\\jre\\bin"), "c:\\windows;c:\\jre\\bin");
    // An empty PATH still gets the separator, so the result starts with ";".
    EXPECT_EQ(PathWithBinDirectory("", "c:\\jre\\bin"), ";c:\\jre\\bin");
    // Longer than any fixed PATH buffer: the C runtime's entry keeps every byte.
    std::string longPath(32000, 'p');
    std::string entry = CrtPathEntry(PathWithBinDirectory(longPath, "c:\\jre\\bin"));
    // The expected size is 5 for "PATH=", plus 32000 bytes of PATH, plus 1 separator, plus 10 for
    // "c:\jre\bin".
    EXPECT_EQ(entry.size(), 5 + 32000 + 1 + 10u);
    EXPECT_EQ(entry.compare(0, 5, "PATH="), 0);
    EXPECT_EQ(entry.substr(entry.size() - 11), ";c:\\jre\\bin");
}

TEST(PathEnv, JvmDllPath) {
    EXPECT_EQ(JvmDllPath("c:\\jre\\bin", "client"), "c:\\jre\\bin\\client\\jvm.dll");
}

TEST(Pack200Paths, FormsToolPathCommandLineAndTargets) {
    EXPECT_EQ(Unpack200Path("c:\\jre6\\bin\\.."), "c:\\jre6\\bin\\..\\bin\\unpack200.exe");
    // The target given after "-r" is the quoted pack file with ".pack" removed.
    EXPECT_EQ(Unpack200CommandLine("c:\\t\\lib\\rt.jar.pack"),
              "-r \"c:\\t\\lib\\rt.jar.pack\" \"c:\\t\\lib\\rt.jar\"");
    EXPECT_EQ(PackFilePath("jre", "lib\\ext\\localedata.jar"),
              "jre\\lib\\ext\\localedata.jar.pack");
    EXPECT_EQ(PackedMarkerPath("jre"), "jre\\lib\\rt.jar.pack");
    EXPECT_EQ(CompletedMarkerPath("jre"), "jre\\lib\\jsse.jar");
    // The suffix itself is not verified; a too short name yields no target.
    EXPECT_EQ(JarPathOf("a.jar.pk200"), "a.jar.");
    EXPECT_EQ(JarPathOf(".pac"), "");
}

TEST(Pack200Paths, JsseIsRestoredLast) {
    EXPECT_STREQ(kPackedArchives[0], "lib\\rt.jar");
    // jsse.jar is the seventh and last archive, and it is also the file CompletedMarkerPath names.
    EXPECT_STREQ(kPackedArchives[6], "lib\\jsse.jar");
    EXPECT_EQ(sizeof kPackedArchives / sizeof kPackedArchives[0], 7u);
}

TEST(PathSearchCandidates, OnlyAbsoluteEntriesOfPathInTheirOrder) {
    using Names = std::vector<std::string>;
    // Empty entries are skipped, quotes around an entry are removed, and a trailing backslash is
    // not doubled.
    EXPECT_EQ(PathSearchCandidates("C:\\Windows\\system32;;\"C:\\Program Files\\j\\bin\";D:\\x\\",
                                   "java.exe"),
              (Names{"C:\\Windows\\system32\\java.exe", "C:\\Program Files\\j\\bin\\java.exe",
                     "D:\\x\\java.exe"}));
    // Relative entries name places below the current directory: never searched.
    EXPECT_EQ(PathSearchCandidates(".;bin;\\rooted;C:drive-relative;\\\\server\\share", "java.exe"),
              (Names{"\\\\server\\share\\java.exe"}));
    EXPECT_EQ(PathSearchCandidates("", "java.exe"), Names{});
    EXPECT_EQ(PathSearchCandidates(";;", "java.exe"), Names{});
}

}  // namespace
}  // namespace qln
