// Stand-in for a runtime's bin\unpack200.exe. Understands only
//   [program] -r <packed file> <archive>
// Our packed form is the archive's bytes behind the 8-byte header "QLNPACK1".
// On success the archive is written and the packed file removed (-r); a bad
// header or a missing file ends with exit code 1 and writes nothing. Every run
// is appended to runs.log beside the program; unpack200_delay_ms.txt beside it
// makes it sleep first (to keep progress displays busy in tests).
#include <windows.h>

#include <cstring>

#include "standin_files.h"

namespace {

const char kPackHeader[] = "QLNPACK1";
const size_t kPackHeaderSize = 8;

// The launcher starts us with a command line that does not begin with the
// program name; a shell does. Accept both.
bool ParseArguments(std::wstring* packPath, std::wstring* jarPath) {
    std::vector<std::wstring> args = standin::SplitArguments(GetCommandLineW());
    size_t first = (!args.empty() && args[0] == L"-r") ? 0 : 1;
    if (args.size() != first + 3 || args[first] != L"-r") return false;
    *packPath = args[first + 1];
    *jarPath = args[first + 2];
    return true;
}

}  // namespace

int main() {
    standin::RecordRun();
    long delay =
        standin::ReadIntFile(standin::ModuleDirectory(nullptr) + L"unpack200_delay_ms.txt", 0);
    if (delay > 0) Sleep(static_cast<DWORD>(delay));

    std::wstring packPath, jarPath;
    if (!ParseArguments(&packPath, &jarPath)) return 2;

    std::string packed;
    if (!standin::ReadWholeFile(packPath, &packed)) return 1;
    if (packed.size() < kPackHeaderSize ||
        memcmp(packed.data(), kPackHeader, kPackHeaderSize) != 0) {
        return 1;
    }
    if (!standin::WriteWholeFile(jarPath, packed.data() + kPackHeaderSize,
                                 packed.size() - kPackHeaderSize)) {
        DeleteFileW(jarPath.c_str());  // no half-written archive
        return 3;
    }
    DeleteFileW(packPath.c_str());
    return 0;
}
