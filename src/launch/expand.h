// Variable expansion of configuration strings and option lines, in place.
#pragma once

#include <cstddef>

namespace qln {

// text: a terminated byte string in a buffer of kExpandBufferSize bytes.
constexpr std::size_t kExpandBufferSize = 8192;
void ExpandVariables(char* text);
void ReplaceAll(char* text, const char* reference, const char* value);

}  // namespace qln
