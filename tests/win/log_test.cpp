// The log, error reports and fatal exit as a real process sees them. Behaviour at process
// end (log deletion, ExitProcess) is checked in child processes: this test binary starts
// itself with QLN_LOG_CHILD set, and the child runs one scenario in the LogChild test.
#include "diag/log.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/launcher_config.h"
#include "config/temp_dir_win.h"
#include "diag/errors.h"
#include "diag/errors_win.h"

namespace qln {
namespace {

// Returns "" when the variable is unset or empty. It also returns "" when the value does not fit,
// because the call then returns the size it needs, which is at least the buffer size.
std::string GetEnv(const char* name) {
    char value[8192];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    if (length == 0 || length >= sizeof value) return std::string();
    return value;
}

// ---- child side ------------------------------------------------------------------------

void RunChildScenario(const std::string& scenario) {
    // Dialogs are off, so errors go to standard error and cannot block an unattended child. Only
    // the "requested" scenario turns on the log switch.
    SetErrorDialogs(false);
    SetLogFileRequested(scenario == "requested");
    // Ensures every child has a log file. The fatal test later looks for the line "child fatal" in
    // it.
    LogMessage("child %s", scenario.c_str());
    if (scenario == "print-path") {
        // The leading newline separates the marker from gtest's own output on the same stdout, so
        // the parent can find "\nLOGPATH=".
        printf("\nLOGPATH=%s\n", GetLogFilePath());
        fflush(stdout);
    } else if (scenario == "ask-path") {
        // Only asks for the path. The parent expects that asking alone keeps the log after an
        // orderly exit.
        GetLogFilePath();
    } else if (scenario == "fatal") {
        printf("console line before the error\n");  // buffered: stdout is a file here
        // The parent expects exit code 1, this message on standard error, and the buffered stdout
        // line still present in the output file.
        FatalError("Internal Error: magic");
    } else if (scenario == "fatal-config") {
        TheLauncherConfig().narrow[kErrInternal] = "An internal error occurred (error code: {0})";
        // The configured text carries a {0} placeholder, which the parent expects to be filled
        // with "34".
        FatalConfigError(kErrInternal, "34");
    } else if (scenario == "fatal-wide") {
        TheLauncherConfig().wide[kMsgCorrupted] = u"Besch\u00e4digt \u2013 \u00fc";
        // The parent expects this wide text as UTF-8 on the redirected standard error.
        FatalErrorW(kMsgCorrupted);
    } else if (scenario == "dialog" || scenario == "dialog-wide") {
        SetErrorDialogs(true);
        // Gives the message box an owner whose title, "qln owner", the parent reads back through
        // GW_OWNER.
        HWND owner = CreateWindowExA(0, "STATIC", "qln owner", WS_OVERLAPPED, 0, 0, 100, 100,
                                     nullptr, nullptr, nullptr, nullptr);
        SetErrorParentWindow(owner);
        // The parent finds the box by these captions, the narrow one for "dialog" and the wide one
        // for "dialog-wide".
        TheLauncherConfig().narrow[kErrCaption] = "Setup-Fehler";
        TheLauncherConfig().wide[kMsgCaption] = u"Assistent \u00c4";
        if (scenario == "dialog") {
            ShowError("Boxed text");
        } else {
            ShowErrorW(L"Gro\u00dfer Text");
        }
        DestroyWindow(owner);
    } else if (scenario == "console") {
        // Standard error on a console of its own, then the console's characters read back.
        FreeConsole();
        // Gives standard error a console of its own instead of the inherited err.txt handle, so
        // the error text passes through the console.
        AllocConsole();
        freopen("CONOUT$", "w", stderr);
        ShowError("narrow \xE4");  // "a" umlaut in the ANSI code page (1252 here)
        ShowErrorW(L"wide \u65e5\u672c");
        // Opened separately so the screen buffer can be read back.
        HANDLE console =
            CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        CONSOLE_SCREEN_BUFFER_INFO info;
        GetConsoleScreenBufferInfo(console, &info);
        // Copies the first 12 rows, up to 256 cells each, to stdout as UTF-8. Stdout is still the
        // redirected out.txt, so the parent can search the screen text.
        for (SHORT row = 0; row < 12; ++row) {
            wchar_t cells[256] = L"";
            DWORD read = 0;
            SHORT width = info.dwSize.X < 256 ? info.dwSize.X : 256;
            ReadConsoleOutputCharacterW(console, cells, width, COORD{0, row}, &read);
            std::wstring line(cells, read);
            // For a row of only spaces, find_last_not_of gives npos, and npos + 1 wraps to 0,
            // which empties the line.
            line.erase(line.find_last_not_of(L' ') + 1);
            char utf8[1024];
            WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
            printf("%s\n", utf8);
        }
        fflush(stdout);
    } else if (scenario == "fatal-tempdir") {
        // A directory of this process that is also its current directory.
        std::string directory = GetEnv("QLN_LOG_CHILD_TEMPDIR");
        // Marked createdHere so the registered cleanup removes it. Making it the current directory
        // checks that removal still works then.
        TempDirectory LauncherTempDir;
        snprintf(LauncherTempDir.path, sizeof LauncherTempDir.path, "%s", directory.c_str());
        LauncherTempDir.createdHere = true;
        SetFatalExitCleanup(RemoveTempDirAtFatalExit, &LauncherTempDir);
        SetCurrentDirectoryA(LauncherTempDir.path);
        FatalExit(1);
    }
    exit(0);  // orderly end: the C runtime's exit handlers run
}

// Runs only in the child (the parent starts it with a filter on this test).
TEST(LogChild, RunScenario) {
    // In an ordinary test run the variable is unset, so this test passes without doing anything.
    std::string scenario = GetEnv("QLN_LOG_CHILD");
    if (!scenario.empty()) RunChildScenario(scenario);
}

// ---- parent side -----------------------------------------------------------------------

std::string ReadFile(const std::string& path) {
    // Gives an empty string when the file cannot be opened, because nothing is copied.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Text-mode files end lines with "\r\n"; the tests compare with "\n".
std::string Unix(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a carriage return that is followed by a line feed is dropped. For example,
        // "a\r\r\nb" becomes "a\r\nb".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Entry names matching `pattern`, without "." and "..". The list is empty when the directory is
// missing or nothing matches.
std::vector<std::string> FilesIn(const std::string& directory, const char* pattern = "*") {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((directory + "\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0) {
            names.push_back(data.cFileName);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A fresh directory under the system temporary directory, removed with its files.
class ScratchDir {
  public:
    ScratchDir() {
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        static int counter = 0;
        // The process id keeps parent and child directories apart, and the counter keeps several
        // directories in one process apart.
        path_ = std::string(base) + "qln_logtest_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++counter);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ScratchDir() {
        // A console child's host process may hold the output files a little longer.
        for (int attempt = 0; attempt < 30 && Exists(path_); ++attempt) {
            // Up to 30 attempts, 100 ms apart, or about three seconds in all.
            if (attempt > 0) Sleep(100);
            Remove(path_);
        }
    }
    const std::string& Path() const { return path_; }

  private:
    // Depth-first: files and subdirectories are removed before the directory itself.
    static void Remove(const std::string& directory) {
        for (const std::string& name : FilesIn(directory)) {
            std::string entry = directory + "\\" + name;
            if (GetFileAttributesA(entry.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
                Remove(entry);
            } else {
                DeleteFileA(entry.c_str());
            }
        }
        RemoveDirectoryA(directory.c_str());
    }
    std::string path_;
};

struct ChildResult {
    // Keeps this value when CreateProcessA fails, so every exit-code expectation fails visibly.
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
    std::string error;
};

HANDLE CreateInheritableFile(const std::string& path) {
    // Inheritable, because the child is created with handle inheritance and writes straight into
    // these files.
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs this binary's LogChild test as a child with `scenario`, TMP set to `tmp` and the given
// variables.
ChildResult RunChild(const std::string& scenario, const std::string& tmp,
                     std::vector<std::pair<std::string, std::string>> variables = {}) {
    ScratchDir outputs;
    variables.emplace_back("QLN_LOG_CHILD", scenario);
    // TMP is where the child's log goes, as the qln_nlog_* checks in that directory assume.
    variables.emplace_back("TMP", tmp);
    std::vector<std::pair<std::string, std::string>> saved;
    for (const auto& variable : variables) {
        char old[8192];
        DWORD length = GetEnvironmentVariableA(variable.first.c_str(), old, sizeof old);
        // "\x01" marks a variable to unset again. A variable set to "" also returns length 0, so
        // it is restored as unset.
        saved.emplace_back(variable.first, length ? std::string(old) : std::string("\x01"));
        // The child inherits the environment as it stands at CreateProcessA. The parent's values
        // are put back after the child ends.
        SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
    }

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    // The filter makes the child run only LogChild.RunScenario.
    std::string commandLine = std::string("\"") + self + "\" --gtest_filter=LogChild.RunScenario";
    HANDLE output = CreateInheritableFile(outputs.Path() + "\\out.txt");
    HANDLE error = CreateInheritableFile(outputs.Path() + "\\err.txt");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    ChildResult result;
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        // Waits up to 30 seconds before killing the child, then reads whatever exit code it has.
        if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 0xDEAD);  // never leave a hung child behind
            WaitForSingleObject(process.hProcess, 5000);
        }
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // The parent's handles are closed before the files are read. The child has already ended or
    // been killed.
    CloseHandle(output);
    CloseHandle(error);
    result.output = ReadFile(outputs.Path() + "\\out.txt");
    result.error = ReadFile(outputs.Path() + "\\err.txt");

    for (const auto& variable : saved) {
        bool wasUnset = variable.second == "\x01";
        SetEnvironmentVariableA(variable.first.c_str(),
                                wasUnset ? nullptr : variable.second.c_str());
    }
    return result;
}

TEST(LogAtExit, OrderlyExitDeletesTheLogUnlessSomethingKeepsIt) {
    struct Case {
        const char* scenario;
        std::vector<std::pair<std::string, std::string>> variables;
        bool kept;
    };
    // Only the exact value "yes" in either variable keeps the log. "Yes", "yes " and an empty
    // value do not.
    const Case cases[] = {
        {"plain", {}, false},
        {"plain", {{"TARROW_LOG", "yes"}}, true},
        {"plain", {{"QUILLON_LOG", "yes"}}, true},
        {"plain", {{"TARROW_LOG", "Yes"}}, false},
        {"plain", {{"TARROW_LOG", "yes "}}, false},
        {"plain", {{"QUILLON_LOG", ""}}, false},  // set but empty
        {"requested", {}, true},                  // the log switch
        {"ask-path", {}, true},                   // someone showed the path
    };
    for (const Case& c : cases) {
        ScratchDir tmp;
        ChildResult result = RunChild(c.scenario, tmp.Path(), c.variables);
        std::string label =
            std::string(c.scenario) +
            (c.variables.empty() ? ""
                                 : " " + c.variables[0].first + "=[" + c.variables[0].second + "]");
        EXPECT_EQ(result.exitCode, 0u) << label;
        // Counts the log files left in the child's TMP after it exits, either one or none.
        EXPECT_EQ(FilesIn(tmp.Path(), "qln_nlog_*").size(), c.kept ? 1u : 0u) << label;
    }
}

TEST(LogAtExit, MissingTmpDirectoryPutsTheLogIntoDriveC) {
    ScratchDir tmp;
    // TMP names a directory that does not exist, so the child's log falls back to drive C.
    ChildResult result = RunChild("print-path", tmp.Path() + "\\missing");
    EXPECT_EQ(result.exitCode, 0u);
    std::string output = Unix(result.output);
    std::size_t start = output.find("\nLOGPATH=");
    ASSERT_NE(start, std::string::npos) << output;
    // 9 is the length of "\nLOGPATH=".
    start += 9;
    std::string path = output.substr(start, output.find('\n', start) - start);
    // The comparison ignores case over the 12 characters of "c:\qln_nlog_".
    EXPECT_EQ(_strnicmp(path.c_str(), "c:\\qln_nlog_", 12), 0) << path;
    EXPECT_TRUE(Exists(path)) << path;
    // Deleted here because the file lies outside any scratch directory.
    DeleteFileA(path.c_str());
}

TEST(FatalErrors, WriteOneLineWithLogPathToStandardErrorAndKeepTheLog) {
    ScratchDir tmp;
    ChildResult result = RunChild("fatal", tmp.Path());
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_NE(result.output.find("console line before the error"), std::string::npos);
    std::vector<std::string> logs = FilesIn(tmp.Path(), "qln_nlog_*");
    ASSERT_EQ(logs.size(), 1u);  // ExitProcess skips the deletion at exit
    std::string error = Unix(result.error);
    // Standard error must hold the message, a blank line, "Log: ", and then the path on one line
    // ending in a newline.
    const std::string start = "Internal Error: magic\n\nLog: ";
    ASSERT_EQ(error.compare(0, start.size(), start), 0) << error;
    std::string shownPath = error.substr(start.size());
    ASSERT_FALSE(shownPath.empty());
    EXPECT_EQ(shownPath.back(), '\n');
    shownPath.pop_back();
    EXPECT_EQ(shownPath.find('\n'), std::string::npos);
    // The shown path must end in the name of the single log file found in TMP.
    EXPECT_EQ(shownPath.substr(shownPath.size() - logs[0].size()), logs[0]);
    EXPECT_TRUE(Exists(shownPath));
    EXPECT_EQ(Unix(ReadFile(shownPath)).find("child fatal\n") != std::string::npos, true);
}

TEST(FatalErrors, ConfigTextGetsItsArgumentAndWideTextIsUtf8WhenRedirected) {
    ScratchDir tmp;
    ChildResult config = RunChild("fatal-config", tmp.Path());
    EXPECT_EQ(config.exitCode, 1u);
    // The {0} in the configured text has become "34".
    EXPECT_EQ(Unix(config.error).rfind("An internal error occurred (error code: 34)\n\nLog: ", 0),
              0u)
        << config.error;

    ChildResult wide = RunChild("fatal-wide", tmp.Path());
    EXPECT_EQ(wide.exitCode, 1u);
    // The UTF-8 form of the wide text set in the "fatal-wide" child.
    std::string expected =
        "Besch\xC3\xA4"
        "digt \xE2\x80\x93 \xC3\xBC\n\nLog: ";
    EXPECT_EQ(Unix(wide.error).rfind(expected, 0), 0u) << wide.error;
    EXPECT_EQ(Unix(wide.error).back(), '\n');
}

TEST(FatalErrors, FatalExitRemovesTheTemporaryDirectoryEvenAsCurrentDirectory) {
    ScratchDir tmp;
    std::string launcherDir = tmp.Path() + "\\qln_dir";
    CreateDirectoryA(launcherDir.c_str(), nullptr);
    CreateDirectoryA((launcherDir + "\\lib").c_str(), nullptr);
    // Files at two levels check that the removal is recursive.
    std::ofstream(launcherDir + "\\app.jar") << "jar";
    std::ofstream(launcherDir + "\\lib\\x.dll") << "dll";
    ChildResult result =
        RunChild("fatal-tempdir", tmp.Path(), {{"QLN_LOG_CHILD_TEMPDIR", launcherDir}});
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_FALSE(Exists(launcherDir));
    EXPECT_EQ(FilesIn(tmp.Path(), "qln_nlog_*").size(), 1u);
}

// Appends class, title and process id for each top-level window. It is used only to explain a
// missing message box.
BOOL CALLBACK DescribeWindow(HWND window, LPARAM list) {
    char className[64] = "";
    char title[128] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    *reinterpret_cast<std::string*>(list) +=
        "\n  " + std::string(className) + " [" + title + "] pid " + std::to_string(processId);
    return TRUE;
}

std::string TopLevelWindows() {
    std::string list;
    EnumWindows(DescribeWindow, reinterpret_cast<LPARAM>(&list));
    return list;
}

// Finds the child's message box by caption, checks owner and text, and closes it.
void CloseMessageBox(const wchar_t* caption, const std::wstring& textStart, bool* seen) {
    HWND box = nullptr;
    // Polls up to 100 times, 100 ms apart, for about 10 seconds. Message boxes use the dialog
    // class "#32770".
    for (int attempt = 0; attempt < 100 && box == nullptr; ++attempt) {
        Sleep(100);
        box = FindWindowW(L"#32770", caption);
    }
    // A failed ASSERT returns from this thread function with `seen` still false, so the test's
    // EXPECT_TRUE(seen) reports the failure.
    ASSERT_NE(box, nullptr) << "no message box; top-level windows:" << TopLevelWindows();
    *seen = true;
    char ownerTitle[64] = "";
    GetWindowTextA(GetWindow(box, GW_OWNER), ownerTitle, sizeof ownerTitle);
    EXPECT_STREQ(ownerTitle, "qln owner");
    wchar_t text[1024] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    std::wstring shown = text;
    EXPECT_EQ(shown.compare(0, textStart.size(), textStart), 0);
    EXPECT_NE(shown.find(L"qln_nlog_"), std::wstring::npos);
    // Clicking OK lets ShowError return, so the child reaches exit(0).
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST(ErrorBoxes, AreOwnedByTheParentWindowAndCarryCaptionTextAndLogPath) {
    struct Case {
        const char* scenario;
        const wchar_t* caption;
        const wchar_t* textStart;
    };
    const Case cases[] = {
        {"dialog", L"Setup-Fehler", L"Boxed text\n\nLog: "},
        {"dialog-wide", L"Assistent \u00c4", L"Gro\u00dfer Text\n\nLog: "},
    };
    // Join the desktop before starting the child, so that both share it.
    ASSERT_NE(GetThreadDesktop(GetCurrentThreadId()), nullptr);
    ASSERT_NE(GetDesktopWindow(), nullptr);
    for (const Case& c : cases) {
        ScratchDir tmp;
        bool seen = false;
        // Started before RunChild, which blocks until the child exits, and the child waits for
        // this thread to close its box.
        std::thread closer(CloseMessageBox, c.caption, std::wstring(c.textStart), &seen);
        ChildResult result = RunChild(c.scenario, tmp.Path());
        closer.join();
        EXPECT_TRUE(seen) << c.scenario;
        EXPECT_EQ(result.exitCode, 0u) << c.scenario;
        EXPECT_EQ(result.error, "") << c.scenario;
        EXPECT_EQ(FilesIn(tmp.Path(), "qln_nlog_*").size(), 1u) << c.scenario;  // path was shown
    }
}

TEST(ConsoleErrors, ReachTheConsoleAsUnicodeText) {
    ScratchDir tmp;
    ChildResult result = RunChild("console", tmp.Path());
    EXPECT_EQ(result.exitCode, 0u);
    std::string screen = Unix(result.output);
    // The narrow check applies only under code page 1252, where the byte \xE4 is the character the
    // child means.
    if (GetACP() == 1252)
        EXPECT_NE(screen.find("\nnarrow \xC3\xA4\n"), std::string::npos) << screen;
    // The UTF-8 form of the two wide characters the child wrote.
    EXPECT_NE(screen.find("\nwide \xE6\x97\xA5\xE6\x9C\xAC\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nLog: "), std::string::npos) << screen;
}

// ---- in-process log ---------------------------------------------------------------------

// The test process's own log, started in a fresh TMP directory by the first test using it.
class ProcessLog : public ::testing::Test {
  protected:
    // Function-local statics: the first call from any test points TMP at the scratch directory and
    // writes "first line". Later tests share that same log.
    static std::string Path() {
        static ScratchDir tmp;  // removed with the log inside when the process ends
        static bool started = false;
        if (!started) {
            started = true;
            SetEnvironmentVariableA("TMP", tmp.Path().c_str());
            LogMessage("first line");
        }
        const char* path = GetLogFilePath();
        return path ? path : "";
    }
    static std::string Content() { return Unix(ReadFile(Path())); }
    // Assumes the content ends with '\n'. For "a\nbc\n", rfind from index 3 finds 1, and the
    // result is "bc". With only one line, rfind gives npos, start + 1 wraps to 0, and the length
    // wraps to size - 1.
    static std::string LastLine() {
        std::string content = Content();
        if (content.empty()) return content;
        std::size_t start = content.rfind('\n', content.size() - 2);
        return content.substr(start + 1, content.size() - start - 2);
    }
};

TEST_F(ProcessLog, StartsWithHeaderAndEmptyLineInTheTmpDirectory) {
    std::string path = Path();
    char tmp[MAX_PATH];
    GetEnvironmentVariableA("TMP", tmp, sizeof tmp);
    // The log must be created directly in the TMP directory set by Path().
    EXPECT_EQ(path.rfind(std::string(tmp) + "\\qln_nlog_", 0), 0u) << path;

    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    std::string content = Content();
    std::string header = std::string("Started executable ") + module + " at ";
    ASSERT_EQ(content.compare(0, header.size(), header), 0) << content;
    // ctime form: "Sat Dec 12 13:51:19 2026\n", then the header's own "\n".
    std::string time = content.substr(header.size(), 26);
    EXPECT_EQ(time.size(), 26u);
    EXPECT_EQ(time[3], ' ');
    EXPECT_EQ(time.substr(24), "\n\n") << content;
    // 26 is the 24 ctime characters plus ctime's newline and the header's own newline. "first
    // line" must follow at once.
    EXPECT_EQ(content.substr(header.size() + 26, 11), "first line\n");
}

TEST_F(ProcessLog, FormatsWindowsConversionsAndPrefixesErrors) {
    Path();
    // %I64d and %S are conversions of the Windows C runtime.
    LogMessage("%I64d|%S|%d", static_cast<long long>(-9000000000LL), L"wide", 7);
    EXPECT_EQ(LastLine(), "-9000000000|wide|7");
    // C99 and C runtime conversions the compiler's Windows format check does not know.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    LogMessage("%hd|%lu|%Iu|%zu|%hhd|%ws|%hs|%C", 3, 4UL, static_cast<size_t>(5),
               static_cast<size_t>(6), 7, L"w", "h", L'c');
#pragma GCC diagnostic pop
    EXPECT_EQ(LastLine(), "3|4|5|6|7|w|h|c");
    // A character without ANSI form must not cut off the rest of the argument.
    const wchar_t* mixed = L"Gr\u00fc\u00dfe \u65e5\u672c tail";
    char expected[64];
    // The expectation comes from the same ANSI conversion, so the test holds on any code page.
    WideCharToMultiByte(CP_ACP, 0, mixed, -1, expected, sizeof expected, nullptr, nullptr);
    LogMessage("[%S]", mixed);
    EXPECT_EQ(LastLine(), "[" + std::string(expected) + "]");
    EXPECT_NE(LastLine().find(" tail]"), std::string::npos);
    LogError("could not open %s (%lu)", "x.jar", 2UL);
    EXPECT_EQ(LastLine(), "ERROR: could not open x.jar (2)");
    LogMessage("ends in newline\n");
    // A message that already ends in a newline still gets another one.
    EXPECT_NE(Content().find("ends in newline\n\n"), std::string::npos);
}

TEST_F(ProcessLog, CutsOverlongLinesWithoutLosingTheNext) {
    Path();
    std::string longText(10000, 'L');
    LogMessage("%s", longText.c_str());
    LogMessage("after");
    std::string content = Content();
    // The 10000-character line is cut to 8191 characters, and the next message still starts on its
    // own line.
    EXPECT_NE(content.find("\n" + std::string(8191, 'L') + "\nafter\n"), std::string::npos);
}

TEST_F(ProcessLog, ConcurrentWritersProduceCompleteLinesInOrder) {
    Path();
    constexpr int kLines = 300;
    constexpr std::size_t kWidth = 6000;  // beyond the stream buffer: several writes per line
    std::atomic<int> ready{0};
    auto writer = [&ready](char tag) {
        ready.fetch_add(1);
        // Spins until both threads have arrived, so their writes overlap.
        while (ready.load() < 2) {  // start both at once
        }
        for (int i = 0; i < kLines; ++i) {
            LogMessage("thread %c line %03d %s", tag, i, std::string(kWidth, tag).c_str());
        }
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();

    // One counter per thread checks that each thread's lines are whole and in order. The two
    // threads' lines may interleave as whole lines.
    std::istringstream lines(Content());
    std::string line;
    int next[2] = {0, 0};
    while (std::getline(lines, line)) {
        if (line.rfind("thread ", 0) != 0) continue;
        // Index 7 is the tag right after "thread ".
        int index = line[7] == 'a' ? 0 : 1;
        char expected[32];
        snprintf(expected, sizeof expected, "thread %c line %03d ", line[7], next[index]);
        ASSERT_TRUE(line == expected + std::string(kWidth, line[7]))
            << "broken or out-of-order line: " << line.substr(0, 40) << "... (" << line.size()
            << " characters)";
        ++next[index];
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

}  // namespace
}  // namespace qln
