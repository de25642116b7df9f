/*
 * Checks how VmOptionAssembly turns launcher configuration, options files, "-J" arguments, system
 * properties and the user locale into the JVM's option list, with the class path always built
 * last. The fixture wires fake files, fake system variables and a VmOptionStore into a fresh
 * assembly on every Build call. The fakes and the configuration must be filled before Build runs.
 * The store lives for the whole test, so a second Build in one test sees what the first left in
 * it. Results are read back as plain strings, and the captured log is checked for the lines the
 * assembly writes.
 */
#include "launch/vm_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "diag/log_capture.h"
#include "launch/locale.h"
#include "launch_fakes.h"

namespace qln {
namespace {

class VmOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The configuration is one process-wide object, so entries from an earlier test would leak
        // into this one without the clear.
        TheLauncherConfig().narrow.clear();
        ClearCapturedLog();
        // Every test starts from the same locale; LocaleOptions switches to pt_BR for its own
        // cases.
        SetUserLocale("en");
    }

    void Config(int id, const std::string& value) { TheLauncherConfig().narrow[id] = value; }

    // The option list BuildVmInitArgs hands to the JVM.
    std::vector<std::string> Build(const std::vector<std::u16string>& arguments = {u"setup.exe"},
                                   std::vector<const char*> properties = {}) {
        // The properties go over as a null-terminated array, so the terminator is appended to this
        // by-value copy before data() is taken.
        properties.push_back(nullptr);
        // C:\Temp\qln1.tmp is the directory whose jar and zip listings show up in the class path
        // in the tests below.
        VmOptionAssembly assembly(files, system, "C:\\Temp\\qln1.tmp", store);
        JavaVMInitArgs args{};
        assembly.BuildVmInitArgs(arguments, properties.data(), &args);
        EXPECT_EQ(args.version, JNI_VERSION_1_2);
        EXPECT_EQ(args.ignoreUnrecognized, JNI_TRUE);
        std::vector<std::string> options;
        for (jint i = 0; i < args.nOptions; ++i) {
            // Each option must leave extraInfo null.
            EXPECT_EQ(args.options[i].extraInfo, nullptr);
            options.push_back(args.options[i].optionString);
        }
        return options;
    }

    // Options without the locale default and the class path, which most cases share.
    std::vector<std::string> Middle(const std::vector<std::string>& options) {
        std::vector<std::string> middle;
        for (const std::string& option : options) {
            // rfind with position 0 only matches at the start, so this is a starts-with test for
            // the class path option.
            if (option == "-Dsun.locale.formatasdefault=true") continue;
            if (option.rfind("-Djava.class.path=", 0) == 0) continue;
            middle.push_back(option);
        }
        return middle;
    }

    void OptionsFile(const std::string& content) {
        // The default options file, named after the fake module and placed beside it.
        files.files["C:\\App\\setup.vmoptions"] = content;
    }

    FakeFiles files;
    FakeSystem system;
    // Shared across Build calls, which is why the second half of
    // DefaultOptionsFileWithoutExeWinsOverTheOneWithExe clears its strings.
    VmOptionStore store;
};

using Options = std::vector<std::string>;

TEST_F(VmOptionsTest, SourcesComeInTheirOrderWithTheClassPathLast) {
    // The quoted part stays one option, space included.
    Config(kCfgVmOptions, "-Xmx256m \"-Dconfigured=two words\"");
    Config(kCfgJArgsAreVmOptions, "1");
    OptionsFile("-Dfrom.file=1\n");
    // Expected order: the properties, the configured options, the "-J" arguments, the locale
    // default, the file's lines, and the class path last; "plain" has no "-J" and is not an
    // option.
    Options options = Build({u"setup.exe", u"-J-Dfrom.argument=1", u"plain"},
                            {"-Dtarrow.one=1", "-Dtarrow.two=2"});
    EXPECT_EQ(options,
              (Options{"-Dtarrow.one=1", "-Dtarrow.two=2", "-Xmx256m", "-Dconfigured=two words",
                       "-Dfrom.argument=1", "-Dsun.locale.formatasdefault=true", "-Dfrom.file=1",
                       "-Djava.class.path="}));
    // The count includes the class path, which is logged with the zero-based index 7.
    EXPECT_TRUE(CapturedLogContains("vmoption count 8"));
    EXPECT_TRUE(CapturedLogContains("vmoption 7: -Djava.class.path="));
}

TEST_F(VmOptionsTest, OptionsFileLinesAreTrimmedExpandedAndOneItemEach) {
    system.variables["APPHOME"] = "D:\\Home";
    OptionsFile(
        "  -Dspaced=a b c   \r\n"
        "\n"
        "   # comment after spaces\n"
        "#comment\n"
        "\t-Dtabbed=1\n"
        "-Dhome=${APPHOME}\n"
        "-Dlast=no line end");
    // Spaces and the trailing CR are trimmed, but the leading tab survives. Blank lines and lines
    // starting with "#" after spaces are dropped, ${APPHOME} is expanded from the fake system, and
    // a last line without a line end is still read.
    EXPECT_EQ(Middle(Build()),
              (Options{"-Dspaced=a b c", "\t-Dtabbed=1", "-Dhome=D:\\Home", "-Dlast=no line end"}));
}

TEST_F(VmOptionsTest, LongOptionsFileLineArrivesInPiecesOf8191Bytes) {
    // 7 + 9000 = 9007 bytes, which arrive as one piece of 8191 and one of 816.
    std::string line = "-Dlong=" + std::string(9000, 'x');
    OptionsFile(line + "\n");
    Options middle = Middle(Build());
    ASSERT_EQ(middle.size(), 2u);
    EXPECT_EQ(middle[0], line.substr(0, 8191));
    EXPECT_EQ(middle[1], line.substr(8191));
}

TEST_F(VmOptionsTest, DefaultOptionsFileWithoutExeWinsOverTheOneWithExe) {
    files.longModule = "C:\\App\\Long Setup Name.exe";
    files.files["C:\\App\\Long Setup Name.vmoptions"] = "-Dfirst=1\n";
    files.files["C:\\App\\Long Setup Name.exe.vmoptions"] = "-Dsecond=1\n";
    // Only the name without ".exe" is opened when it exists.
    EXPECT_EQ(Middle(Build()), (Options{"-Dfirst=1"}));
    EXPECT_EQ(files.opened, (std::vector<std::string>{"C:\\App\\Long Setup Name.vmoptions"}));

    // With the first file gone and the store emptied, the second build falls back to the
    // ".exe.vmoptions" name.
    files.files.erase("C:\\App\\Long Setup Name.vmoptions");
    files.opened.clear();
    store.strings.clear();
    EXPECT_EQ(Middle(Build()), (Options{"-Dsecond=1"}));
    EXPECT_TRUE(CapturedLogContains("vmoptions: opts2: C:\\App\\Long Setup Name.exe.vmoptions"));
}

TEST_F(VmOptionsTest, IncludesResolveAgainstTheIncludingFile) {
    // C:\App\conf\a.vmoptions includes sub\b.vmoptions, which resolves to
    // C:\App\conf\sub\b.vmoptions.
    OptionsFile("-Dbefore=1\n-include-options conf\\a.vmoptions\n-Dafter=1\n");
    files.files["C:\\App\\conf\\a.vmoptions"] = "-Da=1\n-include-options sub\\b.vmoptions\n";
    files.files["C:\\App\\conf\\sub\\b.vmoptions"] = "-Db=1\n";
    // id 123 and "-J" includes resolve against the launcher's directory.
    files.files["C:\\App\\c.vmoptions"] = "-Dc=1\n";
    files.files["C:\\App\\d.vmoptions"] = "-Dd=1\n";
    // Included lines are spliced in where the include stands. The configured include and the "-J"
    // one come first, then the default file with a.vmoptions and b.vmoptions between -Dbefore and
    // -Dafter.
    Config(kCfgVmOptions, "-include-options c.vmoptions");
    Config(kCfgJArgsAreVmOptions, "1");
    EXPECT_EQ(Middle(Build({u"setup.exe", u"-J-include-options d.vmoptions"})),
              (Options{"-Dc=1", "-Dd=1", "-Dbefore=1", "-Da=1", "-Db=1", "-Dafter=1"}));
    EXPECT_TRUE(CapturedLogContains(
        "adding vmoptions from <C:\\App\\conf\\sub\\b.vmoptions> (sub\\b.vmoptions)"));
}

TEST_F(VmOptionsTest, IncludeCyclesEndCleanly) {
    // The default file includes itself; a.vmoptions and b.vmoptions include each other
    // (spelled in another case the second time).
    OptionsFile("-Ddefault=1\n-include-options setup.vmoptions\n-include-options a.vmoptions\n");
    files.files["C:\\App\\a.vmoptions"] = "-Da=1\n-include-options b.vmoptions\n-Da=2\n";
    files.files["C:\\App\\b.vmoptions"] = "-Db=1\n-include-options A.VMOPTIONS\n-Db=2\n";
    // Each skipped include lets its file go on. b.vmoptions gives -Db=2 after refusing
    // A.VMOPTIONS, which names a.vmoptions in another case, and then a.vmoptions gives -Da=2.
    EXPECT_EQ(Middle(Build()), (Options{"-Ddefault=1", "-Da=1", "-Db=1", "-Db=2", "-Da=2"}));
    EXPECT_TRUE(CapturedLogContains(
        "vmoptions include of <C:\\App\\setup.vmoptions> skipped: the file is already being read"));
    EXPECT_TRUE(CapturedLogContains("vmoptions include of <C:\\App\\A.VMOPTIONS> skipped"));
}

TEST_F(VmOptionsTest, IncludeCycleThroughAnotherSpellingIsFound) {
    OptionsFile("-include-options conf\\a.vmoptions\n");
    files.files["C:\\App\\conf\\a.vmoptions"] = "-Da=1\n-include-options sub\\b.vmoptions\n";
    // Seen from conf\sub, ..\.\a.vmoptions names conf\a.vmoptions and ..\..\setup.vmoptions names
    // the default file. Both are still being read, so neither adds options, and the log keeps the
    // spelling as written.
    files.files["C:\\App\\conf\\sub\\b.vmoptions"] =
        "-Db=1\n-include-options ..\\.\\a.vmoptions\n-include-options ..\\..\\setup.vmoptions\n"
        "-Db=2\n";
    EXPECT_EQ(Middle(Build()), (Options{"-Da=1", "-Db=1", "-Db=2"}));
    EXPECT_TRUE(
        CapturedLogContains("vmoptions include of <C:\\App\\conf\\sub\\..\\.\\a.vmoptions> "
                            "skipped: the file is already being read"));
}

TEST_F(VmOptionsTest, IncludeNestingStopsAtItsDepthBound) {
    // A chain of distinct files, each including the next.
    OptionsFile("-include-options f1.vmoptions\n");
    // The chain runs three files past the bound, so it is the bound and not a missing file that
    // ends it.
    for (int depth = 1; depth <= kMaxOptionsFileDepth + 3; ++depth) {
        files.files["C:\\App\\f" + std::to_string(depth) + ".vmoptions"] =
            "-Ddepth=" + std::to_string(depth) + "\n-include-options f" +
            std::to_string(depth + 1) + ".vmoptions\n";
    }
    Options middle = Middle(Build());
    // The default file counts as the first level.
    ASSERT_EQ(middle.size(), static_cast<size_t>(kMaxOptionsFileDepth - 1));
    EXPECT_EQ(middle.back(), "-Ddepth=" + std::to_string(kMaxOptionsFileDepth - 1));
    EXPECT_TRUE(
        CapturedLogContains("vmoptions include of <C:\\App\\f16.vmoptions> skipped: more "
                            "than 16 nested files"));
}

TEST_F(VmOptionsTest, MissingIncludeIsSkippedWithANullHandle) {
    OptionsFile("-include-options missing.vmoptions\n-Dafter=1\n");
    // The two accepted lines cover the two ways a null handle can be printed.
    EXPECT_EQ(Middle(Build()), (Options{"-Dafter=1"}));
    EXPECT_TRUE(
        CapturedLogContains(
            "adding vmoptions from <C:\\App\\missing.vmoptions> (missing.vmoptions) (0)") ||
        CapturedLogContains(
            "adding vmoptions from <C:\\App\\missing.vmoptions> (missing.vmoptions) ((nil))"));
}

TEST_F(VmOptionsTest, ConfiguredOptionsJoinOnlyTheIncludeKeyword) {
    files.files["C:\\App\\x.vmoptions"] = "-Dx=1\n";
    Config(kCfgVmOptions,
           "-include-options x.vmoptions -classpath C:\\ignored \"-classpath/a C:\\tail\" "
           "-include-options");
    // Only "-include-options" followed by a name is joined with its argument. "-classpath
    // C:\ignored" stays two plain options, and a lone trailing "-include-options" passes through
    // as an option. The quoted "-classpath/a" item does not appear in the list.
    EXPECT_EQ(Middle(Build()), (Options{"-Dx=1", "-classpath", "C:\\ignored", "-include-options"}));
}

TEST_F(VmOptionsTest, JArgumentsAreOptionsOnlyWhenConfigured) {
    std::vector<std::u16string> arguments = {u"-Jfirst", u"-J-Dsecond=\u00e9\u4e2d", u"-j-Dno"};
    EXPECT_EQ(Middle(Build(arguments)), Options{});
    Config(kCfgJArgsAreVmOptions, "1");
    // "-Jfirst" gives "first" and lowercase "-j" is ignored. In narrowing, é becomes byte 0xE9 and
    // the CJK character becomes '?'.
    EXPECT_EQ(Middle(Build(arguments)), (Options{"first", "-Dsecond=\xe9?"}));
}

TEST_F(VmOptionsTest, LocaleOptions) {
    SetUserLocale("pt_BR");
    const struct {
        std::vector<std::u16string> arguments;
        Options expected;
    } cases[] = {
        {{u"setup.exe"}, {"-Dsun.locale.formatasdefault=true"}},
        {{u"-Dsun.locale.formatasdefault=false", u"-Dsun.locale.formatasdefault=true"},
         {"-Dsun.locale.formatasdefault=true"}},
        {{u"-Dsun.locale.formatasdefault=true", u"-Dsun.locale.formatasdefault=false"},
         {"-Dsun.locale.formatasdefault=false", "-Duser.language=pt", "-Duser.country=BR"}},
    };
    // When the arguments leave formatasdefault at false, that value is passed on and the pt_BR
    // locale is added as language and country. Otherwise only the true default appears.
    for (const auto& c : cases) {
        Options options = Build(c.arguments);
        // The class path is always the last option.
        options.pop_back();  // class path
        EXPECT_EQ(options, c.expected);
    }
}

TEST_F(VmOptionsTest, ClasspathKeywordsAndArchives) {
    files.directories = {"C:\\Temp\\qln1.tmp", "C:\\Temp\\qln1.tmp\\user"};
    files.listings["C:\\Temp\\qln1.tmp\\*.jar"] = {"b.jar", "a.JAR"};
    files.listings["C:\\Temp\\qln1.tmp\\*.zip"] = {"c.zip"};
    files.listings["C:\\Temp\\qln1.tmp\\user\\*.jar"] = {"u.jar"};
    Config(kCfgClasspath, "A1lib\\app.jar");
    OptionsFile(
        "-classpath/a first-suffix\n-classpath/a C:\\suffix\n-classpath/p C:\\prefix\n"
        "-classpath C:\\replacement\n");
    Options options = Build();
    // Expected: the /p prefix first, then the temp directory's jars in listing order, its zips,
    // the user subdirectory's jars, then -classpath replacing the configured entry, and the last
    // /a suffix replacing first-suffix. The build does not exit even though lib\app.jar is not
    // among the fake files.
    EXPECT_EQ(options.back(),
              "-Djava.class.path=C:\\prefix;C:\\Temp\\qln1.tmp\\b.jar;C:\\Temp\\qln1.tmp\\a.JAR;"
              "C:\\Temp\\qln1.tmp\\c.zip;C:\\Temp\\qln1.tmp\\user\\u.jar;C:\\replacement;"
              "C:\\suffix");
}

TEST_F(VmOptionsTest, SuffixAloneFollowsASeparator) {
    OptionsFile("-classpath/a C:\\suffix\n");
    // With nothing else in the class path, a separator still goes before the suffix.
    EXPECT_EQ(Build().back(), "-Djava.class.path=;C:\\suffix");
}

TEST_F(VmOptionsTest, ConfiguredClasspathEntries) {
    files.files["C:\\App\\lib\\app.jar"] = "";
    files.directories = {"C:\\App\\ext"};
    files.listings["C:\\App\\ext\\*.jar"] = {"e1.jar"};
    files.listings["C:\\App\\ext\\*.zip"] = {"e2.zip"};
    system.variables["QUOTED"] = "\"C:\\quoted.jar\"";
    system.variables["ENDS"] = "C:\\ends.jar;";
    system.variables["EMPTY"] = "";
    Config(kCfgClasspath,
           "A1lib\\app.jar;;D0missing;E0QUOTED;E1ENDS;E0EMPTY;E0UNSET;S1ext;S0nowhere;X1unknown");
    // Expected: the empty entry, the empty and unset variables, the missing S0 directory and the
    // unknown X1 entry add nothing. D0missing is kept though absent, QUOTED loses its quotes, and
    // ENDS's own ';' is not doubled.
    EXPECT_EQ(Build().back(),
              "-Djava.class.path=C:\\App\\lib\\app.jar;C:\\App\\missing;C:\\quoted.jar;"
              "C:\\ends.jar;C:\\App\\ext\\e1.jar;C:\\App\\ext\\e2.zip;");
}

TEST_F(VmOptionsTest, MandatoryEntriesThatAreMissingEndTheProcess) {
    // The templates for ids 1006 and 1008 get the entry in place of {0}. Each EXPECT_EXIT runs
    // Build in a child process and matches its message as a regular expression, so the '.' in
    // lib.missing.jar matches the backslash.
    Config(1006, "File or directory {0} not found or empty\n");
    Config(1008, "The environment variable {0} has to be defined");
    Config(kCfgClasspath, "A1lib\\missing.jar");
    EXPECT_EXIT(Build(), ::testing::ExitedWithCode(1),
                "File or directory lib.missing.jar not found or empty");
    Config(kCfgClasspath, "E1NOT_DEFINED");
    EXPECT_EXIT(Build(), ::testing::ExitedWithCode(1),
                "The environment variable NOT_DEFINED has to be defined");
    Config(kCfgClasspath, "S1nowhere");
    EXPECT_EXIT(Build(), ::testing::ExitedWithCode(1), "File or directory nowhere not found");
}

TEST_F(VmOptionsTest, ClasspathNeverGrowsPastItsBufferNorCutsAnEntry) {
    files.directories = {"C:\\Temp\\qln1.tmp"};
    std::vector<std::string> names;
    // Names of 95 to 97 characters with the 17-character directory in front make far more text
    // than the expectations below allow. The path must stay under the buffer, come within 200
    // bytes of it, and end on a separator rather than inside an entry.
    for (int i = 0; i < 500; ++i)
        names.push_back(std::string(90, 'a') + std::to_string(i) + ".jar");
    files.listings["C:\\Temp\\qln1.tmp\\*.jar"] = names;
    std::string classpath = Build().back();
    EXPECT_LT(classpath.size(), kClasspathBufferSize);
    EXPECT_GT(classpath.size(), kClasspathBufferSize - 200);
    EXPECT_EQ(classpath.back(), ';');
    EXPECT_TRUE(CapturedLogContains("class path full, left out: C:\\Temp\\qln1.tmp\\"));
}

}  // namespace
}  // namespace qln
