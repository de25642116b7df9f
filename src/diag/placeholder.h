// Filling the "{0}" placeholder of the narrow configuration error texts.
#pragma once

#include <string>

namespace qln {

// Replaces the first "{0}" of `text` by `argument`; later "{0}"s stay as they are.
// A null argument leaves the text unchanged, "{0}" included.
std::string ReplaceFirstPlaceholder(const std::string& text, const char* argument);

}  // namespace qln
