// printf formatting with the Windows C runtime's conversions, for the host build of the log:
// "%I64d"/"%I64u"/"%I64x" take a 64-bit value, "%I32d" a 32-bit one, "%Id" a size_t, and
// "%S", "%ls", "%C", "%lc" take UTF-16 (char16_t) text, written as UTF-8.
// Everything else is passed to the host's vsnprintf one conversion at a time.
#pragma once

#include <cstdarg>
#include <string>

namespace qln {

std::string FormatWindowsPrintf(const char* format, va_list args);

}  // namespace qln
