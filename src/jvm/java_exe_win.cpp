// Judging a candidate java.exe: existence, version (from the registry cache or from a
// hidden "java -version" run) and the configured bounds.
#include "jvm/java_exe_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "config/config_ids.h"
#include "config/launcher_config.h"
#include "config/paths_win.h"
#include "config/temp_dir_win.h"
#include "diag/log.h"
#include "jvm/java_exe.h"
#include "jvm/jvm_cache_win.h"
#include "jvm/version_banner.h"
#include "jvm/version_rules.h"
#include "platform/win/handle_win.h"

namespace qln {

namespace {

constexpr std::size_t kJavaPathCapacity = 8192;
constexpr std::size_t kVersionCapacity = 8192;
// After TerminateProcess the child still holds the banner file until it is really gone.
constexpr DWORD kTerminationWaitMs = 5000;
const char kFailedRunVersion[] = "1.0.0";

// Formats into out (kJavaPathCapacity bytes); false when the result would be cut.
bool FormatPath(char* out, const char* format, const char* text) {
    int length = std::snprintf(out, kJavaPathCapacity, format, text);
    return length >= 0 && static_cast<std::size_t>(length) < kJavaPathCapacity;
}

// The command line: the short form of the path (quoted if it still holds a blank, as
// on volumes without short names) followed by " -version".
std::vector<char> VersionCommandLine(const char* path) {
    std::vector<char> shortPath(kJavaPathCapacity, '\0');
    DWORD length = GetShortPathNameA(path, shortPath.data(), kJavaPathCapacity);
    if (length == 0 || length >= kJavaPathCapacity) {
        std::snprintf(shortPath.data(), kJavaPathCapacity, "%s", path);
    }
    std::vector<char> commandLine(kJavaPathCapacity + 16, '\0');
    const char* format = std::strchr(shortPath.data(), ' ') ? "\"%s\" -version" : "%s -version";
    std::snprintf(commandLine.data(), commandLine.size(), format, shortPath.data());
    return commandLine;
}

// The banner file, inheritable by the child; invalid when it could not be created.
UniqueHandle CreateBannerFile(const char* fileName) {
    UniqueHandle created(CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created.Valid()) return UniqueHandle();
    HANDLE inheritable = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), created.Get(), GetCurrentProcess(), &inheritable, 0,
                         TRUE, DUPLICATE_SAME_ACCESS)) {
        return UniqueHandle();
    }
    return UniqueHandle(inheritable);
}

// Reads the version from the first line of the banner file.
bool ReadBannerVersion(const char* fileName, char* version) {
    FILE* file = std::fopen(fileName, "r");
    if (file == nullptr) return false;
    char line[kBannerLineCapacity] = "";
    bool found = std::fgets(line, sizeof line, file) != nullptr &&
                 ParseVersionBanner(line, version, kVersionCapacity);
    std::fclose(file);
    if (found) LogMessage("Java version: %s", version);
    return found;
}

// Waits for the child and returns its exit code; a child still running after the
// time limit is terminated and reported as STILL_ACTIVE.
DWORD WaitForExitCode(HANDLE process, DWORD timeoutMs) {
    WaitForSingleObject(process, timeoutMs);
    DWORD exitCode = STILL_ACTIVE;
    if (!GetExitCodeProcess(process, &exitCode)) exitCode = STILL_ACTIVE;
    LogMessage("Exit Code %d", static_cast<int>(exitCode));
    if (exitCode == STILL_ACTIVE) {
        LogMessage("Terminating process");
        TerminateProcess(process, 1);
        WaitForSingleObject(process, kTerminationWaitMs);
    }
    return exitCode;
}

// Replaces the last four characters (".exe") by "w.exe"; false when that does not fit.
bool SwitchToJavaw(char* path) {
    std::size_t length = std::strlen(path);
    if (length < 4 || length + 1 >= kJavaPathCapacity) return false;
    std::memcpy(path + length - 4, "w.exe", sizeof "w.exe");
    return true;
}

bool VersionFromCacheOrRun(const char* path, uint64_t lastWriteTime, char* version, bool useCache) {
    if (useCache && ReadCachedVersion(path, lastWriteTime, version)) {
        LogMessage("got version from registry %s", version);
        return true;
    }
    if (QueryJavaVersion(path, lastWriteTime, version)) {
        LogMessage("got version from execution %s", version);
        WriteCachedVersion(path, lastWriteTime, version);
        return true;
    }
    LogMessage("couldn't get version");
    return false;
}

}  // namespace

bool QueryJavaVersionWithin(const char* path, uint64_t lastWriteTime, char* version,
                            DWORD timeoutMs) {
    version[0] = 0;
    std::vector<char> commandLine = VersionCommandLine(path);
    std::vector<char> fileName(kJavaPathCapacity, '\0');
    MakeTempFileName(fileName.data());
    UniqueHandle bannerFile = CreateBannerFile(fileName.data());

    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdError = bannerFile.Valid() ? bannerFile.Get() : nullptr;
    PROCESS_INFORMATION child;
    std::memset(&child, 0, sizeof child);
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &child)) {
        LogMessage("Could not create process %s > %s (error %d)", commandLine.data(),
                   fileName.data(), static_cast<int>(GetLastError()));
        bannerFile.Reset();
        DeleteFileA(fileName.data());
        return false;
    }
    UniqueHandle process(child.hProcess);
    UniqueHandle thread(child.hThread);

    const DWORD exitCode = WaitForExitCode(process.Get(), timeoutMs);
    // A runtime that cannot run is remembered as such until its file changes; one that
    // timed out is not, so that the next check gives it another chance.
    if (exitCode != 0 && exitCode != STILL_ACTIVE) {
        WriteCachedVersion(path, lastWriteTime, kFailedRunVersion);
    }
    process.Reset();
    thread.Reset();
    bannerFile.Reset();
    if (exitCode != 0) {
        DeleteFileA(fileName.data());
        return false;
    }

    bool found = ReadBannerVersion(fileName.data(), version);
    DeleteFileA(fileName.data());
    return found;
}

bool QueryJavaVersion(const char* path, uint64_t lastWriteTime, char* version) {
    return QueryJavaVersionWithin(path, lastWriteTime, version, kJavaVersionTimeoutMs);
}

bool checkJavaExe(char* path, char* version, const char* minimum, const char* maximum,
                  bool allowBeta, bool useCache) {
    LogMessage("checkJavaExe (%s, [out], %s, %s, %d)", path, minimum, maximum, allowBeta ? 1 : 0);
    std::vector<char> normalised(kJavaPathCapacity, '\0');
    ResolveFullPath(normalised.data(), path, false);
    std::memcpy(path, normalised.data(), std::strlen(normalised.data()) + 1);

    bool accepted = false;
    uint64_t lastWriteTime = 0;
    version[0] = 0;
    if (PathExists(path, &lastWriteTime)) {
        LogMessage("file exists");
        accepted = VersionFromCacheOrRun(path, lastWriteTime, version, useCache) &&
                   VersionInRange(version, minimum, maximum, allowBeta);
    } else {
        LogMessage("file doesn't exist");
    }

    if (accepted && GetConfigInt(kCfgExecutableType) == 1) {
        accepted = SwitchToJavaw(path) && PathExists(path);
    }
    LogMessage("checkJavaExe returning %d", accepted ? 1 : 0);
    return accepted;
}

bool CheckJavaExeWith(char* path, const char* minimum, const char* maximum, bool allowBeta,
                      bool useCache) {
    std::vector<char> version(kVersionCapacity, '\0');
    return checkJavaExe(path, version.data(), minimum, maximum, allowBeta, useCache);
}

bool JavaExeFromHome(char* javaExe, const char* home) {
    if (!FormatPath(javaExe, "%s\\jre\\bin\\java.exe", home)) return false;
    if (GetConfigInt(kCfgRequireJdk) != 0) {
        std::vector<char> toolsJar(kJavaPathCapacity, '\0');
        return FormatPath(toolsJar.data(), "%s\\lib\\tools.jar", home) &&
               PathExists(toolsJar.data());
    }
    if (!PathExists(javaExe)) return FormatPath(javaExe, "%s\\bin\\java.exe", home);
    return true;
}

}  // namespace qln
