// The instance semaphore, the process-id record and the activation of the first instance.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/appended_data_win.h"
#include "config/launcher_config.h"
#include "config/paths_win.h"
#include "coord/instance_name.h"
#include "coord/single_instance.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "platform/win/registry_key_win.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

// Key under HKEY_CURRENT_USER whose values map each normalised executable path to the process id
// of its first instance.
constexpr char kPidsKey[] = "SOFTWARE\\fernhollow\\tarrow\\pids\\";

// Passed through EnumWindows' LPARAM so the callback knows which process to match and whether to
// restore.
struct ActivationRequest {
    DWORD processId;
    bool restoreMinimised;
};

// Restores a minimised window only on request, then raises the window and its last active popup,
// so an open dialog of the first instance ends up on top.
void ActivateWindow(HWND window, bool restoreMinimised) {
    LogMessage("found window %p", static_cast<void*>(window));
    if (restoreMinimised && IsIconic(window)) {
        LogMessage("restore");
        ShowWindow(window, SW_RESTORE);
    }
    LogMessage("foreground");
    SetForegroundWindow(window);
    LogMessage("popup");
    SetForegroundWindow(GetLastActivePopup(window));
    LogMessage("done");
}

// Called by EnumWindows for each top-level window; only visible windows of the requested process
// are activated.
BOOL CALLBACK ActivateIfOwned(HWND window, LPARAM parameter) {
    const auto* request = reinterpret_cast<const ActivationRequest*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (IsWindowVisible(window) && owner == request->processId) {
        ActivateWindow(window, request->restoreMinimised);
    }
    return TRUE;  // every window of the process, not only the first
}

// The executable's path as every spelling of it normalises: full, lower-cased, single
// backslashes.
std::string NormalisedModulePath() {
    std::vector<char> path(kPathBufferSize);
    ResolveFullPath(path.data(), ModulePath(), false);
    return path.data();
}

// The name lives as long as the process: the Java side receives it.
const char* KeepName(const std::string& name) {
    static char buffer[kInstanceNameCapacity];
    // The static buffer outlives the returned pointer; copying size + 1 takes the terminator too
    // and fits because ComposeInstanceSemaphoreName cut the name to kInstanceNameCapacity - 1
    // bytes.
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

}  // namespace

bool RecordInstancePid(const char* normalisedPath) {
    OwnedRegistryKey key;
    if (!key.Create(HKEY_CURRENT_USER, kPidsKey, KEY_ALL_ACCESS)) return false;
    DWORD pid = GetCurrentProcessId();
    return RegSetValueExA(key.Get(), normalisedPath, 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&pid), sizeof pid) == ERROR_SUCCESS;
}

unsigned long ReadInstancePid(const char* normalisedPath) {
    OwnedRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kPidsKey, KEY_READ)) return 0;
    DWORD pid = 0;
    DWORD size = sizeof pid;
    // A value of another size counts as absent, so 0 means no readable record.
    if (RegQueryValueExA(key.Get(), normalisedPath, nullptr, nullptr, reinterpret_cast<BYTE*>(&pid),
                         &size) != ERROR_SUCCESS ||
        size != sizeof pid) {
        return 0;
    }
    return pid;
}

void ActivateInstanceWindows(unsigned long processId, bool restoreMinimised) {
    ActivationRequest request{processId, restoreMinimised};
    EnumWindows(ActivateIfOwned, reinterpret_cast<LPARAM>(&request));
}

const char* SingleInstanceCheck() {
    const std::string path = NormalisedModulePath();
    const char* instanceSemaphoreName = KeepName(
        ComposeInstanceSemaphoreName(path.c_str(), GetConfigInt(kCfgGlobalSemaphore) != 0));
    LogMessage("single instance mode");
    // Cleared first so the code read after CreateSemaphoreA belongs to this call only;
    // ERROR_ALREADY_EXISTS is how an existing semaphore of this name is detected.
    SetLastError(ERROR_SUCCESS);
    // Never released nor closed: the semaphore marks this path as taken until the process ends.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, instanceSemaphoreName);
    DWORD error = GetLastError();
    LogMessage("semaphore name %s, code %d, value %p", instanceSemaphoreName,
               static_cast<int>(error), static_cast<void*>(semaphore));
    // Any other outcome, a failed creation included, is treated as the first instance.
    if (error != ERROR_ALREADY_EXISTS) {
        RecordInstancePid(path.c_str());  // registry errors are silent
        return instanceSemaphoreName;
    }
    // This process does not need its handle on the existing semaphore; the first instance holds
    // its own.
    CloseHandle(semaphore);
    DWORD otherPid = ReadInstancePid(path.c_str());
    LogMessage("other pid %d", static_cast<int>(otherPid));
    ActivateInstanceWindows(otherPid, true);
    LogMessage("exiting");
    // Ends through FatalExit so the registered clean-up runs; a second launch is not an error,
    // hence the success code.
    FatalExit(kExitSuccess);
}

}  // namespace qln
