// Locating and reading the block appended behind the executable's last PE section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qln {

// The executable's path (narrow, backslashes collapsed); the same buffer on every call.
const char* ModulePath();
// Drops every backslash that directly follows a kept one, after the first two characters.
void CollapseBackslashes(char* path);

// Absolute file offset of the included files (section 4 of the block).
extern int64_t includedFilesOffset;

// Reads the configuration and message tables; called once by the entry point.
int LoadLauncherConfig(const std::vector<std::u16string>& arguments);

}  // namespace qln
