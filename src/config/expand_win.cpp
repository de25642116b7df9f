// Gathers the run-time values and the process environment for variable expansion.
#include <windows.h>

#include <vector>

#include "config/expand.h"
#include "config/paths_win.h"
#include "config/temp_dir_win.h"

namespace qln {

namespace {

// The ANSI environment block, released with FreeEnvironmentStringsA.
class EnvironmentBlock {
  public:
    EnvironmentBlock() : block_(GetEnvironmentStringsA()) {}
    ~EnvironmentBlock() {
        if (block_ != nullptr) FreeEnvironmentStringsA(block_);
    }
    EnvironmentBlock(const EnvironmentBlock&) = delete;
    EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;

    const char* Get() const { return block_; }

  private:
    char* block_;
};

}  // namespace

void ExpandVariables(char* text, const char* launcherTempDirectory, const char* jvmHome) {
    // Taken afresh at every call: the temporary directory, the runtime and the
    // environment (PATH in particular) change during a run.
    std::vector<char> launcherDirectory(kPathBufferSize, '\0');
    ResolvePath(launcherDirectory.data(), "", nullptr);
    std::vector<char> systemTemp(kPathBufferSize, '\0');
    FindTempPath(systemTemp.data());

    ExpansionValues values;
    values.launcherDirectory = launcherDirectory.data();
    values.launcherTempDirectory = launcherTempDirectory;
    values.jvmHome = jvmHome;
    values.systemTempDirectory = systemTemp.data();

    EnvironmentEntries environment;
    {
        EnvironmentBlock block;
        environment = ParseEnvironmentBlock(block.Get());
    }
    ExpandVariablesWith(text, kExpandBufferSize, values, environment);
}

}  // namespace qln
