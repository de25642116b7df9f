// printf formatting with the Windows C runtime's conversions, the same on Windows and host:
// "%I64d"/"%I64u"/"%I64x" take a 64-bit value, "%I32d" a 32-bit one, "%Id" a size_t;
// "%S", "%ls", "%ws", "%C", "%lc" take UTF-16 text, which `convert` turns into narrow text
// (the ANSI code page on Windows, UTF-8 on the host). Unlike the C runtime's own "%S" in the
// "C" locale, characters outside Latin-1 do not cut the rest of the argument off.
// Every other conversion goes to the C library's snprintf one conversion at a time.
#pragma once

#include <cstdarg>
#include <string>

#include "util/utf8.h"

namespace qln {

using WideToNarrow = std::string (*)(const char16_t* text);

std::string FormatWindowsPrintf(const char* format, va_list args,
                                WideToNarrow convert = Utf16ToUtf8);

}  // namespace qln
