// The temporary path, unique temporary names, the private launcher directory and its
// clean-up.
#include "config/temp_dir_win.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config/config_ids.h"
#include "config/paths_win.h"
#include "config/private_dir.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "platform/win/handle_win.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

constexpr int kTempDirAttempts = 10;

// Copies src into an 8192-byte buffer, cutting at the capacity.
void CopyPath(char* out, const char* src) { std::snprintf(out, kPathBufferSize, "%s", src); }

// HOMEDRIVE followed by HOMEPATH, within the buffer.
void HomeDirectory(char* buffer) {
    buffer[0] = 0;
    DWORD driveLength = GetEnvironmentVariableA("HOMEDRIVE", buffer, kPathBufferSize);
    if (driveLength == 0 || driveLength >= static_cast<DWORD>(kPathBufferSize)) buffer[0] = 0;
    std::size_t used = std::strlen(buffer);
    DWORD pathLength = GetEnvironmentVariableA("HOMEPATH", buffer + used,
                                               static_cast<DWORD>(kPathBufferSize - used));
    if (pathLength == 0 || pathLength >= kPathBufferSize - used) buffer[used] = 0;
}

// True when the long form of path holds a "?", i.e. a character the ANSI code page lacks.
bool NeedsAnsiFallback(const char* path) {
    std::vector<char> longPath(kPathBufferSize);
    DWORD length = GetLongPathNameA(path, longPath.data(), kPathBufferSize);
    const char* checked =
        (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) ? path : longPath.data();
    return std::strchr(checked, '?') != nullptr;
}

// The first writable directory of the fixed fallback list, or false.
bool FindFallbackTempPath(char* buffer) {
    char windowsDirectory[MAX_PATH + 1] = "";
    UINT length = GetWindowsDirectoryA(windowsDirectory, sizeof windowsDirectory);
    if (length == 0 || length >= sizeof windowsDirectory) windowsDirectory[0] = 0;

    char windowsTemp[MAX_PATH + 8];
    std::snprintf(windowsTemp, sizeof windowsTemp, "%s\\temp", windowsDirectory);
    const char* candidates[] = {windowsTemp, "c:\\temp", "c:\\tmp", windowsDirectory};
    for (const char* candidate : candidates) {
        if (candidate[0] != 0 && IsWritableDir(candidate)) {
            CopyPath(buffer, candidate);
            return true;
        }
    }
    if (IsWritableDir("c:\\")) {
        CreateDirectoryA("c:\\tmp", nullptr);
        if (IsWritableDir("c:\\tmp")) {
            CopyPath(buffer, "c:\\tmp");
            return true;
        }
    }
    return false;
}

// Moves the working directory out of `directory`, to its parent.
void LeaveDirectory(const char* directory) {
    std::string parent = directory;
    while (!parent.empty() && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    std::string::size_type separator = parent.find_last_of("\\/");
    if (separator == std::string::npos) return;
    parent.resize(separator + 1);
    SetCurrentDirectoryA(parent.c_str());
}

bool IsDotOrDotDot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

void FindTempPath(char* buffer) {
    buffer[0] = 0;
    DWORD length = GetTempPathA(kPathBufferSize, buffer);
    LogMessage("GetTempPath returned %d (last error %d)", static_cast<int>(length),
               static_cast<int>(GetLastError()));
    // A length beyond the buffer means nothing was written.
    if (length >= static_cast<DWORD>(kPathBufferSize)) buffer[0] = 0;

    if (buffer[0] == 0) {
        HomeDirectory(buffer);
        LogMessage("No temp dir defined. Using home %s", buffer);
    } else {
        int result = CreateDirectoryA(buffer, nullptr) ? 0 : static_cast<int>(GetLastError());
        LogMessage("make dir returned %d", result);
    }

    // With neither a temporary path nor a home directory the fallback list applies too:
    // an empty path would put every temporary file into the current directory.
    if (buffer[0] == 0 || NeedsAnsiFallback(buffer)) {
        if (!FindFallbackTempPath(buffer)) FatalConfigError(kErrPowerUser, nullptr);
    }
    // Callers append file names directly, as to the system's own temporary path.
    EnsureTrailingBackslash(buffer, kPathBufferSize);
}

bool IsWritableDir(const char* directory) {
    char probe[kPathBufferSize];
    int length = std::snprintf(probe, sizeof probe, "%s\\trw_w_testdir", directory);
    if (length < 0 || length >= static_cast<int>(sizeof probe)) return false;
    RemoveDirectoryA(probe);  // left over from an earlier run
    if (!CreateDirectoryA(probe, nullptr)) return false;
    bool existed = PathExists(probe);
    RemoveDirectoryA(probe);
    return existed;
}

void MakeTempFileName(char* buffer) {
    std::vector<char> tempPath(kPathBufferSize);
    FindTempPath(tempPath.data());
    LogMessage("tempPath is %s", tempPath.data());

    // GetTempFileNameA writes at most MAX_PATH characters.
    char systemName[MAX_PATH + 1];
    if (GetTempFileNameA(tempPath.data(), "trw", 0, systemName) != 0) {
        CopyPath(buffer, systemName);
    } else {
        LogMessage("GetTempFileName failed (last error %d)", static_cast<int>(GetLastError()));
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        std::snprintf(buffer, kPathBufferSize, "%strw%d", tempPath.data(), std::rand());
    }
    LogMessage("tempFile is %s", buffer);
}

void CreateLauncherTempDir(TempDirectory& dir) {
    std::vector<char> tempFile(kPathBufferSize);
    dir.createdHere = false;
    for (int attempt = 0; attempt < kTempDirAttempts; ++attempt) {
        MakeTempFileName(tempFile.data());
        std::snprintf(dir.path, sizeof dir.path, "%s_dir%d", tempFile.data(),
                      static_cast<int>(static_cast<uint32_t>(std::time(nullptr))));
        LogMessage("Temp dir: %s", dir.path);
        if (CreatePrivateDirectory(dir.path)) {
            dir.createdHere = true;
            return;
        }
        LogMessage("Could not create dir (%d)", static_cast<int>(GetLastError()));
    }
    dir.path[0] = 0;
    FatalConfigError(kErrInternal, kInternalTempDirNotCreated);
}

void UseCurrentDirectoryAsTempDir(TempDirectory& dir) {
    DWORD length = GetCurrentDirectoryA(sizeof dir.path, dir.path);
    if (length == 0 || length >= sizeof dir.path) dir.path[0] = 0;
    dir.createdHere = false;
}

void RemoveTempDirAtFatalExit(void* context) {
    const TempDirectory& dir = *static_cast<const TempDirectory*>(context);
    if (!dir.Exists()) return;
    // A language restart works inside the folder it was started from: whatever it holds
    // (the first run's files, or a user's documents when started anywhere else) is not
    // this process's to delete.
    if (!dir.createdHere) {
        LogMessage("not removing %s: not created by this process", dir.path);
        return;
    }
    EmptyDirectoryTree(dir.path);  // an extracted runtime lies several levels deep
    // Windows refuses to remove a process's current directory, and a language restart runs
    // inside the directory it took over: step out to the parent first.
    LeaveDirectory(dir.path);
    RemoveDirectoryA(dir.path);
}

namespace {

// Deletes the files of path and removes its sub-directories, emptying them first down to
// `levels` levels below path. A reparse point (junction or link) is removed itself and
// never entered, so nothing outside the tree is touched.
void EmptyLevels(const char* path, int levels) {
    if (path == nullptr || path[0] == 0 || path[0] == '.') return;
    // The directory itself may be a junction or link (the caller removes it as a link):
    // emptying it would delete the files of wherever it points.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        LogMessage("not emptying %s: a link", path);
        return;
    }
    LogMessage("emptying %s", path);

    const std::size_t length = std::strlen(path);
    const char* separator = path[length - 1] == '\\' ? "" : "\\";
    std::vector<char> pattern(kPathBufferSize);
    int patternLength = std::snprintf(pattern.data(), kPathBufferSize, "%s%s*.*", path, separator);
    if (patternLength < 0 || patternLength >= kPathBufferSize) return;

    WIN32_FIND_DATAA data;
    UniqueFindHandle find(pattern.data(), &data);
    if (!find.Valid()) return;
    std::vector<char> entry(kPathBufferSize);
    do {
        if (IsDotOrDotDot(data.cFileName)) continue;
        int entryLength =
            std::snprintf(entry.data(), kPathBufferSize, "%s%s%s", path, separator, data.cFileName);
        if (entryLength < 0 || entryLength >= kPathBufferSize) continue;  // never a cut name
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            bool descend = levels > 0 && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
            LogMessage("attempting to remove %s (%d)", entry.data(), levels > 0 ? 1 : 0);
            if (descend) EmptyLevels(entry.data(), levels - 1);
            RemoveDirectoryA(entry.data());
        } else {
            LogMessage("attempting to delete %s", entry.data());
            DeleteFileA(entry.data());
        }
    } while (FindNextFileA(find.Get(), &data));
}

}  // namespace

void EmptyDirectory(const char* path, bool recurse) { EmptyLevels(path, recurse ? 1 : 0); }

void EmptyDirectoryTree(const char* path) { EmptyLevels(path, INT_MAX); }

void MakeTempCommunicationName(char* buffer, int number) {
    std::vector<char> tempPath(kPathBufferSize);
    FindTempPath(tempPath.data());
    FormatTempCommunicationName(buffer, kPathBufferSize, tempPath.data(), number);
}

}  // namespace qln
