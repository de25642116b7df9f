// Win32 edges of the JVM start: files, directories, environment and code pages for the
// portable option assembly and launcher call, and the native-library entries of PATH.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/appended_data_win.h"
#include "config/expand.h"
#include "config/launch_options.h"
#include "config/launcher_config.h"
#include "config/paths_win.h"
#include "config/temp_dir_win.h"
#include "diag/log.h"
#include "jvm/dll_search.h"
#include "jvm/path_env.h"
#include "jvm/run_state.h"
#include "launch/jvm_create.h"
#include "launch/jvm_start.h"
#include "platform/win/handle_win.h"
#include "util/split.h"

namespace qln {

namespace {

// The code page that the ANSI file functions use at this moment, which can be ANSI or OEM; path
// text is converted with it.
UINT FileApiCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

// Two passes: the first asks for the length in units, the second converts into a string of exactly
// that size. An empty input or a failed first pass gives an empty string, and the explicit byte
// count means embedded nulls are converted too.
std::u16string ToWide(UINT codePage, const std::string& text) {
    if (text.empty()) return std::u16string();
    int length =
        MultiByteToWideChar(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return std::u16string();
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(&wide[0]), length);
    return wide;
}

std::string ToNarrow(UINT codePage, const std::u16string& text) {
    if (text.empty()) return std::string();
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.c_str());
    int count = static_cast<int>(text.size());
    // The first pass measures with "?" as the default character for units that cannot be mapped.
    int length = WideCharToMultiByte(codePage, 0, wide, count, nullptr, 0, "?", nullptr);
    const char* defaultChar = "?";
    if (length == 0 && GetLastError() == ERROR_INVALID_PARAMETER) {
        // A UTF-8 code page takes no default character (and loses nothing).
        defaultChar = nullptr;
        length = WideCharToMultiByte(codePage, 0, wide, count, nullptr, 0, nullptr, nullptr);
    }
    if (length <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide, count, &narrow[0], length, defaultChar, nullptr);
    return narrow;
}

// Thin adapters over the path helpers; ResolvePathList resolves each piece against the
// executable's directory by passing a null base file.
class WinOptionFiles : public OptionFiles {
  public:
    void ResolvePath(char* out, const char* path, const char* baseFile) override {
        qln::ResolvePath(out, path, baseFile);
    }
    void ResolvePathList(char* out, std::size_t capacity, const char* list) override {
        ResolvePathListWith(out, capacity, list, [](char* entry, const char* piece) {
            qln::ResolvePath(entry, piece, nullptr);
        });
    }
    void ResolveFullPath(char* out, const char* path, bool keepCase) override {
        qln::ResolveFullPath(out, path, keepCase);
    }
    bool PathExists(const char* path) override { return qln::PathExists(path); }
    std::vector<std::string> ListMatching(const char* pattern) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        UniqueFindHandle find(pattern, &data);
        if (!find.Valid()) return names;
        // The first match is already in data when the handle is valid, so the do-while records it
        // before FindNextFileA fetches the rest; an invalid handle gives an empty list.
        do {
            names.push_back(data.cFileName);
        } while (FindNextFileA(find.Get(), &data));
        return names;
    }
    std::FILE* OpenText(const char* path) override { return std::fopen(path, "rt"); }
    std::string ModulePath() override { return qln::ModulePath(); }
    std::string LongModulePath() override {
        std::vector<char> longForm(kPathBufferSize);
        // GetLongPathNameA returns 0 on failure and the needed size when the buffer is too small;
        // both cases fall back to the plain module path.
        DWORD length = GetLongPathNameA(qln::ModulePath(), longForm.data(), kPathBufferSize);
        if (length == 0 || length >= kPathBufferSize) return qln::ModulePath();
        return longForm.data();
    }
};

class WinLaunchSystem : public LaunchSystem {
  public:
    // The run-time values that expansion stands in for, as the run state holds them.
    WinLaunchSystem(const char* launcherTempDirectory, const char* jvmHome)
        : launcherTempDirectory_(launcherTempDirectory), jvmHome_(jvmHome) {}

    void ExpandVariables(char* text) override {
        qln::ExpandVariables(text, launcherTempDirectory_, jvmHome_);
    }
    // A zero length with ERROR_ENVVAR_NOT_FOUND means an absent variable, and any other zero is
    // taken as empty. SetLastError clears a stale code first so that the two cases can be told
    // apart.
    VariableLookup GetVariable(const char* name, std::string* value) override {
        value->clear();
        SetLastError(ERROR_SUCCESS);
        DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
        if (needed == 0) {
            return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? VariableLookup::NotFound
                                                            : VariableLookup::Empty;
        }
        // The length query counts the terminator and a successful read does not: for PATH "C:\a",
        // needed is 5, the read returns 4, and 4 < 5 takes the value. A read that returns needed
        // or more means the value grew, so the loop retries with the new size; if the variable
        // vanished, the read returns 0 and the result is Empty.
        while (needed > 0) {
            std::vector<char> buffer(needed);
            DWORD length = GetEnvironmentVariableA(name, buffer.data(), needed);
            if (length < needed) {
                value->assign(buffer.data(), length);
                break;
            }
            needed = length;  // it grew in between
        }
        return value->empty() ? VariableLookup::Empty : VariableLookup::Found;
    }
    bool RuntimeHasVariable(const char* name) override { return std::getenv(name) != nullptr; }
    std::string SystemTempPath() override {
        std::vector<char> path(kPathBufferSize);
        FindTempPath(path.data());
        return path.data();
    }
    int ProcessId() override { return static_cast<int>(GetCurrentProcessId()); }
    int ConsoleOutputCodePage() override { return static_cast<int>(GetConsoleOutputCP()); }
    std::u16string AnsiToWide(const std::string& text) override { return ToWide(CP_ACP, text); }
    std::u16string FileApiToWide(const std::string& text) override {
        return ToWide(FileApiCodePage(), text);
    }
    std::string WideToLogText(const std::u16string& text) override {
        return ToNarrow(FileApiCodePage(), text);
    }

  private:
    const char* launcherTempDirectory_;
    const char* jvmHome_;
};

}  // namespace

// Reads and expands the configured directories, resolves them against the executable's directory
// and registers each one as a DLL search directory. It then puts the list in front of the system
// PATH and mirrors that into the C runtime's environment.
void AddNativeLibraryPath(const RunState& run) {
    WinLaunchSystem system(run.LauncherTempDir.path, run.JreHome);
    std::vector<char> configured(kExpandBufferSize);
    GetConfigString(kCfgNativeLibraryDirs, configured.data(), configured.size());
    LogMessage("native lib dir is %s", configured.data());
    system.ExpandVariables(configured.data());
    // The resolved list can be longer than the configured text, so it gets the larger
    // kNativeLibraryPathSize buffer.
    std::vector<char> resolved(kNativeLibraryPathSize);
    WinOptionFiles files;
    files.ResolvePathList(resolved.data(), resolved.size(), configured.data());
    std::string oldPath;
    system.GetVariable("PATH", &oldPath);
    // PATH is not part of the restricted DLL search: a native library that imports one
    // beside it finds it only through a search directory.
    for (const std::string& directory : SplitList(resolved.data())) {
        AddDllSearchDirectory(directory.c_str());
    }
    std::string value = ComposeNativeLibraryPath(resolved.data(), oldPath);
    // A failure is only logged; the C runtime copy below is still set.
    if (SetEnvironmentVariableA("PATH", value.c_str())) {
        LogMessage("Setting PATH (native libs) %s", value.c_str());
    } else {
        LogMessage("Setting PATH (native libs) %s failed with error %d", value.c_str(),
                   static_cast<int>(GetLastError()));
    }
    // Built at its full length: any value the system accepted fits.
    _putenv(CrtPathEntry(value).c_str());
}

// Copies the launch options and run state into a JvmStartState and hands the start to a JvmStarter
// built on the Win32 adapters.
bool StartJvm(const std::vector<std::u16string>& arguments, const LaunchOptions& options,
              const RunState& run) {
    JvmStartState state;
    state.launcherTempDir = run.LauncherTempDir.path;
    state.unextractedPosition = run.unextractedPosition;
    state.languageRestart = options.languageRestart;
    state.manualJre = options.manualJre;
    state.launcherKind = options.launcherKind;
    // A language restart passes no semaphore name, so that property is left out of the VM options.
    state.instanceSemaphoreName = options.languageRestart ? nullptr : options.instanceSemaphoreName;
    state.createJavaVM = run.createJavaVMEntry;
    // Kept for the life of the process: the option strings handed to the JVM are never freed.
    WinOptionFiles* files = new WinOptionFiles;
    WinLaunchSystem* system = new WinLaunchSystem(run.LauncherTempDir.path, run.JreHome);
    JvmStarter* starter = new JvmStarter(*files, *system, state);
    return starter->StartJvm(arguments);
}

}  // namespace qln
