// The search order of SearchJvm against stand-in runtimes, location files, environment
// variables and registry entries that each scenario makes and removes again.
#include "jvm/jvm_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "search_test_support.h"
#include "standin_home.h"

namespace qln {
namespace {

using search_test::Lower;
using search_test::Replace;

// JavaSoft() writes a JavaHome value below "<key>\<version>" under HKEY_LOCAL_MACHINE, and
// CurrentVersion() writes a CurrentVersion value on the key itself. Scenarios combine the two to
// steer which key and version the registry step picks.
constexpr const char* kJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
constexpr const char* kJdkKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
// Ends in a backslash because Located() appends a java.exe path to it as one subkey name. That
// path has its backslashes turned into forward slashes, since a backslash would split it into
// nested keys.
constexpr const char* kLocatedKey = "SOFTWARE\\fernhollow\\tarrow\\locatedjvms\\";
// Installations() stores its directory list here, in a value named kGroup. The constructor puts
// the same name into kCfgEarlierInstallValue, which is what lets the search find this value.
constexpr const char* kInstallationsKey = "SOFTWARE\\fernhollow\\quillon\\installations";
constexpr const char* kGroup = "qlnsearchtest-group";

// One scenario's world: runtimes below a scratch directory, configuration, environment
// and registry entries. "{root}" in texts stands for the scratch directory, "{rel}" for
// the same directory relative to the executable's directory.
class SearchWorld {
  public:
    // Replaces the process-wide narrow configuration with a minimal one. The minimum version 1.5
    // makes every 1.4.2 runtime too old while 1.6 and later pass. The scratch directory becomes
    // the base for location files, and kGroup becomes the installations value name. Every variable
    // a scenario reads is unset first, so values from the host environment cannot change a result.
    SearchWorld() : scratch_("qln_search_") {
        LauncherConfig& config = TheLauncherConfig();
        // Saved before clearing, so the destructor can hand the whole map back to later tests
        // unchanged.
        savedConfig_ = config.narrow;
        config.narrow.clear();
        config.narrow[kCfgMinJavaVersion] = "1.5";
        config.narrow[kCfgLocationBaseDir] = scratch_.path();
        config.narrow[kCfgEarlierInstallValue] = kGroup;
        for (const char* name : {"JAVA_HOME", "JDK_HOME", "TARROW_JAVA_HOME", "QUILLON_JAVA_HOME",
                                 "QLN_T_HOME", "QLN_T_UNSET", "QLN_T_DIR"}) {
            environment_.Unset(name);
        }
    }
    // The body runs before the members are destroyed. Configuration is restored and cached
    // versions for this scratch path are dropped, and only after that do registry_, environment_
    // and scratch_ go, in that reverse order of declaration.
    ~SearchWorld() {
        TheLauncherConfig().narrow = savedConfig_;
        search_test::ForgetCachedVersions(scratch_.path());
    }

    // {root} is replaced before {rel}. For example, with the scratch path C:\t\qln_search_1,
    // "{root}\\jre16" becomes "C:\t\qln_search_1\jre16".
    std::string Text(const std::string& pattern) const {
        return Replace(Replace(pattern, "{root}", scratch_.path()), "{rel}", scratch_.relative());
    }
    // A name containing a backslash, such as "inst\\jre", gives a nested home below the scratch
    // directory.
    std::string Home(const std::string& name) const { return scratch_.path() + "\\" + name; }

    // With jdk set, the expected java.exe lies under "<home>\jre\bin", as the JDK scenarios show.
    // The ASSERT only leaves this helper, so the test checks HasFatalFailure after arrange.
    void Runtime(const std::string& name, const std::string& version, bool jdk = false) {
        standin_home::HomeOptions options;
        options.version = version;
        options.jdk = jdk;
        ASSERT_TRUE(standin_home::MakeJavaHome(Home(name), options)) << name;
    }
    // Runs the value through Text(), so configuration entries can use {root} and {rel}.
    void Config(int id, const std::string& value) { TheLauncherConfig().narrow[id] = Text(value); }
    void Env(const std::string& name, const std::string& value) {
        environment_.Set(name, Text(value));
    }
    // The suffix is appended to the scratch path with no separator. Because kCfgLocationBaseDir is
    // that same path, this is the file ReadLocationFile reads, which the LocationFile test depends
    // on.
    void LocationFile(const char* suffix, const std::string& content) {
        ASSERT_TRUE(standin_home::WriteFileBytes(scratch_.path() + suffix, Text(content)));
    }
    void JavaSoft(const char* key, const std::string& version, const std::string& home) {
        registry_.SetString(HKEY_LOCAL_MACHINE, std::string(key) + "\\" + version, "JavaHome",
                            Home(home));
    }
    void CurrentVersion(const char* key, const std::string& version) {
        registry_.SetString(HKEY_LOCAL_MACHINE, key, "CurrentVersion", version);
    }
    // For example, "<scratch>\picked\bin\java.exe" becomes the subkey "…\locatedjvms\<scratch with
    // slashes>/picked/bin/java.exe" in the given hive.
    void Located(HKEY hive, const std::string& home) {
        std::string javaExe = Home(home) + "\\bin\\java.exe";
        registry_.CreateKey(hive, kLocatedKey + Replace(javaExe, "\\", "/"));
    }
    // `directories` is a semicolon-separated list, with placeholders expanded before it is
    // written.
    void Installations(HKEY hive, const std::string& directories) {
        registry_.SetString(hive, kInstallationsKey, kGroup, Text(directories));
    }

  private:
    search_test::ScratchDirectory scratch_;
    search_test::EnvironmentScope environment_;
    search_test::RegistryScope registry_;
    std::map<ConfigId, std::string> savedConfig_;
};

// One parameterised case. The expected foundBy values used below are 0 when nothing is found, 1
// for PATH, 2 for location entries and location files, 3 for environment variables, and 4 for
// registry results.
struct Scenario {
    const char* name;
    void (*arrange)(SearchWorld&);
    int foundBy;
    const char* javaExe;    // below the scratch directory; "" when nothing is found
    const char* foundName;  // with "{root}" / "{rel}"
};

// Each arrange builds a fresh world. A scenario that does not set kCfgSearchSequence runs with
// that entry absent, because the constructor cleared the map.
const Scenario kScenarios[] = {
    {"EnvironmentEntryAfterEmptyRegistry",
     [](SearchWorld& w) {
         w.Runtime("jre16", "1.6.0_20");
         // No JavaSoft entries exist, so the "Y" entry yields nothing and the search moves on. The
         // found name is then the variable's name, not its value.
         w.Config(kCfgSearchSequence, "Y;EJAVA_HOME;EJDK_HOME;");
         w.Env("JAVA_HOME", "{root}\\jre16");
     },
     3, "jre16\\bin\\java.exe", "JAVA_HOME"},
    {"EnvironmentValueWithForwardSlashes",
     [](SearchWorld& w) {
         w.Runtime("jre16", "1.6.0_20");
         w.Config(kCfgSearchSequence, "EQLN_T_UNSET;EQLN_T_HOME");
         // The value has forward slashes, yet the expected java.exe path has backslashes, because
         // it is built from Home().
         w.Env("QLN_T_HOME", Replace(w.Home("jre16"), "\\", "/"));
     },
     3, "jre16\\bin\\java.exe", "QLN_T_HOME"},
    {"EnvironmentRejectsPreReleaseWhereLocationAcceptsIt",
     [](SearchWorld& w) {
         // "1.7.0-ea" is refused when reached through the environment entry but accepted as an "A"
         // location. That is why the result is 2 with the location text as the found name.
         w.Runtime("ea", "1.7.0-ea");
         w.Config(kCfgSearchSequence, "EQLN_T_HOME;A{root}\\ea");
         w.Env("QLN_T_HOME", "{root}\\ea");
     },
     2, "ea\\bin\\java.exe", "{root}\\ea"},
    {"ExpandedLocationEntry",
     [](SearchWorld& w) {
         w.Runtime("jre", "1.6.0_20");
         // ${QLN_T_DIR} inside the entry is expanded from the environment before the location is
         // tested.
         w.Config(kCfgSearchSequence, "R${QLN_T_DIR}\\jre");
         w.Env("QLN_T_DIR", "{root}");
     },
     2, "jre\\bin\\java.exe", "{root}\\jre"},
    {"JavaOnPath",
     [](SearchWorld& w) {
         w.Runtime("onpath", "1.6.0_20");
         w.Config(kCfgSearchSequence, "Bnowhere;S");
         // Puts the runtime's bin directory in front of the inherited PATH, so the "S" entry finds
         // it once "Bnowhere" fails. In that case the found name stays empty.
         w.Env("PATH", "{root}\\onpath\\bin;" + search_test::EnvironmentScope::Get("PATH"));
     },
     1, "onpath\\bin\\java.exe", ""},
    {"PreferredLocationComesFirst",
     [](SearchWorld& w) {
         w.Runtime("pref", "1.6.0_20");
         w.Runtime("env", "1.6.0_20");
         // Only the first line counts, and its "\r\n" is stripped. The location file is tried
         // before the sequence, so JAVA_HOME is never reached.
         w.LocationFile(kPreferredLocationFile, "{root}\\pref\r\n\r\nignored\r\n");
         w.Config(kCfgSearchSequence, "EJAVA_HOME");
         w.Env("JAVA_HOME", "{root}\\env");
     },
     2, "pref\\bin\\java.exe", "{root}\\pref"},
    {"PreferredLocationBelowMinimumIsPassedOver",
     [](SearchWorld& w) {
         w.Runtime("old", "1.4.2_19");
         w.Runtime("env", "1.6.0_20");
         // A 1.4.2 runtime is below the minimum of 1.5, so the preferred location is skipped and
         // JAVA_HOME wins with code 3.
         w.LocationFile(kPreferredLocationFile, "{root}\\old\n");
         w.Config(kCfgSearchSequence, "EJAVA_HOME");
         w.Env("JAVA_HOME", "{root}\\env");
     },
     3, "env\\bin\\java.exe", "JAVA_HOME"},
    {"InstallerLocationAfterTheSequence",
     [](SearchWorld& w) {
         w.Runtime("inst", "1.6.0_20");
         w.Runtime("old", "1.4.2");
         // The installer location file is tried after the sequence's entries but before the
         // fallback pass.
         w.LocationFile(kInstallerLocationFile, "{root}\\inst");
         // The relative entry would be accepted by the fallback pass, which comes later.
         w.Config(kCfgSearchSequence, "EQLN_T_UNSET;B{rel}\\old");
     },
     2, "inst\\bin\\java.exe", "{root}\\inst"},
    {"RelativeBEntryTooOldIsAcceptedByFallback",
     [](SearchWorld& w) {
         // A too-old relative "B" entry fails on the first pass and is accepted on the fallback
         // pass. That pass comes after "EQLN_T_UNSET" has also failed.
         w.Runtime("old", "1.4.2");
         w.Config(kCfgSearchSequence, "B{rel}\\old;EQLN_T_UNSET");
     },
     2, "old\\bin\\java.exe", "{rel}\\old"},
    {"RelativeAEntryTakesPartInFallback",
     [](SearchWorld& w) {
         w.Runtime("old", "1.4.2");
         w.Config(kCfgSearchSequence, "A{rel}\\old");
     },
     2, "old\\bin\\java.exe", "{rel}\\old"},
    {"AbsoluteAEntryNeverTakesPartInFallback",
     [](SearchWorld& w) {
         w.Runtime("old", "1.4.2");
         // Neither the absolute "A" entry nor the absolute "R" entry is reconsidered by the
         // fallback, so the too-old runtime leaves nothing found.
         w.Config(kCfgSearchSequence, "A{root}\\old;R{root}\\old");
     },
     0, "", ""},
    {"AbsoluteBEntryTakesPartInFallback",
     [](SearchWorld& w) {
         w.Runtime("old", "1.4.2");
         w.Config(kCfgSearchSequence, "A{root}\\old;B{root}\\old");
     },
     2, "old\\bin\\java.exe", "{root}\\old"},
    {"JavaSoftVersionsTriedGreatestByteWiseFirst",
     [](SearchWorld& w) {
         // Version strings are compared byte by byte. "1.6.0_4" is greater than "1.6.0_31" because
         // '4' beats '3' at the first difference, so u4 wins despite its lower update number.
         w.Runtime("u31", "1.6.0_31");
         w.Runtime("u4", "1.6.0_4");
         w.JavaSoft(kJreKey, "1.6.0_31", "u31");
         w.JavaSoft(kJreKey, "1.6.0_4", "u4");
         w.Config(kCfgSearchSequence, "Y");
     },
     4, "u4\\bin\\java.exe", ""},
    {"JavaSoftEqualCurrentVersionsChooseTheJreKey",
     [](SearchWorld& w) {
         w.Runtime("jdk", "1.6.0_20", true);
         w.Runtime("jre", "1.6.0_20");
         // The two keys have equal CurrentVersion values, and the tie goes to the JRE key.
         w.JavaSoft(kJdkKey, "1.6", "jdk");
         w.JavaSoft(kJreKey, "1.6", "jre");
         w.CurrentVersion(kJdkKey, "1.6");
         w.CurrentVersion(kJreKey, "1.6");
         w.Config(kCfgSearchSequence, "Y");
     },
     4, "jre\\bin\\java.exe", ""},
    {"JavaSoftGreaterJdkCurrentVersionChoosesTheJdk",
     [](SearchWorld& w) {
         w.Runtime("jdk", "1.7.0", true);
         w.Runtime("jre", "1.6.0_20");
         // The JDK key's CurrentVersion, 1.7, beats the JRE key's 1.6. The java.exe found is the
         // one inside the JDK's jre directory.
         w.JavaSoft(kJdkKey, "1.7", "jdk");
         w.JavaSoft(kJreKey, "1.6", "jre");
         w.CurrentVersion(kJdkKey, "1.7");
         w.CurrentVersion(kJreKey, "1.6");
         w.Config(kCfgSearchSequence, "Y");
     },
     4, "jdk\\jre\\bin\\java.exe", ""},
    {"JdkRequiredIgnoresTheJreKey",
     [](SearchWorld& w) {
         w.Runtime("jdk", "1.6.0_10", true);
         w.Runtime("jre", "1.6.0_20");
         w.JavaSoft(kJdkKey, "1.6.0_10", "jdk");
         w.JavaSoft(kJreKey, "1.6.0_20", "jre");
         w.CurrentVersion(kJreKey, "1.6.0_20");
         // Requiring a JDK makes the newer JRE entry irrelevant, even though only the JRE key has
         // a CurrentVersion.
         w.Config(kCfgRequireJdk, "1");
         w.Config(kCfgSearchSequence, "Y");
     },
     4, "jdk\\jre\\bin\\java.exe", ""},
    {"LocatedRuntimeWinsOverJavaSoftOfEqualVersion",
     [](SearchWorld& w) {
         w.Runtime("sun", "1.6.0_20");
         w.Runtime("picked", "1.6.0_20");
         // A runtime recorded under locatedjvms beats a JavaSoft entry of the same version.
         w.JavaSoft(kJreKey, "1.6.0_20", "sun");
         w.Located(HKEY_CURRENT_USER, "picked");
         w.Config(kCfgSearchSequence, "Y");
     },
     4, "picked\\bin\\java.exe", ""},
    {"NewerJavaSoftWinsOverLocatedRuntime",
     [](SearchWorld& w) {
         w.Runtime("sun", "1.7.0_01");
         w.Runtime("picked", "1.6.0_20");
         // The higher JavaSoft version wins over the located runtime.
         w.JavaSoft(kJreKey, "1.7.0_01", "sun");
         w.Located(HKEY_CURRENT_USER, "picked");
         w.Config(kCfgSearchSequence, "Y");
     },
     4, "sun\\bin\\java.exe", ""},
    {"LocatedInBothHivesMachineWinsATie",
     [](SearchWorld& w) {
         w.Runtime("user", "1.6.0_20");
         w.Runtime("machine", "1.6.0_20");
         w.Located(HKEY_CURRENT_USER, "user");
         // The same version is located in both hives, and the machine hive wins the tie.
         w.Located(HKEY_LOCAL_MACHINE, "machine");
         w.Config(kCfgSearchSequence, "Y");
     },
     4, "machine\\bin\\java.exe", ""},
    {"LocatedNewerUserRuntimeWinsOverMachine",
     [](SearchWorld& w) {
         w.Runtime("user", "1.7.0");
         w.Runtime("machine", "1.6.0_20");
         // A newer version in the user hive beats the machine hive.
         w.Located(HKEY_CURRENT_USER, "user");
         w.Located(HKEY_LOCAL_MACHINE, "machine");
         w.Config(kCfgSearchSequence, "Y");
     },
     4, "user\\bin\\java.exe", ""},
    {"EarlierInstallationOfTheUser",
     [](SearchWorld& w) {
         w.Runtime("second\\jre", "1.6.0_20");
         w.Runtime("old\\jre", "1.4.2");
         // Each directory is tried for a "jre" subdirectory. "missing" does not exist and "old" is
         // 1.4.2, below the minimum, so "second" is chosen.
         w.Installations(HKEY_CURRENT_USER, "{root}\\missing;{root}\\old;{root}\\second");
     },
     4, "second\\jre\\bin\\java.exe", ""},
    {"EarlierInstallationOfTheMachine",
     [](SearchWorld& w) {
         w.Runtime("inst\\jre", "1.6.0_20");
         w.Installations(HKEY_LOCAL_MACHINE, "{root}\\inst");
     },
     4, "inst\\jre\\bin\\java.exe", ""},
    {"TarrowJavaHomeAfterEverythingElse",
     [](SearchWorld& w) {
         w.Runtime("t", "1.6.0_20");
         w.Runtime("q", "1.6.0_20");
         // ";;" holds only empty entries. TARROW_JAVA_HOME is then consulted before
         // QUILLON_JAVA_HOME.
         w.Config(kCfgSearchSequence, ";;");
         w.Env("TARROW_JAVA_HOME", "{root}\\t");
         w.Env("QUILLON_JAVA_HOME", "{root}\\q");
     },
     3, "t\\bin\\java.exe", "TARROW_JAVA_HOME"},
    {"QuillonJavaHomeLast",
     [](SearchWorld& w) {
         w.Runtime("q", "1.6.0_20");
         w.Env("QUILLON_JAVA_HOME", "{root}\\q");
     },
     3, "q\\bin\\java.exe", "QUILLON_JAVA_HOME"},
    {"NothingFound",
     [](SearchWorld& w) {
         w.Runtime("old", "1.4.2");
         // Every step fails: JAVA_HOME is unset, the absolute "A" runtime is too old and skipped
         // by the fallback, and TARROW_JAVA_HOME points at the same too-old runtime.
         w.Config(kCfgSearchSequence, "EJAVA_HOME;A{root}\\old;Xwhatever");
         w.Env("TARROW_JAVA_HOME", "{root}\\old");
     },
     0, "", ""},
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class SearchOrder : public testing::TestWithParam<Scenario> {};

TEST_P(SearchOrder, FindsTheExpectedRuntime) {
    const Scenario& scenario = GetParam();
    SearchWorld world;
    scenario.arrange(world);
    // An ASSERT inside arrange only returns from the helper or lambda. This line stops the test
    // before it searches a half-built world.
    ASSERT_FALSE(HasFatalFailure());

    // The buffers start zeroed, so an empty found name compares equal to "".
    std::vector<char> javaExe(kSearchBufferSize, '\0');
    std::vector<char> foundName(kSearchBufferSize, '\0');
    int foundBy = SearchJvm(javaExe.data(), foundName.data(), RunState());

    EXPECT_EQ(foundBy, scenario.foundBy);
    if (scenario.foundBy != kFoundNothing) {
        // The expected path is lowered because SearchJvm reports java.exe in lower case. The found
        // name is compared as written.
        EXPECT_EQ(javaExe.data(), Lower(world.Home(scenario.javaExe)));
        EXPECT_EQ(foundName.data(), world.Text(scenario.foundName));
    }
}

// Scenario names become the test names, so each must be a valid gtest name made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, SearchOrder, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

TEST(SearchLog, WritesEachStepOfTheSearch) {
    SearchWorld world;
    world.Runtime("old", "1.4.2");
    world.Config(kCfgSearchSequence, "B{rel}\\old");
    // Points at a missing directory, so the preferred location is logged, fails, and the sequence
    // runs.
    world.LocationFile(kPreferredLocationFile, "{root}\\missing");
    search_test::LogTail log;
    std::vector<char> javaExe(kSearchBufferSize, '\0');
    std::vector<char> foundName(kSearchBufferSize, '\0');
    ASSERT_EQ(SearchJvm(javaExe.data(), foundName.data(), RunState()), kFoundAtLocation);

    std::string text = log.Text();
    const std::string rel = world.Text("{rel}\\old");
    const std::string expected[] = {
        "Searching for a JVM",
        "Has preferred location " + world.Text("{root}\\missing"),
        "Testing location " + rel + " (type B)",
        "Testing relative location " + rel,
        std::string(javaExe.data()) + " exists",
    };
    // Each line is searched for only after the end of the previous match, which checks the order.
    // When a line is missing, `at` stays put so the remaining lines are still checked.
    size_t at = 0;
    for (const std::string& line : expected) {
        size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        if (found != std::string::npos) at = found + line.size();
    }
    // The search must return before logging the end of the sequence.
    EXPECT_EQ(text.find("Search sequence finished"), std::string::npos);
}

TEST(SearchLog, LogsBothRegistryCandidates) {
    SearchWorld world;
    world.Runtime("sun", "1.6.0_20");
    world.Runtime("picked", "1.6.0_20");
    world.JavaSoft(kJreKey, "1.6.0_20", "sun");
    world.Located(HKEY_CURRENT_USER, "picked");
    world.Config(kCfgSearchSequence, "Y");
    search_test::LogTail log;
    std::vector<char> javaExe(kSearchBufferSize, '\0');
    std::vector<char> foundName(kSearchBufferSize, '\0');
    ASSERT_EQ(SearchJvm(javaExe.data(), foundName.data(), RunState()), kFoundInRegistry);
    // Both registry candidates are logged, with the lowered java.exe path and the version, even
    // though only one is chosen.
    EXPECT_TRUE(log.Contains("found sun " + Lower(world.Home("sun\\bin\\java.exe")) + " 1.6.0_20"));
    EXPECT_TRUE(
        log.Contains("found located " + Lower(world.Home("picked\\bin\\java.exe")) + " 1.6.0_20"));
}

TEST(SearchLog, LogsEarlierInstallationsBeforeTheEndOfTheSequence) {
    SearchWorld world;
    world.Runtime("inst\\jre", "1.6.0_20");
    world.Installations(HKEY_CURRENT_USER, "{root}\\inst");
    search_test::LogTail log;
    std::vector<char> javaExe(kSearchBufferSize, '\0');
    std::vector<char> foundName(kSearchBufferSize, '\0');
    ASSERT_EQ(SearchJvm(javaExe.data(), foundName.data(), RunState()), kFoundInRegistry);
    // The directory list is logged as read from the registry, not lowered. The chosen java.exe
    // path is lowered.
    EXPECT_TRUE(log.Contains("found installations: " + world.Home("inst")));
    EXPECT_TRUE(log.Contains("found JRE from previous installation (user) " +
                             Lower(world.Home("inst\\jre\\bin\\java.exe"))));
    EXPECT_FALSE(log.Contains("Search sequence finished"));
}

// The same buffer is reused. A missing file and an empty file both give false. "\r\n" gives true
// and an empty line. In "c:\\java\\jre6\r\r\nsecond" both carriage returns are stripped, and the
// text after the first newline is ignored.
TEST(LocationFile, ReadsOnlyTheFirstLineWithoutLineEnds) {
    SearchWorld world;
    char line[kSearchBufferSize];
    EXPECT_FALSE(ReadLocationFile(line, kPreferredLocationFile));  // missing
    world.LocationFile(kPreferredLocationFile, "");
    EXPECT_FALSE(ReadLocationFile(line, kPreferredLocationFile));  // empty
    world.LocationFile(kPreferredLocationFile, "\r\n");
    EXPECT_TRUE(ReadLocationFile(line, kPreferredLocationFile));  // a line, emptied by stripping
    EXPECT_STREQ(line, "");
    world.LocationFile(kInstallerLocationFile, "c:\\java\\jre6\r\r\nsecond");
    EXPECT_TRUE(ReadLocationFile(line, kInstallerLocationFile));
    EXPECT_STREQ(line, "c:\\java\\jre6");
}

}  // namespace
}  // namespace qln
