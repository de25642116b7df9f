// String rules behind ModulePath(), kept free of Win32 so they can be tested anywhere.
#pragma once

#include <string>

namespace qln {

// Keeps the first two characters (a leading "\\\\" of a network path stays), then drops
// every backslash that directly follows a kept backslash.
std::u16string CollapseBackslashRuns(const std::u16string& path);

// True when the path has at least four characters and ends in ".exe", ignoring case.
bool HasExeSuffix(const std::string& path);

}  // namespace qln
