// The JNI-facing code of the launcher against a real Java runtime (the host's libjvm.so).
// Java classes in java/ are compiled with javac first. Every scenario runs the launcher's
// whole start (system properties, option assembly, JNI_CreateJavaVM, the launcher class,
// DestroyJavaVM) in a child process of its own, because a process can create only one JVM;
// the child hands its log, standard error and the Java side's record back through files.
#include <dlfcn.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/launcher_config.h"
#include "config/paths.h"
#include "diag/log_capture.h"
#include "diag/log_format.h"
#include "config/expand.h"
#include "launch/jvm_create.h"
#include "launch/locale.h"

// HostSystem::ExpandVariables walks this process environment to hand every "NAME=value" entry to
// the expansion rules.
extern char** environ;

namespace qln {
namespace {

// Paths built by the launcher's own rules use "\"; turning each into "/" lets stat, glob and fopen
// find them on the host.
std::string Slashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, so
// RunScenario gets an empty record when the Java side never wrote one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the scenario forks or reads it back.
    std::ofstream(path, std::ios::binary) << content;
}

// Host paths: "/" separates, and a "\" written by the launcher's own rules stands for "/".
class HostFiles : public OptionFiles {
  public:
    explicit HostFiles(std::string module) : module_(std::move(module)) {}

    // A path that does not start with "/" is joined to the directory of baseFile, or of the module
    // when baseFile is null. For example, "conf/more.vmoptions" with base
    // ".../app/setup.vmoptions" gives ".../app/conf/more.vmoptions". A base without any "/" gives
    // rfind + 1 == 0, which leaves the path as it is. The result is cut at kPathBufferSize.
    void ResolvePath(char* out, const char* path, const char* baseFile) override {
        std::string text = path;
        if (text.empty() || text[0] != '/') {
            std::string base = baseFile ? baseFile : module_;
            text = base.substr(0, base.rfind('/') + 1) + text;
        }
        std::snprintf(out, kPathBufferSize, "%s", text.c_str());
    }
    void ResolvePathList(char* out, std::size_t capacity, const char* list) override {
        // The host has no path-list rules, so the list is copied unchanged, cut to capacity.
        std::snprintf(out, capacity, "%s", list);
    }
    void ResolveFullPath(char* out, const char* path, bool) override {
        // The flag is ignored, and a relative path resolves against the module's directory.
        ResolvePath(out, path, nullptr);
    }
    bool PathExists(const char* path) override {
        struct stat info;
        return stat(Slashes(path).c_str(), &info) == 0;
    }
    std::vector<std::string> ListMatching(const char* pattern) override {
        // Only the bare names after the last "/" are returned, as the option assembly expects. A
        // failed or empty glob gives an empty list, and globfree runs in both cases because found
        // starts zeroed.
        std::vector<std::string> names;
        glob_t found{};
        if (glob(Slashes(pattern).c_str(), 0, nullptr, &found) == 0) {
            for (std::size_t i = 0; i < found.gl_pathc; ++i) {
                std::string path = found.gl_pathv[i];
                names.push_back(path.substr(path.rfind('/') + 1));
            }
        }
        globfree(&found);
        return names;
    }
    std::FILE* OpenText(const char* path) override {
        return std::fopen(Slashes(path).c_str(), "r");
    }
    // The host has no short and long forms of a name, so both module paths are the same text.
    std::string ModulePath() override { return module_; }
    std::string LongModulePath() override { return module_; }

  private:
    std::string module_;
};

// UTF-8 stands for the ANSI code page on the host.
std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The count of continuation bytes comes from the lead byte, and the mask keeps its payload
        // bits. For example, "é" is C3 A9: extra 1, code = C3 & 1F = 3, then (3 << 6) | 0x29 =
        // 0xE9. A sequence cut short by the end of the text is taken with the bits it has.
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += extra + 1;
        // Code points above the BMP become a surrogate pair. For example, U+1F600 minus 0x10000 is
        // 0xF600, which gives 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        if (code >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

class HostSystem : public LaunchSystem {
  public:
    HostSystem(std::string launcherDirectory, std::string tempDirectory)
        : launcherDirectory_(std::move(launcherDirectory)),
          tempDirectory_(std::move(tempDirectory)) {}

    void ExpandVariables(char* text) override {
        // jvmHome is left unset. The text is expanded in place and is taken to have
        // kExpandBufferSize bytes of room.
        ExpansionValues values;
        values.launcherDirectory = launcherDirectory_.c_str();
        values.launcherTempDirectory = tempDirectory_.c_str();
        values.systemTempDirectory = "/tmp/";
        EnvironmentEntries environment;
        for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
        ExpandVariablesWith(text, kExpandBufferSize, values, environment);
    }
    VariableLookup GetVariable(const char* name, std::string* value) override {
        // Three outcomes: unset is NotFound, set but empty is Empty, and anything else is Found
        // with its value copied out.
        const char* found = std::getenv(name);
        if (found == nullptr) return VariableLookup::NotFound;
        *value = found;
        return value->empty() ? VariableLookup::Empty : VariableLookup::Found;
    }
    bool RuntimeHasVariable(const char* name) override { return std::getenv(name) != nullptr; }
    std::string SystemTempPath() override { return "/tmp/"; }
    int ProcessId() override { return static_cast<int>(getpid()); }
    // 65001 is the Windows code page number of UTF-8, which matches the UTF-8 conversions this
    // host uses for the ANSI and file-API texts.
    int ConsoleOutputCodePage() override { return 65001; }
    std::u16string AnsiToWide(const std::string& text) override { return Utf8ToUtf16(text); }
    std::u16string FileApiToWide(const std::string& text) override { return Utf8ToUtf16(text); }
    std::string WideToLogText(const std::u16string& text) override {
        return Utf16ToUtf8(text.c_str());
    }

  private:
    std::string launcherDirectory_;
    std::string tempDirectory_;
};

// Built once before any scenario: a scratch tree with the compiled Java side.
struct JavaSide {
    // root is the scratch tree for all scenarios, and classes is the javac output directory used
    // as the class path.
    std::string root;
    std::string classes;
    // javac's combined stdout and stderr, printed by every test when compilation failed.
    std::string compileOutput;
    bool compiled = false;
};

JavaSide& TheJavaSide() {
    // One function-local instance shared by the global environment and every test.
    static JavaSide side;
    return side;
}

class JavaSideEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        JavaSide& side = TheJavaSide();
        // mkdtemp replaces the XXXXXX with a unique name and creates the directory. If it fails,
        // the ASSERT returns early, compiled stays false, and every test then fails in its SetUp.
        char pattern[] = "/tmp/qln-realjvm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        side.root = pattern;
        side.classes = side.root + "/classes";
        std::string sources = QLN_REALJVM_JAVA_DIR;
        std::string command = std::string("'") + QLN_JAVAC + "' -encoding UTF-8 -d '" +
                              side.classes + "' '" + sources + "/qlntest/Recorder.java' '" +
                              sources + "/com/quillon/runtime/launcher/WinLauncher.java' '" +
                              sources + "/com/quillon/runtime/launcher/FirstRun.java' '" + sources +
                              "/com/tarrow/runtime/WinLauncher.java' > '" + side.root +
                              "/javac.log' 2>&1";
        // Only a zero exit status of the shell command counts as compiled.
        side.compiled = std::system(command.c_str()) == 0;
        side.compileOutput = ReadFile(side.root + "/javac.log");
    }
    void TearDown() override {
        // Removes the whole tree, including each scenario's directory. A failure is only reported.
        std::string command = "rm -rf '" + TheJavaSide().root + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove scratch tree\n");
    }
};

// Registered during static initialisation, so googletest runs SetUp once before the first test and
// TearDown after the last.
const ::testing::Environment* const javaSideEnvironment =
    ::testing::AddGlobalTestEnvironment(new JavaSideEnvironment);

struct Scenario {
    // 'i' is the kind the other tests run with. 'e' is the other kind, under which the first-run
    // check is skipped.
    char launcherKind = 'i';
    // When set, RunScenario creates app/.quillon/firstrun before the child starts.
    bool firstRunMarker = false;
    std::vector<std::u16string> arguments;
    // Pairs of configuration id and text, written into the launcher configuration's narrow map in
    // the child.
    std::vector<std::pair<int, std::string>> config;
};

struct Outcome {
    // Also 10 or 11 when the child could not redirect stderr or load libjvm, and 128 plus the
    // signal number when the child was killed.
    int exitCode = -1;  // 0: StartJvm true, 3: StartJvm false
    std::vector<std::string> log;
    std::string standardError;
    std::vector<std::string> record;
    std::string directory;

    // Lines must match exactly, with no prefix or substring match.
    bool Logged(const std::string& line) const {
        for (const std::string& entry : log) {
            if (entry == line) return true;
        }
        return false;
    }
    bool Recorded(const std::string& line) const {
        for (const std::string& entry : record) {
            if (entry == line) return true;
        }
        return false;
    }
};

std::vector<std::string> Lines(const std::string& text) {
    // Splits at line feeds, which are dropped; a final line feed adds no empty line, and empty
    // text gives no lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The child: configuration, the host's libjvm.so, the launcher's StartJvm on a thread of its
// own (as the launcher's worker), then the results into files.
[[noreturn]] void RunChild(const Scenario& scenario, const std::string& directory) {
    std::string app = directory + "/app";
    std::string temp = directory + "/temp";
    // The map is cleared first, so only this scenario's entries, including the record option
    // RunScenario added, reach the launcher.
    TheLauncherConfig().narrow.clear();
    for (const auto& entry : scenario.config)
        TheLauncherConfig().narrow[entry.first] = entry.second;
    // The tests expect user.language=de and user.country=AT among the recorded properties.
    SetUserLocale("de_AT");

    // Redirected before the JVM loads, so its output, such as an uncaught exception's stack trace,
    // ends up in the scenario's stderr.txt.
    if (std::freopen((directory + "/stderr.txt").c_str(), "w", stderr) == nullptr) _exit(10);
    // RTLD_NOW resolves every symbol at load time. On failure the dlerror text lands in stderr.txt
    // and the child exits with 11.
    void* jvm = dlopen(QLN_LIBJVM, RTLD_NOW | RTLD_GLOBAL);
    if (jvm == nullptr) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        _exit(11);
    }
    JvmStartState state;
    state.launcherTempDir = temp.c_str();
    // Checked later as the recorded property tarrow.unextractedPosition=4711.
    state.unextractedPosition = 4711;
    state.launcherKind = scenario.launcherKind;
    state.instanceSemaphoreName = "qln-semaphore";
    state.createJavaVM = reinterpret_cast<CreateJavaVMFn>(dlsym(jvm, "JNI_CreateJavaVM"));
    // The module sits in app/, so the launcher finds the setup.vmoptions that RunScenario wrote
    // beside it.
    HostFiles files(app + "/setup.exe");
    HostSystem system(app + "/", temp);
    bool started = false;
    std::thread worker([&] {
        JvmStarter starter(files, system, state);
        // StartJvm runs on a worker thread, and join() comes before started is read, so the flag
        // is never read while the worker may still write it.
        started = starter.StartJvm(scenario.arguments);
    });
    worker.join();
    std::string log;
    for (const std::string& line : CapturedLogLines()) log += line + "\n";
    WriteFile(directory + "/log.txt", log);
    // _exit does not flush stdio buffers, so stderr is flushed by hand.
    std::fflush(stderr);
    // _exit skips static destructors and the googletest environment's TearDown in the child. Only
    // the parent removes the scratch tree.
    _exit(started ? 0 : 3);
}

Outcome RunScenario(const Scenario& scenario, const std::string& name) {
    Outcome outcome;
    JavaSide& side = TheJavaSide();
    outcome.directory = side.root + "/" + name;
    std::string app = outcome.directory + "/app";
    std::string temp = outcome.directory + "/temp";
    // mkdir results are ignored. Each scenario gets a distinct name, so its directories start out
    // new.
    mkdir(outcome.directory.c_str(), 0755);
    mkdir(app.c_str(), 0755);
    mkdir(temp.c_str(), 0755);
    // The options file beside the executable brings the compiled classes in as the class path
    // replacement and includes a second file relative to its own directory.
    mkdir((app + "/conf").c_str(), 0755);
    // The -classpath line makes the compiled classes the class path, and the include is resolved
    // relative to this file's own directory.
    WriteFile(app + "/setup.vmoptions",
              "# options of the test\n-Dqln.file=from the options file\n"
              "-include-options conf/more.vmoptions\n-classpath " +
                  side.classes + "\n");
    WriteFile(app + "/conf/more.vmoptions", "-Dqln.included=yes\n");
    if (scenario.firstRunMarker) {
        mkdir((app + "/.quillon").c_str(), 0755);
        WriteFile(app + "/.quillon/firstrun", "");
    }
    Scenario withRecord = scenario;
    // The record path tells the Java side where to write. The quoted option checks that a space
    // survives splitting, as the property "qln.configured=two words".
    withRecord.config.emplace_back(
        kCfgVmOptions,
        "-Dqln.record=" + outcome.directory + "/record.txt \"-Dqln.configured=two words\" -Xss2m");
    // The location base directory is set to "." for every scenario.
    withRecord.config.emplace_back(kCfgLocationBaseDir, ".");

    pid_t child = fork();
    // RunChild never returns, so only the parent goes on to wait.
    if (child == 0) RunChild(withRecord, outcome.directory);
    int status = 0;
    waitpid(child, &status, 0);
    // A signal becomes 128 plus its number, so a JVM crash never looks like exit code 0 or 3.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.log = Lines(ReadFile(outcome.directory + "/log.txt"));
    outcome.standardError = ReadFile(outcome.directory + "/stderr.txt");
    // Without record.txt, for example when the JVM never started, the record is empty and the
    // tests' expectations fail instead of crashing.
    outcome.record = Lines(ReadFile(outcome.directory + "/record.txt"));
    return outcome;
}

std::string Units(const std::u16string& text) {
    std::string out;
    char unit[8];
    for (char16_t c : text) {
        // Each UTF-16 unit becomes four lower-case hex digits, with a space before every unit but
        // the first. For example, u"é!" gives "00e9 0021". Five characters plus NUL fit in
        // unit[8].
        std::snprintf(unit, sizeof unit, "%s%04x", out.empty() ? "" : " ",
                      static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

class RealJvmTest : public ::testing::Test {
  protected:
    // Fails each test with javac's output when the Java side did not compile.
    void SetUp() override { ASSERT_TRUE(TheJavaSide().compiled) << TheJavaSide().compileOutput; }
};

TEST_F(RealJvmTest, ParametersPropertiesAndOptionsArriveIntactAndTheJvmIsDestroyed) {
    Scenario scenario;
    scenario.firstRunMarker = true;
    scenario.config = {{kCfgExecutableType, "1"},
                       {kCfgMainClass, "com.example.Setup"},
                       {kCfgFifthParamFlag, "1"},
                       {kCfgProgramArgs, "configured 'two words'"}};
    // The non-BMP character exercises the surrogate-pair path. The -D argument must surface as the
    // property sun.locale.formatasdefault=false, not as a parameter.
    scenario.arguments = {u"/opt/setup.exe", u"-q", u"caf\u00e9 \u4e2d\u6587",
                          u"smile \U0001F600 end", u"-Dsun.locale.formatasdefault=false"};
    Outcome outcome = RunScenario(scenario, "normal");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;

    std::vector<std::u16string> expected = {u"true",
                                            u"com.example.Setup",
                                            u"",
                                            u"",
                                            u"true",
                                            u"/opt/setup.exe",
                                            u"configured",
                                            u"two words",
                                            u"-q",
                                            u"caf\u00e9 \u4e2d\u6587",
                                            u"smile \U0001F600 end"};
    ASSERT_GE(outcome.record.size(), 2u) << outcome.standardError;
    EXPECT_EQ(outcome.record[0], "firstRun true");
    // record[1] must carry the parameter count, so a dropped or extra parameter fails even when
    // every expected line is present.
    EXPECT_EQ(outcome.record[1], "main quillon " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(outcome.Recorded("arg " + std::to_string(i) + " " + Units(expected[i])))
            << "parameter " << i;
    }

    const std::string app = outcome.directory + "/app";
    for (const std::string& property : std::vector<std::string>{
             "prop tarrow.semaphoreName=qln-semaphore", "prop tarrow.isQuillon=true",
             "prop tarrow.moduleName=" + app + "/setup.exe",
             "prop sun.java.command=" + app + "/setup.exe",
             "prop tarrow.tempDir=" + outcome.directory + "/temp",
             "prop tarrow.unextractedPosition=4711",
             "prop java.class.path=" + TheJavaSide().classes, "prop user.language=de",
             "prop user.country=AT", "prop sun.locale.formatasdefault=false",
             "prop qln.configured=two words", "prop qln.file=from the options file",
             "prop qln.included=yes"}) {
        EXPECT_TRUE(outcome.Recorded(property)) << property;
    }
    // No manual runtime was chosen, so this property must be absent.
    EXPECT_FALSE(outcome.Recorded("prop tarrow.manualJre=true"));
    // What the launcher assembled is what the JVM was given.
    EXPECT_TRUE(outcome.Logged("vmoption 0: -Dtarrow.semaphoreName=qln-semaphore"));
    // The class path comes last, as the count says (MANPATH may drop the code-page option).
    int count = 0;
    for (const std::string& line : outcome.log) {
        // When no count line is logged, count stays 0 and the expectation below looks for
        // "vmoption -1", which fails.
        if (std::sscanf(line.c_str(), "vmoption count %d", &count) == 1) break;
    }
    EXPECT_TRUE(outcome.Logged("vmoption " + std::to_string(count - 1) +
                               ": -Djava.class.path=" + TheJavaSide().classes));
    const std::vector<std::string> tail(outcome.log.end() - 4, outcome.log.end());
    // The last four log lines must come in this order: main was called and returned before the JVM
    // was destroyed and the launch finished.
    EXPECT_EQ(tail, (std::vector<std::string>{"calling main", "main returned", "dest JVM",
                                              "launch done"}));
}

TEST_F(RealJvmTest, FalseFirstRunCheckStopsBeforeMain) {
    Scenario scenario;
    scenario.firstRunMarker = true;
    scenario.config = {{kCfgJArgsAreVmOptions, "1"}};
    // With kCfgJArgsAreVmOptions set, the -J argument becomes the JVM option -Dqln.firstrun=false.
    scenario.arguments = {u"/opt/setup.exe", u"-J-Dqln.firstrun=false"};
    Outcome outcome = RunScenario(scenario, "firstrun");
    // Stopping at the first-run check still counts as a successful start, so the exit code is 0
    // while main is never called.
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
    EXPECT_EQ(outcome.record, (std::vector<std::string>{"firstRun false"}));
    EXPECT_TRUE(outcome.Logged("checkFirstRun stopped further execution"));
    EXPECT_FALSE(outcome.Logged("calling main"));
    EXPECT_TRUE(outcome.Logged("dest JVM"));
    EXPECT_TRUE(outcome.Logged("launch done"));
}

TEST_F(RealJvmTest, ExceptionInMainIsAFailureWithItsDescription) {
    Scenario scenario;
    scenario.arguments = {u"/opt/setup.exe", u"--throw"};
    Outcome outcome = RunScenario(scenario, "throws");
    // An exception in main makes StartJvm return false, hence 3, and the JVM is not destroyed.
    EXPECT_EQ(outcome.exitCode, 3) << outcome.standardError;
    EXPECT_TRUE(outcome.Recorded("main quillon 7"));
    EXPECT_TRUE(outcome.Logged("ERROR: an exception occured"));
    EXPECT_TRUE(outcome.Logged("ERROR: could not call main"));
    EXPECT_FALSE(outcome.Logged("dest JVM"));
    // The stack trace reaches the file only because RunChild redirected stderr before loading the
    // JVM.
    EXPECT_NE(outcome.standardError.find("java.lang.IllegalStateException: main failed on purpose"),
              std::string::npos)
        << outcome.standardError;
}

TEST_F(RealJvmTest, OtherLauncherKindSkipsTheFirstRunCheck) {
    Scenario scenario;
    scenario.launcherKind = 'e';
    scenario.firstRunMarker = true;
    Outcome outcome = RunScenario(scenario, "otherkind");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
    ASSERT_FALSE(outcome.record.empty());
    // The first record line is the main call, so no firstRun line was written even though the
    // marker exists.
    EXPECT_EQ(outcome.record[0], "main tarrow 5");
    EXPECT_FALSE(outcome.Recorded("prop tarrow.isQuillon=true"));
    EXPECT_TRUE(outcome.Logged("launch done"));
}

}  // namespace
}  // namespace qln
