// Loading jvm.dll from stand-in runtimes: the sub-directory order, the JDK's own runtime,
// PATH in both environment views, and the failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "diag/errors.h"
#include "jvm/jvm_load_win.h"
#include "jvm/jvm_search.h"
#include "search_test_support.h"
#include "standin_home.h"

namespace qln {
namespace {

using search_test::Lower;

// Reads PATH through the C runtime's environment, one of the two views the tests compare after
// LoadDLL edits PATH; an unset PATH reads as an empty string.
std::string CrtPath() {
    const char* value = std::getenv("PATH");
    return value ? value : "";
}

// Returns the file of the module that contains the address, or an empty string when no module
// does; the unchanged-refcount flag means the handle needs no FreeLibrary.
std::string ModuleFileOf(void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(address), &module)) {
        return "";
    }
    char path[MAX_PATH * 2];
    // The returned length excludes the terminator and is zero on failure, so a failed lookup also
    // yields an empty string.
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, length);
}

// Lets a test check which jvm.dll actually supplied the entry point that LoadDLL stored.
std::string ModuleFileOf(CreateJavaVMFn entry) {
    return ModuleFileOf(reinterpret_cast<void*>(entry));
}

// Positions of the fragments in the text; each must follow the one before.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& fragments) {
    // Search start, moved past each match so the next fragment must lie after it; on a miss it
    // stays put and later fragments are still searched from there.
    size_t at = 0;
    for (const std::string& fragment : fragments) {
        size_t found = text.find(fragment, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << fragment << "\n"
                                            << text;
        if (found != std::string::npos) at = found + fragment.size();
    }
}

// Each test gets its own scratch directory, a configuration holding only a 1.5 minimum version, a
// PATH that is put back afterwards and an empty RunState.
class JvmLoad : public testing::Test {
  protected:
    JvmLoad() : scratch_("qln_load_") {}

    void SetUp() override {
        // The shared launcher configuration is saved here and restored in TearDown, so settings a
        // test adds do not leak into other tests.
        savedConfig_ = TheLauncherConfig().narrow;
        TheLauncherConfig().narrow.clear();
        TheLauncherConfig().narrow[kCfgMinJavaVersion] = "1.5";
        // Registering PATH with environment_ before LoadDLL appends to it lets the scope put the
        // original value back.
        environment_.Set("PATH", search_test::EnvironmentScope::Get("PATH"));  // restored later
        run_ = RunState();
    }
    // Modules are freed first because a loaded jvm.dll keeps its file locked, which would stop the
    // scratch directory from being removed.
    void TearDown() override {
        // Unload what the test loaded, so the scratch directory can go.
        for (const std::string& dll : loadable_) {
            // Only a module already loaded from that exact path has a handle; paths that never
            // loaded are skipped.
            HMODULE module = GetModuleHandleA(dll.c_str());
            if (module != nullptr) FreeLibrary(module);
        }
        run_ = RunState();
        TheLauncherConfig().narrow = savedConfig_;
        // Cached version results for the scratch paths are dropped so a later test that reuses a
        // path does not see this test's versions.
        search_test::ForgetCachedVersions(scratch_.path());
    }

    // Records the expected jvm.dll path of each sub-directory for TearDown; for a JDK the runtime
    // sits in home\jre, so name "jdk" with sub-directory "client" gives
    // scratch\jdk\jre\bin\client\jvm.dll.
    std::string MakeHome(const std::string& name, standin_home::HomeOptions options) {
        std::string home = scratch_.path() + "\\" + name;
        EXPECT_TRUE(standin_home::MakeJavaHome(home, options));
        std::string runtime = options.jdk ? home + "\\jre" : home;
        for (const std::string& sub : options.jvmSubdirs) {
            loadable_.push_back(runtime + "\\bin\\" + sub + "\\jvm.dll");
        }
        return home;
    }
    // Builds a plain runtime home whose options are left at their defaults except for the
    // sub-directories.
    std::string MakeHome(const std::string& name, std::vector<std::string> jvmSubdirs) {
        standin_home::HomeOptions options;
        options.jvmSubdirs = std::move(jvmSubdirs);
        return MakeHome(name, options);
    }

    search_test::ScratchDirectory scratch_;
    search_test::EnvironmentScope environment_;
    std::map<ConfigId, std::string> savedConfig_;
    // Every jvm.dll a test may have loaded, freed in TearDown.
    std::vector<std::string> loadable_;
    // Receives what LoadDLL found: the entry point and JreHome.
    RunState run_;
};

// Server is listed before classic, yet hotspot and client are tried first, and server loads before
// classic is ever reached.
TEST_F(JvmLoad, TriesSubdirectoriesInOrderUntilOneLoads) {
    standin_home::HomeOptions options;
    options.version = "1.4.2";  // a handed-in directory is never version-checked
    options.jvmSubdirs = {"server", "classic"};
    const std::string home = MakeHome("jre", options);
    // The log and the module path show the bin directory in lower case, so expectations are built
    // from the lowered home.
    const std::string bin = Lower(home) + "\\bin";
    const std::string oldPath = search_test::EnvironmentScope::Get("PATH");
    search_test::LogTail log;

    // The third argument is false, so the location is a runtime directory, logged as "java exe:
    // 0".
    ASSERT_TRUE(LoadDLL(false, home.c_str(), false, run_));

    ExpectInOrder(log.Text(), {
                                  "LoadDLL (0, " + home + ", 0)",
                                  "Got JRE location " + home + " (java exe: 0)",
                                  "MinVersion: 1.5, MaxVersion: ",
                                  "Trying to load JVM-DLL from " + bin + "\\java.exe",
                                  "Setting PATH " + oldPath + ";" + bin,
                                  "Trying " + bin + "\\hotspot\\jvm.dll (exists 0)",
                                  "Trying " + bin + "\\client\\jvm.dll (exists 0)",
                                  "Trying " + bin + "\\server\\jvm.dll (exists 1)",
                                  "Loading of JVM-DLL successful",
                              });
    EXPECT_FALSE(log.Contains("classic"));
    ASSERT_NE(run_.createJavaVMEntry, nullptr);
    EXPECT_EQ(Lower(ModuleFileOf(run_.createJavaVMEntry)), bin + "\\server\\jvm.dll");
    // JreHome is the bin directory followed by "\..", left unnormalised.
    EXPECT_STREQ(run_.JreHome, (bin + "\\..").c_str());
    // A directory location is used without running its java.exe.
    EXPECT_TRUE(standin_home::ReadRuns(home + "\\bin").empty()) << "java.exe was run";
    // Both views of the environment end with the bin directory.
    EXPECT_EQ(search_test::EnvironmentScope::Get("PATH"), oldPath + ";" + bin);
    EXPECT_EQ(CrtPath(), oldPath + ";" + bin);
}

// A configured sub-directory is tried ahead of the table, and a missing one does not stop the
// table from being tried afterwards.
TEST_F(JvmLoad, ConfiguredSubdirectoryIsTriedFirstThenTheWholeTable) {
    const std::string home = MakeHome("jre", std::vector<std::string>{"client", "server"});
    const std::string bin = Lower(home) + "\\bin";
    TheLauncherConfig().narrow[kCfgPreferredJvmDir] = "server";
    search_test::LogTail log;
    ASSERT_TRUE(LoadDLL(false, home.c_str(), false, run_));
    // Server is the preferred directory and exists, so exactly one jvm.dll probe is logged.
    EXPECT_EQ(log.Count("\\jvm.dll (exists"), 1u);
    EXPECT_TRUE(log.Contains("Trying " + bin + "\\server\\jvm.dll (exists 1)"));
    EXPECT_EQ(Lower(ModuleFileOf(run_.createJavaVMEntry)), bin + "\\server\\jvm.dll");

    const std::string other = MakeHome("other", std::vector<std::string>{"client"});
    const std::string otherBin = Lower(other) + "\\bin";
    // "custom" does not exist, so its probe fails and the table follows, from hotspot until client
    // loads.
    TheLauncherConfig().narrow[kCfgPreferredJvmDir] = "custom";
    search_test::LogTail secondLog;
    ASSERT_TRUE(LoadDLL(false, other.c_str(), false, run_));
    ExpectInOrder(secondLog.Text(), {
                                        "Trying " + otherBin + "\\custom\\jvm.dll (exists 0)",
                                        "Trying " + otherBin + "\\hotspot\\jvm.dll (exists 0)",
                                        "Trying " + otherBin + "\\client\\jvm.dll (exists 1)",
                                    });
}

// The JDK's bin has no jvm.dll; after that attempt fails, PATH is put back before the JDK's
// jre\bin is appended and searched.
TEST_F(JvmLoad, JdkWithoutJvmDllInItsBinLoadsThroughItsOwnRuntime) {
    standin_home::HomeOptions options;
    options.jdk = true;
    const std::string jdk = MakeHome("jdk", options);
    const std::string javaExe = jdk + "\\bin\\java.exe";
    const std::string bin = Lower(jdk) + "\\bin";
    const std::string runtimeBin = bin + "\\..\\jre\\bin";
    const std::string oldPath = search_test::EnvironmentScope::Get("PATH");
    search_test::LogTail log;

    // The third argument is true, so the location is a java.exe rather than a directory.
    ASSERT_TRUE(LoadDLL(false, javaExe.c_str(), true, run_));

    ExpectInOrder(log.Text(), {
                                  "LoadDLL (0, " + javaExe + ", 1)",
                                  "Trying " + bin + "\\jrockit\\jvm.dll (exists 0)",
                                  "Setting PATH " + oldPath,
                                  "Setting PATH " + oldPath + ";" + runtimeBin,
                                  "Trying " + runtimeBin + "\\hotspot\\jvm.dll (exists 0)",
                                  "Trying " + runtimeBin + "\\client\\jvm.dll (exists 1)",
                              });
    // PATH was restored after the first attempt, so it carries only the runtime's bin.
    EXPECT_EQ(search_test::EnvironmentScope::Get("PATH"), oldPath + ";" + runtimeBin);
    // The C runtime's view has to match the process environment after both the restore and the
    // append.
    EXPECT_EQ(CrtPath(), oldPath + ";" + runtimeBin);
    // A handed-in java.exe is always run: the cache is not used.
    EXPECT_EQ(standin_home::ReadRuns(jdk + "\\bin").size(), 1u);
    EXPECT_STREQ(run_.JreHome, (bin + "\\..").c_str());
}

// A jvm.dll that exists but cannot be loaded is logged with its error code, the rest of the table
// is still tried, and PATH ends as it began.
TEST_F(JvmLoad, UnloadableJvmDllFailsAndRestoresPath) {
    const std::string home = MakeHome("jre", std::vector<std::string>{"client"});
    // Not an image this process can load (as a 64-bit jvm.dll would not be).
    ASSERT_TRUE(
        standin_home::WriteFileBytes(home + "\\bin\\client\\jvm.dll", std::string(4096, '\x64')));
    const std::string bin = Lower(home) + "\\bin";
    const std::string oldPath = search_test::EnvironmentScope::Get("PATH");
    search_test::LogTail log;

    EXPECT_FALSE(LoadDLL(false, home.c_str(), false, run_));

    ExpectInOrder(log.Text(), {
                                  "Trying " + bin + "\\client\\jvm.dll (exists 1)",
                                  "Failed with error code ",
                                  "Trying " + bin + "\\jrockit\\jvm.dll (exists 0)",
                                  "Setting PATH " + oldPath,
                                  "ERROR: Could not get DLL-Handle.",
                                  "ERROR: Could not load functions",
                              });
    // The load fails, so no success is logged and both views of PATH return to the value from
    // before the call.
    EXPECT_FALSE(log.Contains("Loading of JVM-DLL successful"));
    EXPECT_EQ(search_test::EnvironmentScope::Get("PATH"), oldPath);
    EXPECT_EQ(CrtPath(), oldPath);
    EXPECT_EQ(run_.createJavaVMEntry, nullptr);
    // The rejected runtime is still named as the home until another load succeeds.
    EXPECT_STREQ(run_.JreHome, (bin + "\\..").c_str());
}

// A valid system DLL placed as jvm.dll loads, so the handle is obtained, but the entry-point
// lookup fails.
TEST_F(JvmLoad, LibraryWithoutTheEntryPointIsRejected) {
    const std::string home = MakeHome("jre", std::vector<std::string>{});
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    const std::string dll = home + "\\bin\\client\\jvm.dll";
    ASSERT_TRUE(standin_home::MakeDirectories(home + "\\bin\\client"));
    ASSERT_TRUE(CopyFileA((std::string(system) + "\\version.dll").c_str(), dll.c_str(), FALSE));
    // MakeHome was given no sub-directories, so this copy is listed for TearDown by hand.
    loadable_.push_back(dll);
    search_test::LogTail log;

    EXPECT_FALSE(LoadDLL(false, home.c_str(), false, run_));

    EXPECT_TRUE(log.Contains("ERROR: Could not load functions"));
    EXPECT_FALSE(log.Contains("Could not get DLL-Handle."));
    EXPECT_EQ(run_.createJavaVMEntry, nullptr);
}

// The failed load runs first so that the restore is checked with the long value, and the later
// success checks the append.
TEST_F(JvmLoad, VeryLongPathIsExtendedAndRestoredWithoutLoss) {
    // Far beyond any fixed 16384-byte buffer, close to the 32767-character limit.
    std::string longPath = search_test::EnvironmentScope::Get("PATH");
    while (longPath.size() < 30000) longPath += ";c:\\some\\directory\\that\\is\\not\\there";
    environment_.Set("PATH", longPath);
    const std::string good = MakeHome("good", std::vector<std::string>{"client"});
    const std::string bad = MakeHome("bad", std::vector<std::string>{});
    const std::string goodBin = Lower(good) + "\\bin";

    // The "bad" home has no jvm.dll, so this load fails and must leave the long PATH untouched in
    // both views.
    EXPECT_FALSE(LoadDLL(false, bad.c_str(), false, run_));
    EXPECT_EQ(search_test::EnvironmentScope::Get("PATH"), longPath);
    EXPECT_EQ(CrtPath(), longPath);

    ASSERT_TRUE(LoadDLL(false, good.c_str(), false, run_));
    EXPECT_EQ(search_test::EnvironmentScope::Get("PATH"), longPath + ";" + goodBin);
    EXPECT_EQ(CrtPath(), longPath + ";" + goodBin);
}

// A handed-in java.exe is version-checked, and 1.4.2_19 is below the 1.5 minimum, so it is
// rejected before any DLL is tried.
TEST_F(JvmLoad, HandedInJavaExeBelowTheMinimumIsUnusable) {
    standin_home::HomeOptions options;
    options.version = "1.4.2_19";
    const std::string home = MakeHome("old", options);
    const std::string javaExe = home + "\\bin\\java.exe";
    search_test::LogTail log;
    EXPECT_FALSE(LoadDLL(false, javaExe.c_str(), true, run_));
    EXPECT_TRUE(log.Contains("ERROR: Provided JVM unusable"));
    EXPECT_FALSE(log.Contains("Trying to load JVM-DLL"));
}

TEST_F(JvmLoad, WithoutLocationTheSearchDecides) {
    // This scope is local to the test and unsets the home variables, so none of them from the
    // surrounding environment steers the search.
    search_test::EnvironmentScope environment;
    for (const char* name : {"TARROW_JAVA_HOME", "QUILLON_JAVA_HOME", "QLN_T_HOME"}) {
        environment.Unset(name);
    }
    TheLauncherConfig().narrow[kCfgLocationBaseDir] = scratch_.path();
    // The leading E is the location type and the rest names the variable, as the later "Testing
    // location QLN_T_HOME (type E)" line shows.
    TheLauncherConfig().narrow[kCfgSearchSequence] = "EQLN_T_HOME";
    {
        // The first log is kept in its own block, so the second one sees only the successful
        // search.
        search_test::LogTail log;
        // A null location leaves the choice to the configured search, which finds nothing while
        // QLN_T_HOME is unset.
        EXPECT_FALSE(LoadDLL(false, nullptr, false, run_));
        EXPECT_TRUE(log.Contains("LoadDLL (0, (null), 0)"));
        EXPECT_TRUE(log.Contains("ERROR: No JVM found"));
    }
    const std::string home = MakeHome("jre", std::vector<std::string>{"client"});
    // Once the variable names a runtime with a client jvm.dll, the same search succeeds.
    environment.Set("QLN_T_HOME", home);
    search_test::LogTail log;
    EXPECT_TRUE(LoadDLL(false, nullptr, false, run_));
    EXPECT_TRUE(log.Contains("Testing location QLN_T_HOME (type E)"));
    EXPECT_TRUE(log.Contains("Loading of JVM-DLL successful"));
}

// The messages appear only when asked for. Each check runs in a child process whose
// standard error is matched; the child leaves its runtimes in a fixed directory that
// this test removes.
TEST(JvmLoadMessages, ShowsConfiguredMessagesWhenAsked) {
    // A fixed directory beside the test executable, not the fixture's scratch directory, holds the
    // runtimes the child processes use.
    const std::string root = search_test::ExeDirectory() + "\\qln_load_messages";
    standin_home::HomeOptions old;
    old.version = "1.4.2";
    ASSERT_TRUE(standin_home::MakeJavaHome(root + "\\old", old));
    ASSERT_TRUE(standin_home::MakeJavaHome(root + "\\damaged"));
    ASSERT_TRUE(standin_home::WriteFileBytes(root + "\\damaged\\bin\\client\\jvm.dll",
                                             std::string(4096, 'x')));
    const std::string oldExe = root + "\\old\\bin\\java.exe";
    const std::string damagedExe = root + "\\damaged\\bin\\java.exe";
    auto& config = TheLauncherConfig().narrow;
    config[kCfgMinJavaVersion] = "1.5";
    config[kErrNoJvm] = "No JVM found, install a {0}-bit runtime";
    config[kErrJvmDamaged] = "The JVM at {0} is damaged";
    config[kErrJvmStart] = "Starting the JVM failed";
    SetErrorDialogs(false);  // messages go to standard error
    RunState run;

    // The old runtime fails the 1.5 minimum, so the "no JVM" message is shown with its placeholder
    // filled in as 32.
    EXPECT_EXIT(
        {
            LoadDLL(true, oldExe.c_str(), true, run);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "No JVM found, install a 32-bit runtime");
    // The damaged jvm.dll yields the damaged message with the java.exe path in the placeholder;
    // the dots in the pattern stand for the backslashes.
    EXPECT_EXIT(
        {
            LoadDLL(true, damagedExe.c_str(), true, run);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "The JVM at .*damaged.bin.java.exe is damaged");
    // The same failing call also reports that starting the JVM failed.
    EXPECT_EXIT(
        {
            LoadDLL(true, damagedExe.c_str(), true, run);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "Starting the JVM failed");
    // With the first argument false the same failure prints nothing, so standard error holds only
    // "done".
    EXPECT_EXIT(
        {
            LoadDLL(false, damagedExe.c_str(), true, run);
            std::fputs("done", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^done$");
    // The configuration is cleared rather than restored, and the shared directory is removed only
    // after every child has run.
    config.clear();
    search_test::ForgetCachedVersions(root);
    search_test::RemoveTree(root);
}

}  // namespace
}  // namespace qln
