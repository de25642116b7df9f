// LauncherTempDir's type: the run's private directory (functions in temp_dir_win.h).
#pragma once

#include "config/paths.h"

namespace qln {

// LauncherTempDir: the run's private directory, part of the launch sequence's run state.
// Empty until the launch sequence creates one (CreateLauncherTempDir) or, in a language
// restart, takes over the current directory (UseCurrentDirectoryAsTempDir).
struct TempDirectory {
    char path[kPathBufferSize] = "";
    // True only for a directory this process made. A language restart works inside the
    // first run's directory: that one belongs to the first run, not to this process.
    bool createdHere = false;

    bool Exists() const { return path[0] != '\0'; }
};

}  // namespace qln
