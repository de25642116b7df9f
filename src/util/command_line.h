// Splitting of command lines and option strings into arguments.
//
// Separators are single spaces (U+0020; a tab is an ordinary character). The double quote
// and the apostrophe both quote; the quotes themselves are dropped, a pair with nothing
// between yields an empty argument, and text right after a closing quote starts a new
// argument. This is the launcher's own rule, not the C runtime's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qln {

// Appends the arguments of `text` to `list`.
void SplitCommandLine(std::u16string_view text, std::vector<std::u16string>& list);
std::vector<std::u16string> SplitCommandLine(std::u16string_view text);

// Narrow text in the ANSI code page: converted to wide (at most kNarrowSplitCapacity - 1
// characters are considered), split, each argument converted back to the ANSI code page.
constexpr std::size_t kNarrowSplitCapacity = 8192;
void SplitCommandLineNarrow(const char* text, std::vector<std::string>& list);

#if defined(_WIN32)
// wchar_t is 16-bit on Windows; the system's wide strings split directly.
inline void SplitCommandLine(const wchar_t* text, std::vector<std::u16string>& list) {
    SplitCommandLine(std::u16string_view(reinterpret_cast<const char16_t*>(text)), list);
}
#endif

}  // namespace qln
