// Loading a runtime's jvm.dll. The runtime's bin directory goes on PATH (both the Win32
// and the C runtime's view) because jvm.dll loads further libraries from there.
#include "jvm/jvm_load_win.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "config/paths_win.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "jvm/dll_search.h"
#include "jvm/java_exe.h"
#include "jvm/jvm_search.h"
#include "jvm/path_env.h"

namespace qln {

namespace {

constexpr const char* kJvmSubdirectories[] = {"hotspot", "client", "server", "classic", "jrockit"};

// The whole PATH value, however long (Windows allows up to 32767 characters).
std::string ReadPath() {
    DWORD needed = GetEnvironmentVariableA("PATH", nullptr, 0);
    while (needed > 0) {
        std::vector<char> value(needed);
        DWORD length = GetEnvironmentVariableA("PATH", value.data(), needed);
        if (length < needed) return std::string(value.data(), length);
        needed = length;  // PATH grew in between
    }
    return std::string();
}

// Sets PATH in the Win32 environment and in the C runtime's copy, so both views agree.
void SetPath(const std::string& value) {
    if (SetEnvironmentVariableA("PATH", value.c_str())) {
        LogMessage("Setting PATH %s", value.c_str());
    } else {
        LogMessage("Setting PATH %s failed with error %d", value.c_str(),
                   static_cast<int>(GetLastError()));
    }
    // The entry is built at its full length: no fixed buffer can be too small for it.
    _putenv(CrtPathEntry(value).c_str());
}

void ShowNoJvmFound(bool showErrors) {
    if (showErrors) ShowConfigError(kErrNoJvm, "32");
}

void SetJreHome(const char* javaExe, RunState& run) {
    std::string home = JreHomeOf(javaExe);
    if (home.size() >= sizeof run.JreHome) home.clear();
    std::memcpy(run.JreHome, home.c_str(), home.size() + 1);
}

}  // namespace

HMODULE TryJvmDll(const char* binDirectory, const char* subdirectory) {
    std::string path = JvmDllPath(binDirectory, subdirectory);
    if (path.size() >= kPathBufferSize) return nullptr;
    bool exists = PathExists(path.c_str());
    LogMessage("Trying %s (exists %d)", path.c_str(), exists ? 1 : 0);
    HMODULE module = static_cast<HMODULE>(LoadRuntimeLibrary(path.c_str(), binDirectory));
    if (module == nullptr && exists) {
        LogMessage("Failed with error code %d", static_cast<int>(GetLastError()));
    }
    return module;
}

HMODULE LoadJvmFromBin(const char* javaExe) {
    std::string binDirectory = BinDirectoryOf(javaExe);
    if (binDirectory.size() >= kBinDirectoryCapacity) {
        LogError("bin directory too long: %s", binDirectory.c_str());
        return nullptr;
    }
    std::string oldPath = ReadPath();
    SetPath(PathWithBinDirectory(oldPath, binDirectory));

    HMODULE module = nullptr;
    char configured[kJvmSubdirCapacity];
    GetConfigString(kCfgPreferredJvmDir, configured, sizeof configured);
    if (configured[0] != '\0') module = TryJvmDll(binDirectory.c_str(), configured);
    for (const char* subdirectory : kJvmSubdirectories) {
        if (module != nullptr) break;
        module = TryJvmDll(binDirectory.c_str(), subdirectory);
    }
    if (module == nullptr) SetPath(oldPath);
    return module;
}

HMODULE LoadJvmLibrary(const char* javaExe) {
    HMODULE module = LoadJvmFromBin(javaExe);
    if (module != nullptr) return module;
    std::string jdkRuntime = JdkRuntimeJavaExe(javaExe);
    if (jdkRuntime.size() >= kPathBufferSize) return nullptr;
    return LoadJvmFromBin(jdkRuntime.c_str());
}

bool ResolveCreateJavaVM(HMODULE module, RunState& run) {
    if (module == nullptr) return false;
    FARPROC entry = GetProcAddress(module, "JNI_CreateJavaVM");
    if (entry == nullptr) return false;
    run.createJavaVMEntry = reinterpret_cast<CreateJavaVMFn>(reinterpret_cast<void*>(entry));
    return true;
}

namespace {

// A runtime handed in by the caller: a java.exe is validated by running it (no cache), a
// directory only yields its java.exe (no version test). Fills javaExe on success.
bool AcceptHandedInRuntime(const char* location, bool isJavaExe, char* javaExe) {
    LogMessage("Got JRE location %s (java exe: %d)", location, isJavaExe ? 1 : 0);
    std::vector<char> minimum(kSearchBufferSize, '\0');
    std::vector<char> maximum(kSearchBufferSize, '\0');
    GetConfigString(kCfgMinJavaVersion, minimum.data(), minimum.size());
    GetConfigString(kCfgMaxJavaVersion, maximum.data(), maximum.size());
    LogMessage("MinVersion: %s, MaxVersion: %s", minimum.data(), maximum.data());
    if (!FormatBounded(javaExe, kSearchBufferSize, "%s", location)) return false;
    if (isJavaExe) return CheckJavaExeWith(javaExe, minimum.data(), maximum.data(), true, false);
    return CheckLocation(javaExe, location, minimum.data(), maximum.data(), true);
}

}  // namespace

bool LoadDLL(bool showErrors, const char* location, bool isJavaExe, RunState& run) {
    LogMessage("LoadDLL (%d, %s, %d)", showErrors ? 1 : 0, location ? location : "(null)",
               isJavaExe ? 1 : 0);
    std::vector<char> javaExe(kSearchBufferSize, '\0');
    std::vector<char> foundName(kSearchBufferSize, '\0');

    if (location != nullptr) {
        if (!AcceptHandedInRuntime(location, isJavaExe, javaExe.data())) {
            LogError("Provided JVM unusable");
            ShowNoJvmFound(showErrors);
            return false;
        }
        FormatBounded(foundName.data(), foundName.size(), "%s", location);
    } else if (SearchJvm(javaExe.data(), foundName.data(), run) == kFoundNothing) {
        LogError("No JVM found");
        ShowNoJvmFound(showErrors);
        return false;
    }

    LogMessage("Trying to load JVM-DLL from %s", javaExe.data());
    HMODULE module = LoadJvmLibrary(javaExe.data());
    SetJreHome(javaExe.data(), run);  // also for a failed load
    if (module == nullptr) LogError("Could not get DLL-Handle.");
    if (!ResolveCreateJavaVM(module, run)) {
        LogError("Could not load functions");
        if (showErrors) {
            ShowConfigError(kErrJvmDamaged, foundName.data());
            ShowConfigError(kErrJvmStart, nullptr);
        }
        return false;
    }
    LogMessage("Loading of JVM-DLL successful");
    return true;
}

}  // namespace qln
