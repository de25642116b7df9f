// Stand-in for a runtime's java.exe and javaw.exe. Every run is appended to
// runs.log beside the program; its behaviour comes from small files beside it:
//   banner.txt    bytes written to standard error for "-version"
//                 (default: a three-line banner of version 1.8.0_40)
//   exitcode.txt  exit code (default 0)
//   delay_ms.txt  milliseconds to sleep before anything else is done
//   crash.txt     present: die with an access violation after the delay
#include <windows.h>

#include "standin_files.h"

namespace {

const char kDefaultBanner[] =
    "java version \"1.8.0_40\"\r\n"
    "Stand-in Runtime Environment (build 1.8.0_40-b26)\r\n"
    "Stand-in Client VM (build 25.40-b25, mixed mode)\r\n";

bool AskedForVersion() {
    std::vector<std::wstring> args = standin::SplitArguments(GetCommandLineW());
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == L"-version") return true;
    }
    return false;
}

void WriteToStandardError(const std::string& bytes) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int main() {
    standin::RecordRun();
    const std::wstring dir = standin::ModuleDirectory(nullptr);

    long delay = standin::ReadIntFile(dir + L"delay_ms.txt", 0);
    if (delay > 0) Sleep(static_cast<DWORD>(delay));
    if (standin::FileExists(dir + L"crash.txt")) standin::CrashNow();

    if (AskedForVersion()) {
        std::string banner;
        if (!standin::ReadWholeFile(dir + L"banner.txt", &banner)) banner = kDefaultBanner;
        WriteToStandardError(banner);
    }
    return static_cast<int>(standin::ReadIntFile(dir + L"exitcode.txt", 0));
}
