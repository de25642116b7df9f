/*
 * Checks how a Java launch is put together: the parameter list passed to the launcher's main
 * class, the -D system property options, the native library path, and the launcher class picked by
 * kind. The fixture clears the shared launcher configuration before each test and runs
 * JavaVMLauncher over fake file and system objects, so results depend only on the ids set through
 * Config.
 */
#include "launch/java_launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "launch/jvm_create.h"
#include "launch_fakes.h"

namespace qln {
namespace {

class LauncherParametersTest : public ::testing::Test {
  protected:
    // The configuration is shared, so clearing it stops one test's ids from leaking into the next.
    void SetUp() override { TheLauncherConfig().narrow.clear(); }
    void Config(int id, const std::string& value) { TheLauncherConfig().narrow[id] = value; }

    std::vector<std::u16string> Parameters(const std::vector<std::u16string>& arguments) {
        JavaVMLauncher launcher(nullptr, files, system, 'i');
        return launcher.LauncherParameters(arguments);
    }

    FakeFiles files;
    FakeSystem system;
};

using Texts = std::vector<std::u16string>;

TEST_F(LauncherParametersTest, FiveLeadingParametersThenProgramConfiguredAndUserArguments) {
    // Expected layout: the five leading values come first; "1" flags become "true", the byte 0xE9
    // becomes U+00E9, and the relative error log is resolved against C:\\App. The output log with
    // an unknown variable is kept as written. Then comes the first argument, followed by the
    // program arguments split at blanks outside double or single quotes with %QUILLON_EXEDIR%
    // expanded. The remaining user arguments close the list, minus the -J and locale ones.
    Config(kCfgExecutableType, "1");
    Config(kCfgMainClass, "com.example.Main\xe9");
    Config(kCfgErrorLogFlag, "1");
    Config(kCfgErrorLogFile, "logs\\error.log");
    Config(kCfgOutputLogFlag, "1");
    Config(kCfgOutputLogFile, "${launcher:unknown.variable}\\output.log");
    Config(kCfgFifthParamFlag, "1");
    Config(kCfgProgramArgs, "-dir \"%QUILLON_EXEDIR%sub dir\" 'x y'");
    Config(kCfgJArgsAreVmOptions, "1");
    Texts arguments = {u"C:\\App\\setup.exe",
                       u"-q",
                       u"-J-Xmx1g",
                       u"-Dsun.locale.formatasdefault=false",
                       u"\u00fcber \U0001F600 \u4e2d",
                       u"-create-qln-log",
                       u"__qln_lang_restart"};
    EXPECT_EQ(Parameters(arguments),
              (Texts{u"true", u"com.example.Main\u00e9", u"C:\\App\\logs\\error.log",
                     u"${launcher:unknown.variable}\\output.log", u"true", u"C:\\App\\setup.exe",
                     u"-dir", u"C:\\App\\sub dir", u"x y", u"-q", u"\u00fcber \U0001F600 \u4e2d",
                     u"-create-qln-log", u"__qln_lang_restart"}));
}

TEST_F(LauncherParametersTest, DefaultsAndTheJRuleFollowId125) {
    // Nothing configured: the five leading parameters keep their places as empty or false.
    EXPECT_EQ(Parameters({}), (Texts{u"false", u"", u"", u"", u"false"}));
    // With id 125 zero a "-J" argument reaches main; a locale argument never does.
    EXPECT_EQ(Parameters({u"-J-Xmx1g", u"-J-Xmx1g", u"-Dsun.locale.formatasdefault=true"}),
              (Texts{u"false", u"", u"", u"", u"false", u"-J-Xmx1g", u"-J-Xmx1g"}));
}

TEST(SystemPropertyOptions, EachUnderItsCondition) {
    TheLauncherConfig().narrow.clear();
    FakeFiles files;
    FakeSystem system;
    // PATH passes 9000 bytes and is still expected whole in java.library.path.
    system.variables["PATH"] = "C:\\lib;" + std::string(9000, 'p');
    JvmStartState state;
    state.launcherTempDir = "C:\\Temp\\qln1.tmp";
    state.unextractedPosition = 123456;
    state.launcherKind = 'i';
    state.manualJre = true;
    state.instanceSemaphoreName = "qlnSemaphore";
    using Options = std::vector<std::string>;
    {
        // Setting this id adds the processCommFile property, placed between the module name
        // options and the temp directory.
        TheLauncherConfig().narrow[kCfgProcessCommFile] = "1";
        JvmStarter starter(files, system, state);
        EXPECT_EQ(
            starter.SystemPropertyOptions(),
            (Options{"-Dtarrow.semaphoreName=qlnSemaphore", "-Dtarrow.manualJre=true",
                     "-Dtarrow.isQuillon=true", "-Dtarrow.moduleName=C:\\App\\setup.exe",
                     "-Dsun.java.command=C:\\App\\setup.exe",
                     "-Dtarrow.processCommFile=C:\\Temp\\trw_p4242.tmp",
                     "-Dtarrow.tempDir=C:\\Temp\\qln1.tmp", "-Dtarrow.unextractedPosition=123456",
                     "-Djava.library.path=" + system.variables["PATH"],
                     "-Dtarrow.consoleCodepage=cp850"}));
    }
    // A language restart: no semaphore, position -1; MANPATH drops the code page; another
    // launcher kind drops the installer flag.
    TheLauncherConfig().narrow.clear();
    state.languageRestart = true;
    state.instanceSemaphoreName = nullptr;
    state.manualJre = false;
    state.launcherKind = 'e';
    system.runtimeVariables = {"MANPATH"};
    // With no PATH the library path property is still emitted, just with an empty value.
    system.variables.erase("PATH");
    JvmStarter starter(files, system, state);
    EXPECT_EQ(
        starter.SystemPropertyOptions(),
        (Options{"-Dtarrow.moduleName=C:\\App\\setup.exe", "-Dsun.java.command=C:\\App\\setup.exe",
                 "-Dtarrow.tempDir=C:\\Temp\\qln1.tmp", "-Dtarrow.unextractedPosition=-1",
                 "-Djava.library.path="}));
}

TEST(NativeLibraryPath, DirectoriesGoInFrontOfTheWholePath) {
    std::string longPath(20000, 'p');  // more than the 16384 bytes of the joined list
    // Configured directories go first. A trailing semicolon is not doubled, and an empty list
    // leaves the path unchanged. The long path is not cut.
    EXPECT_EQ(ComposeNativeLibraryPath("C:\\a;C:\\b", longPath), "C:\\a;C:\\b;" + longPath);
    EXPECT_EQ(ComposeNativeLibraryPath("C:\\a;", "C:\\w"), "C:\\a;C:\\w");
    EXPECT_EQ(ComposeNativeLibraryPath("", "C:\\w"), "C:\\w");
}

TEST(LauncherClass, ByKind) {
    // Only kind 'i' picks the quillon class; 'e' and zero both fall back to the tarrow class.
    EXPECT_STREQ(LauncherClassName('i'), "com/quillon/runtime/launcher/WinLauncher");
    EXPECT_STREQ(LauncherClassName('e'), "com/tarrow/runtime/WinLauncher");
    EXPECT_STREQ(LauncherClassName(0), "com/tarrow/runtime/WinLauncher");
}

}  // namespace
}  // namespace qln
