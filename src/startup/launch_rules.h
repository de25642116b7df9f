// Decisions of the launch sequence that depend only on configuration values.
#pragma once

#include <string>
#include <vector>

namespace qln {

// Progress position reached before the runtime is prepared: 100 without an included
// runtime, 200 with one, 300 with a packed one (configuration id 153 non-zero).
int ProgressBaseFor(bool jreIncluded, int jrePackedConfig);

// Names ending in ".pack" (case-sensitive) among the included-file names, in their order.
std::vector<std::string> PackFilesAmong(const std::vector<std::string>& names);

}  // namespace qln
