// The stand-in runtime is test support for everything that runs or loads a
// Java runtime; these tests pin the contract other tests rely on: the JNI
// table layout of jvm/jni_abi.h as seen through the real DLL boundary, the
// record of what main received, and the child programs' files and exit codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "jvm/jni_abi.h"
#include "scratch_tree.h"
#include "standin_home.h"

namespace {

using namespace qln;
using scratch_tree::RemoveTree;
using standin_home::HomeOptions;

// Fixture giving each test an empty scratch root in the temp directory; the process id and test
// name in its name keep roots of different test processes and tests apart.
class StandinTest : public ::testing::Test {
  protected:
    // RemoveTree runs before creation so leftovers from an earlier run with the same process id
    // and test name cannot leak into the homes built here.
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        root_ = std::string(temp) + "qln_standin_" + std::to_string(GetCurrentProcessId()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(root_);
        ASSERT_TRUE(standin_home::MakeDirectories(root_));
    }
    // The two variables are process-wide and tests set them, so they are cleared here; otherwise
    // the next test's jvm.dll would see paths under a root that has just been removed.
    void TearDown() override {
        SetEnvironmentVariableA("QLN_STANDIN_RECORD", nullptr);
        SetEnvironmentVariableA("QLN_STANDIN_SCRIPT", nullptr);
        RemoveTree(root_);
    }

    // Scratch directory of the current test; every home, record and script goes under it and
    // TearDown deletes it.
    std::string root_;
};

// Splits on '\n' and keeps only terminated lines: "a\nb" gives just "a", and a '\r' before the
// break stays in the line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Whole-line equality, so a record check fails on any extra or missing character.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& candidate : lines) {
        if (candidate == line) return true;
    }
    return false;
}

// Loads jvm.dll of a fresh home and creates a VM the way the launcher does.
class JvmSession {
  public:
    // Loads the client jvm.dll of the home; if the load or the export lookup fails, create_ stays
    // null and loaded() reports false, which callers check before Create.
    JvmSession(const std::string& home, const std::vector<std::string>& options) {
        module_ = LoadLibraryA((home + "\\bin\\client\\jvm.dll").c_str());
        if (!module_) return;
        create_ = reinterpret_cast<CreateJavaVMFn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "JNI_CreateJavaVM")));
        // All strings are copied first and only then addressed: pushing into strings_ while taking
        // &option[0] could reallocate and leave earlier option pointers dangling.
        for (const std::string& option : options) strings_.push_back(option);
        for (std::string& option : strings_) {
            vmOptions_.push_back(JavaVMOption{&option[0], nullptr});
        }
    }
    // vm and env point into the loaded module, so they must not be used after the session is
    // destroyed.
    ~JvmSession() {
        if (module_) FreeLibrary(module_);
    }

    // Uses the public version field as it stands at call time, so a test may change it between
    // construction and Create; the record shows ignoreUnrecognized as 1.
    jint Create() {
        JavaVMInitArgs args = {};
        args.version = version;
        args.nOptions = static_cast<jint>(vmOptions_.size());
        args.options = vmOptions_.data();
        args.ignoreUnrecognized = JNI_TRUE;
        return create_(&vm, reinterpret_cast<void**>(&env), &args);
    }

    // True only when JNI_CreateJavaVM was found, which also implies the module loaded.
    bool loaded() const { return create_ != nullptr; }

    // JNI_VERSION_1_2 is what the record prints as version=0x00010002.
    jint version = JNI_VERSION_1_2;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;

  private:
    HMODULE module_ = nullptr;
    CreateJavaVMFn create_ = nullptr;
    std::vector<std::string> strings_;
    // Each entry's optionString points into strings_, so both vectors must live and stay
    // unmodified until Create returns.
    std::vector<JavaVMOption> vmOptions_;
};

TEST_F(StandinTest, JvmRecordsInitArgsAndTheExactArrayMainReceives) {
    const std::string home = root_ + "\\home";
    ASSERT_TRUE(standin_home::MakeJavaHome(home));
    const std::string recordPath = root_ + "\\record.log";
    // The jvm.dll appends its record lines to the file named by this variable.
    SetEnvironmentVariableA("QLN_STANDIN_RECORD", recordPath.c_str());

    // Backslashes appear doubled in the record (C:\temp becomes C:\\temp), so the quoted path with
    // a space comes through as a single option.
    JvmSession session(home, {"-Dtarrow.tempDir=C:\\temp\\x y", "-Xmx64m"});
    ASSERT_TRUE(session.loaded());
    ASSERT_EQ(session.Create(), JNI_OK);
    JNIEnv* env = session.env;
    ASSERT_NE(env, nullptr);

    jclass launcher = env->FindClass("com/quillon/runtime/launcher/WinLauncher");
    ASSERT_NE(launcher, nullptr);
    jmethodID main = env->GetStaticMethodID(launcher, "main", "([Ljava/lang/String;)V");
    ASSERT_NE(main, nullptr);
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(3, stringClass, nullptr);
    ASSERT_NE(array, nullptr);
    // Non-ASCII, a pair outside the BMP, a lone surrogate, an embedded line break and
    // a backslash: all must reach the record without loss.
    const std::u16string params[] = {u"true", u"Gr\u00FC\u00DFe \U0001F600 \xD800!", u"a\\b\nc"};
    for (jsize i = 0; i < 3; ++i) {
        jstring text = env->NewString(params[i].data(), static_cast<jsize>(params[i].size()));
        ASSERT_NE(text, nullptr);
        env->SetObjectArrayElement(array, i, text);
    }
    env->CallStaticVoidMethod(launcher, main, array);
    EXPECT_EQ(env->ExceptionOccurred(), nullptr);
    EXPECT_EQ(session.vm->DestroyJavaVM(), JNI_OK);

    // Read only after DestroyJavaVM, so the record includes the final DestroyJavaVM line.
    std::vector<std::string> record = Lines(standin_home::ReadFileBytes(recordPath));
    const std::string header = "create pid=" + std::to_string(GetCurrentProcessId()) +
                               " version=0x00010002 options=2 ignoreUnrecognized=1";
    EXPECT_TRUE(Contains(record, header));
    EXPECT_TRUE(Contains(record, "option -Dtarrow.tempDir=C:\\\\temp\\\\x y"));
    EXPECT_TRUE(Contains(record, "option -Xmx64m"));
    EXPECT_TRUE(
        Contains(record, "CallStaticVoidMethod com/quillon/runtime/launcher/WinLauncher main"));
    EXPECT_TRUE(Contains(record, "args 3"));
    EXPECT_TRUE(Contains(record, "arg 0 true"));
    EXPECT_TRUE(Contains(record,
                         "arg 1 Gr\xC3\xBC\xC3\x9F"
                         "e \xF0\x9F\x98\x80 \\uD800!"));
    EXPECT_TRUE(Contains(record, "arg 2 a\\\\b\\nc"));
    EXPECT_TRUE(Contains(record, "main-end returned"));
    EXPECT_TRUE(Contains(record, "DestroyJavaVM"));
}

TEST_F(StandinTest, JvmScriptDrivesFailuresOfTheJavaSide) {
    const std::string home = root_ + "\\home";
    HomeOptions options;
    // Script beside jvm.dll: the launcher class is missing, firstRun throws, main throws.
    options.jvmScript =
        "no-class com/tarrow/runtime/WinLauncher\n"
        "firstrun throw\n"
        "main throw\n";
    ASSERT_TRUE(standin_home::MakeJavaHome(home, options));
    const std::string recordPath = root_ + "\\record.log";
    SetEnvironmentVariableA("QLN_STANDIN_RECORD", recordPath.c_str());

    JvmSession session(home, {});
    ASSERT_EQ(session.Create(), JNI_OK);
    JNIEnv* env = session.env;

    // A missing class yields null plus a pending exception; clearing it keeps that exception apart
    // from the next check.
    EXPECT_EQ(env->FindClass("com/tarrow/runtime/WinLauncher"), nullptr);
    EXPECT_NE(env->ExceptionOccurred(), nullptr);
    env->ExceptionClear();

    jclass firstRunClass = env->FindClass("com/quillon/runtime/launcher/FirstRun");
    jmethodID firstRun = env->GetStaticMethodID(firstRunClass, "firstRun", "()Z");
    ASSERT_NE(firstRun, nullptr);
    // A scripted throw makes the boolean call return JNI_FALSE with an exception left pending.
    EXPECT_EQ(env->CallStaticBooleanMethod(firstRunClass, firstRun), JNI_FALSE);
    EXPECT_NE(env->ExceptionOccurred(), nullptr);
    env->ExceptionDescribe();  // describes and clears
    EXPECT_EQ(env->ExceptionOccurred(), nullptr);

    jclass launcher = env->FindClass("com/quillon/runtime/launcher/WinLauncher");
    // A lookup with the wrong signature fails and leaves an exception, which is cleared before the
    // correct lookup.
    EXPECT_EQ(env->GetStaticMethodID(launcher, "main", "()V"), nullptr);  // wrong signature
    env->ExceptionClear();
    jmethodID main = env->GetStaticMethodID(launcher, "main", "([Ljava/lang/String;)V");
    // An empty array is recorded as "args 0", and the scripted throw as "main-end threw".
    jobjectArray empty = env->NewObjectArray(0, env->FindClass("java/lang/String"), nullptr);
    env->CallStaticVoidMethod(launcher, main, empty);
    EXPECT_NE(env->ExceptionOccurred(), nullptr);

    std::vector<std::string> record = Lines(standin_home::ReadFileBytes(recordPath));
    EXPECT_TRUE(Contains(record, "FindClass com/tarrow/runtime/WinLauncher missing"));
    EXPECT_TRUE(Contains(record,
                         "CallStaticBooleanMethod com/quillon/runtime/launcher/FirstRun "
                         "firstRun throw"));
    EXPECT_TRUE(Contains(record, "args 0"));
    EXPECT_TRUE(Contains(record, "main-end threw"));
}

TEST_F(StandinTest, JvmCreationFailsWhenScriptedOrForAnUnknownVersion) {
    const std::string home = root_ + "\\home";
    ASSERT_TRUE(standin_home::MakeJavaHome(home));
    const std::string scriptPath = root_ + "\\script.txt";
    SetEnvironmentVariableA("QLN_STANDIN_RECORD", (root_ + "\\record.log").c_str());
    struct Case {
        const char* script;
        jint version;
        jint result;
    };
    // The CRLF ending checks that script lines tolerate \r. 0x00010002 + 0x100 is 0x00010102, a
    // version the DLL does not know, so it is refused like 1.1.
    const Case cases[] = {
        {"create-result -1\r\n", JNI_VERSION_1_2, -1},
        {"", JNI_VERSION_1_1, JNI_EVERSION},
        {"", 0x00010002 + 0x100, JNI_EVERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The same script path is rewritten for each case; an empty script leaves only the version
        // to decide the result.
        ASSERT_TRUE(standin_home::WriteFileBytes(scriptPath, c.script));
        SetEnvironmentVariableA("QLN_STANDIN_SCRIPT", scriptPath.c_str());
        JvmSession session(home, {});
        session.version = c.version;
        EXPECT_EQ(session.Create(), c.result);
        // On every failing create, vm and env must stay null.
        EXPECT_EQ(session.vm, nullptr);
        EXPECT_EQ(session.env, nullptr);
    }
}

TEST_F(StandinTest, JvmStopsOnASlotItDoesNotImplement) {
    const std::string home = root_ + "\\home";
    ASSERT_TRUE(standin_home::MakeJavaHome(home));
    SetEnvironmentVariableA("QLN_STANDIN_RECORD", (root_ + "\\record.log").c_str());
    // EXPECT_EXIT runs the block in a child process, because the DLL ends the process with code 86
    // and names the slot on standard error.
    EXPECT_EXIT(
        {
            JvmSession session(home, {});
            session.Create();
            // DefineClass (slot 5) is not part of what the launcher may call.
            session.env->Slot<void(QLN_JNICALL*)(JNIEnv*)>(kJniDefineClass)(session.env);
        },
        ::testing::ExitedWithCode(86), "unexpected JNI call 5");
}

// Runs main of the default launcher class with an empty array.
void CallMain(JNIEnv* env) {
    // Results are not checked here; the script's main actions decide what the call does.
    jclass launcher = env->FindClass("com/tarrow/runtime/WinLauncher");
    jmethodID main = env->GetStaticMethodID(launcher, "main", "([Ljava/lang/String;)V");
    jobjectArray args = env->NewObjectArray(0, env->FindClass("java/lang/String"), nullptr);
    env->CallStaticVoidMethod(launcher, main, args);
}

// Reads only REG_DWORD values; a missing value or one of another type gives 0xFFFFFFFF.
DWORD ReadDword(const char* key, const std::string& value) {
    DWORD data = 0, size = sizeof(data);
    if (RegGetValueA(HKEY_CURRENT_USER, key, value.c_str(), RRF_RT_REG_DWORD, nullptr, &data,
                     &size) != ERROR_SUCCESS) {
        return 0xFFFFFFFF;
    }
    return data;
}

TEST_F(StandinTest, JvmMainShowsWindowAndWritesMarkersInTheCallingProcess) {
    const char kKey[] = "SOFTWARE\\qln-standin-test";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // Started exists beforehand so the unmarker line has a value to delete.
    DWORD one = 1;
    RegSetValueExA(key, "Started", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(key);

    HomeOptions options;
    // {pid} is replaced by the calling process id, giving Started_<pid> = 2 as checked below.
    options.jvmScript =
        "main marker SOFTWARE\\qln-standin-test Started_{pid} 2\n"
        "main unmarker SOFTWARE\\qln-standin-test Started\n"
        "main window 50\n";
    const std::string home = root_ + "\\home";
    ASSERT_TRUE(standin_home::MakeJavaHome(home, options));
    SetEnvironmentVariableA("QLN_STANDIN_RECORD", (root_ + "\\record.log").c_str());
    JvmSession session(home, {});
    ASSERT_EQ(session.Create(), JNI_OK);

    CallMain(session.env);

    // The window must still exist after main returns; on failure the record is printed to help
    // diagnosis.
    HWND window = FindWindowA("QlnStandinJavaWindow", nullptr);
    ASSERT_NE(window, nullptr) << standin_home::ReadFileBytes(root_ + "\\record.log");
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // main runs inside this process, so the window belongs to the test process itself.
    EXPECT_EQ(owner, GetCurrentProcessId());
    EXPECT_TRUE(IsWindowVisible(window));
    DestroyWindow(window);
    EXPECT_EQ(ReadDword(kKey, "Started_" + std::to_string(GetCurrentProcessId())), 2u);
    EXPECT_EQ(ReadDword(kKey, "Started"), 0xFFFFFFFFu);
    // Deletes the test key only after both values have been checked.
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
}

TEST_F(StandinTest, JvmMainCanEndTheProcessWithItsExitCode) {
    HomeOptions options;
    options.jvmScript = "main stderr leaving now\nmain exit 7\n";
    const std::string home = root_ + "\\home";
    ASSERT_TRUE(standin_home::MakeJavaHome(home, options));
    SetEnvironmentVariableA("QLN_STANDIN_RECORD", (root_ + "\\record.log").c_str());
    // The scripted exit ends the whole process with code 7, so it runs as a death test whose
    // standard error must contain the scripted text.
    EXPECT_EXIT(
        {
            JvmSession session(home, {});
            session.Create();
            CallMain(session.env);
        },
        ::testing::ExitedWithCode(7), "leaving now");
}

TEST_F(StandinTest, JvmWithBinDependencyLoadsOnlyWithBinOnPath) {
    HomeOptions options;
    options.jvmNeedsBin = true;
    const std::string home = root_ + "\\home";
    ASSERT_TRUE(standin_home::MakeJavaHome(home, options));
    const std::string dll = home + "\\bin\\client\\jvm.dll";

    // Without bin on PATH, the jvm.dll's import of qlnstandinrt.dll cannot be resolved, giving
    // ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(LoadLibraryA(dll.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    char oldPath[16384];
    DWORD length = GetEnvironmentVariableA("PATH", oldPath, sizeof(oldPath));
    // A length at or above the buffer size means PATH did not fit, and restoring a truncated value
    // would damage the environment.
    ASSERT_LT(length, sizeof(oldPath));
    SetEnvironmentVariableA("PATH", (std::string(oldPath) + ";" + home + "\\bin").c_str());
    HMODULE module = LoadLibraryA(dll.c_str());
    // PATH is restored right after the load; the loaded module keeps the dependency it already
    // resolved.
    SetEnvironmentVariableA("PATH", oldPath);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "JNI_CreateJavaVM"), nullptr);
    FreeLibrary(module);
}

// Thread body that uses the creating thread's env from a different thread.
DWORD WINAPI FindStringClass(void* env) {
    static_cast<JNIEnv*>(env)->FindClass("java/lang/String");
    return 0;
}

TEST_F(StandinTest, JvmStopsWhenTheEnvIsUsedOnAnotherThread) {
    const std::string home = root_ + "\\home";
    ASSERT_TRUE(standin_home::MakeJavaHome(home));
    SetEnvironmentVariableA("QLN_STANDIN_RECORD", (root_ + "\\record.log").c_str());
    EXPECT_EXIT(
        {
            JvmSession session(home, {});
            session.Create();
            HANDLE thread = CreateThread(nullptr, 0, FindStringClass, session.env, 0, nullptr);
            WaitForSingleObject(thread, INFINITE);
        },
        ::testing::ExitedWithCode(86), "another thread in FindClass");
}

struct ChildResult {
    DWORD exitCode = 0;
    std::string standardError;
};

// Runs a stand-in program hidden with its standard error in a file, like the launcher.
ChildResult RunChild(const std::string& program, std::string commandLine,
                     const std::string& errorFile) {
    // The handle is inheritable and CreateProcessA passes TRUE for inheritance, so the child
    // writes its standard error straight into the file; CREATE_ALWAYS empties a file reused across
    // cases.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE error = CreateFileA(errorFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdError = error;
    PROCESS_INFORMATION process = {};
    ChildResult result;
    // commandLine is a mutable copy because CreateProcessA may write into the buffer it is given.
    if (CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                       NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process)) {
        // Waits at most 60 seconds; a child still running after that reports STILL_ACTIVE as its
        // exit code.
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        // 0xFFFFFFFF marks a child that could not be started.
        result.exitCode = 0xFFFFFFFF;
    }
    CloseHandle(error);
    result.standardError = standin_home::ReadFileBytes(errorFile);
    return result;
}

TEST_F(StandinTest, JavaExeAnswersVersionAsConfigured) {
    struct Case {
        const char* name;
        HomeOptions options;
        DWORD exitCode;
        std::string banner;
    };
    HomeOptions failing;
    failing.exitCode = 3;
    HomeOptions openjdk;
    openjdk.banner = "openjdk version \"11.0.2\" 2019-01-15\n";
    HomeOptions crashing;
    crashing.crash = true;
    // The crashing case expects the access-violation code as exit status and no banner text at
    // all.
    const Case cases[] = {
        {"default", HomeOptions(), 0, standin_home::DefaultBanner("1.8.0_40")},
        {"failing", failing, 3, standin_home::DefaultBanner("1.8.0_40")},
        {"openjdk", openjdk, 0, "openjdk version \"11.0.2\" 2019-01-15\n"},
        {"crashing", crashing, EXCEPTION_ACCESS_VIOLATION, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate home per case keeps each runs.log to exactly one run.
        const std::string home = root_ + "\\" + c.name;
        ASSERT_TRUE(standin_home::MakeJavaHome(home, c.options));
        const std::string java = home + "\\bin\\java.exe";
        ChildResult result = RunChild(java, "\"" + java + "\" -version", root_ + "\\err.txt");
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.standardError, c.banner);
        std::vector<std::string> runs = standin_home::ReadRuns(home + "\\bin");
        ASSERT_EQ(runs.size(), 1u);
        // runs.log lines hold "<pid> <command line>", so the quoted path ending in java.exe
        // followed by -version is visible in it.
        EXPECT_NE(runs[0].find("java.exe\" -version"), std::string::npos) << runs[0];
    }
}

TEST_F(StandinTest, Unpack200RestoresArchiveAndRemovesPackOrRefusesBadInput) {
    HomeOptions options;
    options.packed = true;
    const std::string home = root_ + "\\home";
    ASSERT_TRUE(standin_home::MakeJavaHome(home, options));
    const std::string tool = home + "\\bin\\unpack200.exe";
    const std::string pack = home + "\\lib\\rt.jar.pack";
    const std::string jar = home + "\\lib\\rt.jar";

    // -r asks the tool to remove the .pack file after restoring it; success restores exactly the
    // content that was packed.
    ChildResult good = RunChild(tool, "-r \"" + pack + "\" \"" + jar + "\"", root_ + "\\err.txt");
    EXPECT_EQ(good.exitCode, 0u);
    EXPECT_EQ(standin_home::ReadFileBytes(jar), standin_home::ArchiveContent("lib\\rt.jar"));
    EXPECT_FALSE(standin_home::Exists(pack));

    const std::string badPack = root_ + "\\bad.jar.pack";
    const std::string badJar = root_ + "\\bad.jar";
    // The header differs from kPackHeader, so the tool exits with 1 and leaves the input and
    // output files as they were.
    ASSERT_TRUE(standin_home::WriteFileBytes(badPack, "QLNPACK0 not ours"));
    ChildResult bad =
        RunChild(tool, "-r \"" + badPack + "\" \"" + badJar + "\"", root_ + "\\err.txt");
    EXPECT_EQ(bad.exitCode, 1u);
    EXPECT_FALSE(standin_home::Exists(badJar));
    EXPECT_TRUE(standin_home::Exists(badPack));

    // Both runs are logged beside the tool, including the one whose files lie outside the home.
    EXPECT_EQ(standin_home::ReadRuns(home + "\\bin").size(), 2u);
}

}  // namespace
