// Restoring Pack200-packed archives with the runtime's own unpack200 tool, one archive at
// a time, in a hidden child process.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config_ids.h"
#include "config/paths_win.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "jvm/pack200.h"
#include "jvm/pack200_paths.h"
#include "platform/win/handle_win.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

// Starts the tool hidden and waits for it without a time limit. False when it could not
// be started.
bool RunHidden(const std::string& program, const std::string& commandLine) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;  // 68 bytes
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    std::vector<char> writableCommandLine(commandLine.begin(), commandLine.end());
    writableCommandLine.push_back('\0');
    if (!CreateProcessA(program.c_str(), writableCommandLine.data(), nullptr, nullptr, TRUE,
                        NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    LogMessage("waiting for unpack200 to finish");
    WaitForSingleObject(processHandle.Get(), INFINITE);
    LogMessage("unpack done");
    return true;
}

}  // namespace

void UnpackJreArchives(const char* runtimeDir) {
    if (!PathExists(PackedMarkerPath(runtimeDir).c_str()) ||
        PathExists(CompletedMarkerPath(runtimeDir).c_str())) {
        return;
    }
    LogMessage("Unpacking JRE");
    std::fputs("Preparing JRE ...\n", stdout);
    std::fflush(stdout);
    for (const char* archive : kPackedArchives) {
        UnpackPackFile(runtimeDir, PackFilePath(runtimeDir, archive).c_str());
    }
    LogMessage("Unpacking JRE done");
}

void UnpackPackFile(const char* runtimeHome, const char* packPath) {
    if (!PathExists(packPath)) {
        LogMessage("pack path doesn't exists");
        return;
    }
    const std::string program = Unpack200Path(runtimeHome);
    const std::string commandLine = Unpack200CommandLine(packPath);
    LogMessage("%s", program.c_str());
    LogMessage("%s", commandLine.c_str());
    if (!RunHidden(program, commandLine)) {
        LogMessage("could not create unpack process");
        FatalConfigError(kErrInternal, kInternalUnpackToolNotStarted);
    }
    // The tool may already have removed the pack file itself.
    if (!DeleteFileA(packPath) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        LogMessage("could not delete packed file (error %d)", static_cast<int>(GetLastError()));
    }
}

}  // namespace qln
