#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/appended_data_win.h"
#include "config/launch_options.h"
#include "config/launcher_config.h"
#include "config/paths_win.h"
#include "coord/single_instance.h"
#include "coord/startup_marker.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "jre/dialogs.h"
#include "launch/locale.h"
#include "platform/win/handle_win.h"
#include "util/command_line.h"
#include "startup/entry_point_win.h"
#include "startup/launch_sequence_win.h"
#include "startup/switches.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

// --- console -------------------------------------------------------------------------

bool IsUsableHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Standard handles that already work before a console is attached (redirected output,
// or a caller that passed its own) stay in place; only missing ones go to the console.
struct StandardHandles {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    bool outputUsable = IsUsableHandle(output);
    bool errorUsable = IsUsableHandle(error);

    void KeepOrReopen() const {
        if (outputUsable) {
            SetStdHandle(STD_OUTPUT_HANDLE, output);
        } else {
            freopen("CONOUT$", "w", stdout);
        }
        if (errorUsable) {
            SetStdHandle(STD_ERROR_HANDLE, error);
        } else {
            freopen("CONOUT$", "w", stderr);
        }
    }
};

bool AttachParentConsole() {
    using AttachConsoleFunction = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto attachConsole = reinterpret_cast<AttachConsoleFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "AttachConsole")));
    if (attachConsole == nullptr) return false;
    if (attachConsole(ATTACH_PARENT_PROCESS)) return true;
    return GetLastError() == ERROR_ACCESS_DENIED;  // already attached to a console
}

// --- log prompt ----------------------------------------------------------------------

void OpenExplorerAt(const char* logPath) {
    char shortPath[MAX_PATH];
    DWORD shortLength = GetShortPathNameA(logPath, shortPath, sizeof shortPath);
    const char* selected =
        (shortLength > 0 && shortLength < sizeof shortPath) ? shortPath : logPath;
    char windowsDir[MAX_PATH];
    UINT dirLength = GetWindowsDirectoryA(windowsDir, sizeof windowsDir);
    if (dirLength == 0 || dirLength >= sizeof windowsDir) windowsDir[0] = 0;

    char command[kPathBufferSize + MAX_PATH + 32];
    snprintf(command, sizeof command, "%s\\explorer.exe /select,%s", windowsDir, selected);
    LogMessage("calling %s", command);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &startup, &process)) {
        LogMessage("could not open explorer window %d", static_cast<int>(GetLastError()));
        return;
    }
    // Explorer runs on its own; the launcher does not wait for it.
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
}

void OfferToShowLog(const char* productCaption) {
    const char* logPath = GetLogFilePath();  // also keeps the file at exit
    if (logPath == nullptr) return;          // no line written, so there is no file to show
    char text[kPathBufferSize + 128];
    snprintf(text, sizeof text,
             "The following log file will be created:\n\n%s\n\nDo you want to open an Explorer "
             "window?",
             logPath);
    if (MessageBoxA(nullptr, text, productCaption, MB_YESNO) == IDYES) OpenExplorerAt(logPath);
}

// --- start-up steps ------------------------------------------------------------------

void ChangeWorkingDirectory() {
    char configured[kConfigBufferSize];
    GetConfigString(kCfgWorkingDirectory, configured, sizeof configured);
    if (configured[0] == 0) {
        LogMessage("working directory unchanged");
        return;
    }
    char resolved[kPathBufferSize];
    ResolveFullPath(resolved, configured, true);
    SetCurrentDirectoryA(resolved);  // a failure leaves the directory as it was
    LogMessage("change working directory to %s", resolved);
}

// errorDialogs is a mode flag that error reporting (below the options) must follow.
void SetErrorDialogsOption(LaunchOptions& options, bool errorDialogs) {
    options.errorDialogs = errorDialogs;
    SetErrorDialogs(errorDialogs);
}

// The locale mapping runs while the block is read: it picks the language tables.
void ReadConfiguration(LaunchOptions& options, const std::vector<std::u16string>& arguments) {
    int executableType = LoadLauncherConfig([&arguments] {
        std::string locale = MapUserLocale(&arguments);
        SetUserLocale(locale);
        return locale;
    });
    if (executableType != 1 && executableType != 5) SetErrorDialogsOption(options, false);
}

void ReadLauncherKind(LaunchOptions& options) {
    char kind[2];
    GetConfigString(kCfgLauncherKind, kind, sizeof kind);
    options.launcherKind = kind[0];
    options.productCaption = options.launcherKind == 'e' ? "tarrow" : "quillon";
}

void ApplySwitches(LaunchOptions& options, const std::vector<std::u16string>& arguments) {
    StartupSwitches switches;
    switches.quietMode = options.quietMode;
    switches.errorDialogs = options.errorDialogs;
    switches.manualJre = options.manualJre;
    SwitchWalkResult result = WalkSwitches(arguments, switches, AttachOrAllocateConsole);
    options.quietMode = switches.quietMode;
    SetErrorDialogsOption(options, switches.errorDialogs);
    options.verifyIntegrity = switches.verifyIntegrity;
    options.manualJre = switches.manualJre;
    if (result == SwitchWalkResult::kNoConsole) {
        MessageBoxA(nullptr, "Error: Could not allocate console.", "quillon", MB_OK);
        FatalExit(kExitFatalError);
    }
    options.splash = switches.splash;
}

void AskAboutPreviousRun(LaunchOptions& options) {
    if (ReadStartupMarker(false) != 1 || options.quietMode) return;
    if (AskAboutFailedPreviousRun()) options.manualJre = true;
}

// A Cancel in a dialog ends the run: no start is in progress any more.
void ClearStartupMarkers() { MarkStartup(false, true, true); }

void DispatchLaunch(const LaunchOptions& options) {
    switch (ChooseDispatch(options.quietMode, options.splash, GetConfigInt(kCfgDialogOnDemand))) {
        case Dispatch::kQuiet:
            LogMessage("Quiet installer.");
            RunLaunchSequence(options, nullptr);
            break;
        case Dispatch::kDialogOnDemand:
            // The progress dialog appears later, only if a runtime must be downloaded or located.
            RegisterDialogClass();
            RunLaunchSequence(options, nullptr);
            break;
        case Dispatch::kProgressDialog:
            RegisterDialogClass();
            ShowProgressDialog([&options](void* window) {
                return RunLaunchSequence(options, static_cast<HWND>(window));
            });
            break;
    }
}

bool RebootGuardSet() {
    char value[8];
    DWORD length = GetEnvironmentVariableA("QLN_TEST_NO_REBOOT", value, sizeof value);
    return length > 0 && length < sizeof value && std::strcmp(value, "1") == 0;
}

}  // namespace

bool AttachOrAllocateConsole() {
    StandardHandles before;
    bool hasConsole = AttachParentConsole() || AllocConsole() != 0;
    if (hasConsole) before.KeepOrReopen();
    return hasConsole;
}

void RequestReboot() {
    Sleep(5000);
    HANDLE tokenHandle = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          &tokenHandle)) {
        return;
    }
    UniqueHandle token(tokenHandle);
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        return;
    }
    if (RebootGuardSet()) {
        // Tests must never reboot: in a shared Wine session that ends every process.
        LogMessage("reboot not requested: QLN_TEST_NO_REBOOT is set");
        return;
    }
    AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
    if (GetLastError() == 0) ExitWindowsEx(EWX_REBOOT, 0);
}

int RunEntryPoint(const char* commandTail) {
    if (IsRebootTail(commandTail)) {
        RequestReboot();
        return kExitSuccess;
    }
    LaunchOptions options;  // filled here, read-only from the dispatch on
    if (IsLanguageRestartTail(commandTail)) {
        options.languageRestart = true;
        options.quietMode = true;
    }
    SetStartupMarkersFrozen(options.languageRestart);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    std::vector<std::u16string> arguments;
    SplitCommandLine(GetCommandLineW(), arguments);

    // Before the first log line: the log decides at that line whether to keep its file.
    if (TakeLogSwitch(arguments)) {
        options.logFileRequested = true;
        SetLogFileRequested(true);
    }
    if (HasUnattendedSwitch(arguments)) SetErrorDialogsOption(options, false);
    ReadConfiguration(options, arguments);
    ReadLauncherKind(options);
    if (!options.languageRestart) ChangeWorkingDirectory();

    ApplySwitches(options, arguments);
    // A quiet run is unattended: it keeps the requested log without asking anything.
    if (options.logFileRequested && !options.quietMode) OfferToShowLog(options.productCaption);
    if (!options.languageRestart) options.instanceSemaphoreName = SingleInstanceCheck();
    LogMessage("Init done");
    AskAboutPreviousRun(options);
    SetCancelAction(ClearStartupMarkers);
    DispatchLaunch(options);
    return kExitSuccess;
}

}  // namespace qln
