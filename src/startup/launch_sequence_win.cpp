#include <windows.h>

#include "startup/launch_sequence.h"
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "config/paths.h"
#include "config/temp_dir.h"
#include "config/win_handle.h"
#include "coord/startup_marker.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "jre/dialogs.h"
#include "jre/download.h"
#include "jre/included_jre.h"
#include "jre/pack200.h"
#include "jvm/jre_home.h"
#include "jvm/jvm_load.h"
#include "launch/jvm_start.h"
#include "startup/command_line.h"
#include "startup/launch_rules.h"
#include "startup/mode_flags.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

constexpr int kProgressBarControl = 1001;  // control id in dialog resource 103
constexpr int kProgressRange = 400;

void StartProgressBar(HWND window) {
    SendDlgItemMessageA(window, kProgressBarControl, PBM_SETPOS, 1, 0);
    SendDlgItemMessageA(window, kProgressBarControl, PBM_SETRANGE, 0,
                        MAKELPARAM(0, kProgressRange));
}

// The current directory into a kPathBufferSize buffer; "" when it does not fit.
void CurrentDirectory(char* buffer) {
    DWORD length = GetCurrentDirectoryA(kPathBufferSize, buffer);
    if (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) buffer[0] = 0;
}

void EnterTempDir() {
    if (!SetCurrentDirectoryA(LauncherTempDir)) {
        LogError("Could not change working dir to %s", LauncherTempDir);
    }
}

// Tells the user why extraction failed (unless quiet) and ends the process.
[[noreturn]] void FailExtraction(HWND window, ExtractResult result) {
    if (!quietMode) {
        static wchar_t caption[kConfigBufferSize];
        static wchar_t text[kConfigBufferSize];
        GetLocalizedMessage(kMsgCaption, caption);
        GetLocalizedMessage(result == ExtractResult::kWriteFailed ? kMsgDiskSpace : kMsgCorrupted,
                            text);
        MessageBoxW(window, text, caption, MB_ICONERROR);
    }
    FatalExit(kExitFatalError);
}

void PrepareTempDirAndFiles(HWND window) {
    if (languageRestart) {
        // A language restart runs inside the first run's directory and reuses its files.
        CurrentDirectory(LauncherTempDir);
        return;
    }
    CreateLauncherTempDir();
    AddNativeLibraryPath();
    EnterTempDir();
    ExtractResult result = ExtractIncludedFiles(false);
    if (result != ExtractResult::kOk) FailExtraction(window, result);
}

// Full path of `name` in the current directory; "" when it does not fit.
void FullPathInCurrentDir(const char* name, char* buffer) {
    DWORD length = GetFullPathNameA(name, kPathBufferSize, buffer, nullptr);
    if (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) buffer[0] = 0;
}

bool DetectIncludedJre() {
    char path[kPathBufferSize];
    FullPathInCurrentDir("jre.tar.gz", path);
    LogMessage("Full JRE path: %s", path);
    bool included = path[0] != 0 && PathExists(path);
    if (!included && languageRestart) {
        FullPathInCurrentDir("jre", path);
        LogMessage("Checking extracted JRE: %s", path);
        included = path[0] != 0 && PathExists(path);
    }
    LogMessage(included ? "JRE included" : "No JRE included");
    return included;
}

// Quiet run without any runtime and without unattended download: an orderly exit through
// the C runtime, so its exit handlers (log deletion) run and the files stay for the caller.
[[noreturn]] void AbortWithoutRuntime() {
    LogError("No JRE found");
    fputs("No JRE found. Aborting.\n", stdout);
    fflush(stdout);
    MarkStartup(false, true, true);
    exit(kExitNoRuntime);
}

void ObtainRuntimeWithoutIncludedJre(HWND window) {
    bool hasWindow = window != nullptr;
    MarkStartup(true, hasWindow, true);
    if (!manualJre && LoadDLL(false, nullptr, false)) return;
    if (quietMode) {
        if (GetConfigInt(kCfgUnattendedDownload) == 0) AbortWithoutRuntime();
        fputs("No JRE found. Trying to download.\n", stdout);
        fflush(stdout);
        OfferJreDownload(window);
        return;
    }
    if (hasWindow) {
        OfferJreDownload(window);
    } else {
        // Configuration id 155 is set on this road: the dialog exists only for the offer.
        ShowProgressDialog(OfferJreDownload);
    }
}

void DecideRuntime(HWND window) {
    if (!jreIncluded) {
        ObtainRuntimeWithoutIncludedJre(window);
        return;
    }
    if (GetConfigInt(kCfgPreferInstalledJvm) == 0) return;
    MarkStartup(true, window != nullptr, true);
    if (LoadDLL(false, nullptr, false)) {
        jreIncluded = false;  // the installed runtime wins
    } else {
        MarkStartup(false, true, true);
    }
}

void PrepareRuntime(HWND window) {
    if (languageRestart) {
        if (jreIncluded) LoadIncludedJre();
        return;
    }
    progressBase = ProgressBaseFor(jreIncluded, GetConfigInt(kCfgJrePacked));
    if (jreIncluded) ExtractIncludedJre(window);
}

void UnpackIncludedPackFiles() {
    // The same checked names as extraction, read at their full length.
    std::vector<std::string> names;
    if (!ReadIncludedFileNames(names)) return;
    for (const std::string& name : PackFilesAmong(names)) {
        LogMessage("unpacking %s", name.c_str());
        char path[kPathBufferSize];
        int length = snprintf(path, sizeof path, "%s\\%s", LauncherTempDir, name.c_str());
        if (length < 0 || length >= static_cast<int>(sizeof path)) {
            LogError("path too long: %s\\%s", LauncherTempDir, name.c_str());
            continue;  // a cut path would name some other file
        }
        UnpackPackFile(JreHome, path);
    }
}

void StartWatchThread(HWND window) {
    DWORD threadId = 0;
    UniqueHandle thread(CreateThread(nullptr, 0, StartupWatchThread, window, 0, &threadId));
    if (thread.Valid()) SetThreadPriority(thread.Get(), THREAD_PRIORITY_ABOVE_NORMAL);
}

void RunJvm() {
    std::vector<std::u16string> arguments;
    SplitCommandLine(GetCommandLineW(), arguments);
    if (!StartJvm(arguments)) {
        LogError("Could not start JVM");
        FatalConfigError(kErrJvmStart, nullptr);
    }
}

}  // namespace

int RunLaunchSequence(void* windowHandle) {
    HWND window = static_cast<HWND>(windowHandle);
    LogMessage("Starting work");
    if (window != nullptr) StartProgressBar(window);
    if (!languageRestart) VerifyIntegrity(window);
    PrepareTempDirAndFiles(window);

    char currentDir[kPathBufferSize];
    CurrentDirectory(currentDir);
    LogMessage("Current working dir: %s", currentDir);

    jreIncluded = DetectIncludedJre();
    if (manualJre && jreIncluded) {
        LogMessage("Included JRE not used because of manual switch");
        jreIncluded = false;
    }
    DecideRuntime(window);
    EnterTempDir();
    PrepareRuntime(window);
    if (!languageRestart) UnpackIncludedPackFiles();
    if (window != nullptr) StartWatchThread(window);
    MarkStartup(true, window != nullptr, true);
    RunJvm();
    return 0;
}

}  // namespace qln
