// UTF-16 to UTF-8, the same on every platform.
#pragma once

#include <string>

namespace qln {

// A terminated UTF-16 text as UTF-8. A surrogate pair becomes one four-byte sequence; an
// unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);

}  // namespace qln
