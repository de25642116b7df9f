#include "startup/launch_sequence_win.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/extract_win.h"
#include "config/integrity_win.h"
#include "config/launcher_config.h"
#include "config/paths_win.h"
#include "config/temp_dir_win.h"
#include "coord/startup_marker.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "jre/dialogs.h"
#include "jre/download_win.h"
#include "jre/included_jre_win.h"
#include "jvm/jvm_load_win.h"
#include "jvm/pack200.h"
#include "jvm/run_state.h"
#include "launch/jvm_start.h"
#include "platform/win/handle_win.h"
#include "res/progress_scale.h"
#include "res/resource.h"
#include "util/command_line.h"
#include "startup/launch_rules.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

// One run of the sequence: the options it was started with and the state it owns.
struct Run {
    const LaunchOptions& options;
    RunState& state;
    HWND window;
};

void StartProgressBar(HWND window) {
    SendDlgItemMessageA(window, IDC_PROGRESS_BAR, PBM_SETPOS, 1, 0);
    SendDlgItemMessageA(window, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, kProgressRange));
}

// The current directory into a kPathBufferSize buffer; "" when it does not fit.
void CurrentDirectory(char* buffer) {
    DWORD length = GetCurrentDirectoryA(kPathBufferSize, buffer);
    if (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) buffer[0] = 0;
}

void EnterTempDir(const RunState& state) {
    if (!SetCurrentDirectoryA(state.LauncherTempDir.path)) {
        LogError("Could not change working dir to %s", state.LauncherTempDir.path);
    }
}

// Tells the user why extraction failed (unless quiet) and ends the process.
[[noreturn]] void FailExtraction(const Run& run, ExtractResult result) {
    if (!run.options.quietMode) {
        static wchar_t caption[kConfigBufferSize];
        static wchar_t text[kConfigBufferSize];
        GetLocalizedMessage(kMsgCaption, caption);
        GetLocalizedMessage(result == ExtractResult::kWriteFailed ? kMsgDiskSpace : kMsgCorrupted,
                            text);
        MessageBoxW(run.window, text, caption, MB_ICONERROR);
    }
    FatalExit(kExitFatalError);
}

void PrepareTempDirAndFiles(const Run& run) {
    if (run.options.languageRestart) {
        // A language restart runs inside the first run's directory and reuses its files.
        UseCurrentDirectoryAsTempDir(run.state.LauncherTempDir);
        return;
    }
    CreateLauncherTempDir(run.state.LauncherTempDir);
    AddNativeLibraryPath(run.state);
    EnterTempDir(run.state);
    ExtractResult result =
        ExtractIncludedFiles(false, run.state.LauncherTempDir, run.state.unextractedPosition);
    if (result != ExtractResult::kOk) FailExtraction(run, result);
}

// Full path of `name` in the current directory; "" when it does not fit.
void FullPathInCurrentDir(const char* name, char* buffer) {
    DWORD length = GetFullPathNameA(name, kPathBufferSize, buffer, nullptr);
    if (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) buffer[0] = 0;
}

bool DetectIncludedJre(const LaunchOptions& options) {
    char path[kPathBufferSize];
    FullPathInCurrentDir("jre.tar.gz", path);
    LogMessage("Full JRE path: %s", path);
    bool included = path[0] != 0 && PathExists(path);
    if (!included && options.languageRestart) {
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

int OfferDownload(const Run& run, HWND window) {
    return OfferJreDownload(window, run.options, run.state);
}

void ObtainRuntimeWithoutIncludedJre(const Run& run) {
    bool hasWindow = run.window != nullptr;
    MarkStartup(true, hasWindow, true);
    if (!run.options.manualJre && LoadDLL(false, nullptr, false, run.state)) return;
    if (run.options.quietMode) {
        if (GetConfigInt(kCfgUnattendedDownload) == 0) AbortWithoutRuntime();
        fputs("No JRE found. Trying to download.\n", stdout);
        fflush(stdout);
        OfferDownload(run, run.window);
        return;
    }
    if (hasWindow) {
        OfferDownload(run, run.window);
    } else {
        // Configuration id 155 is set on this road: the dialog exists only for the offer.
        ShowProgressDialog(
            [&run](void* window) { return OfferDownload(run, static_cast<HWND>(window)); });
    }
}

void DecideRuntime(const Run& run) {
    if (!run.state.jreIncluded) {
        ObtainRuntimeWithoutIncludedJre(run);
        return;
    }
    if (GetConfigInt(kCfgPreferInstalledJvm) == 0) return;
    MarkStartup(true, run.window != nullptr, true);
    if (LoadDLL(false, nullptr, false, run.state)) {
        run.state.jreIncluded = false;  // the installed runtime wins
    } else {
        MarkStartup(false, true, true);
    }
}

void PrepareRuntime(const Run& run) {
    if (run.options.languageRestart) {
        if (run.state.jreIncluded) LoadIncludedJre(run.options, run.state);
        return;
    }
    run.state.progressBase = ProgressBaseFor(run.state.jreIncluded, GetConfigInt(kCfgJrePacked));
    if (run.state.jreIncluded) ExtractIncludedJre(run.window, run.options, run.state);
}

void UnpackIncludedPackFiles(const RunState& state) {
    const char* tempDir = state.LauncherTempDir.path;
    // The same checked names as extraction, read at their full length.
    std::vector<std::string> names;
    if (!ReadIncludedFileNames(names)) return;
    for (const std::string& name : PackFilesAmong(names)) {
        LogMessage("unpacking %s", name.c_str());
        char path[kPathBufferSize];
        int length = snprintf(path, sizeof path, "%s\\%s", tempDir, name.c_str());
        if (length < 0 || length >= static_cast<int>(sizeof path)) {
            LogError("path too long: %s\\%s", tempDir, name.c_str());
            continue;  // a cut path would name some other file
        }
        UnpackPackFile(state.JreHome, path);
    }
}

void StartWatchThread(HWND window, int progressBase) {
    // The watcher may outlive this sequence (a Java side that ends without a window).
    static StartupWatchTarget target;
    target = {window, progressBase};
    DWORD threadId = 0;
    UniqueHandle thread(CreateThread(nullptr, 0, StartupWatchThread, &target, 0, &threadId));
    if (thread.Valid()) SetThreadPriority(thread.Get(), THREAD_PRIORITY_ABOVE_NORMAL);
}

void RunJvm(const Run& run) {
    std::vector<std::u16string> arguments;
    SplitCommandLine(GetCommandLineW(), arguments);
    if (!StartJvm(arguments, run.options, run.state)) {
        LogError("Could not start JVM");
        FatalConfigError(kErrJvmStart, nullptr);
    }
}

}  // namespace

int RunLaunchSequence(const LaunchOptions& options, HWND window) {
    RunState state;
    // From here until the sequence returns, a fatal exit removes the temporary directory.
    ScopedFatalExitCleanup cleanup(RemoveTempDirAtFatalExit, &state.LauncherTempDir);
    const Run run{options, state, window};

    LogMessage("Starting work");
    if (window != nullptr) StartProgressBar(window);
    if (!options.languageRestart) VerifyIntegrity(window, options.verifyIntegrity);
    PrepareTempDirAndFiles(run);

    char currentDir[kPathBufferSize];
    CurrentDirectory(currentDir);
    LogMessage("Current working dir: %s", currentDir);

    state.jreIncluded = DetectIncludedJre(options);
    if (options.manualJre && state.jreIncluded) {
        LogMessage("Included JRE not used because of manual switch");
        state.jreIncluded = false;
    }
    DecideRuntime(run);
    EnterTempDir(state);
    PrepareRuntime(run);
    if (!options.languageRestart) UnpackIncludedPackFiles(state);
    if (window != nullptr) StartWatchThread(window, state.progressBase);
    MarkStartup(true, window != nullptr, true);
    RunJvm(run);
    return 0;
}

}  // namespace qln
