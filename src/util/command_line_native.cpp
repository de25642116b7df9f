// Host build: the narrow splitter maps each byte to one wide character and back, which
// keeps every byte of single-byte text unchanged (the host has no ANSI code page).
#include <cstring>

#include "util/command_line.h"

namespace qln {

void SplitCommandLineNarrow(const char* text, std::vector<std::string>& list) {
    std::size_t length = std::strlen(text);
    if (length > kNarrowSplitCapacity - 1) length = kNarrowSplitCapacity - 1;
    std::u16string wide;
    for (std::size_t i = 0; i < length; ++i) wide.push_back(static_cast<unsigned char>(text[i]));
    std::vector<std::u16string> pieces;
    SplitCommandLine(wide, pieces);
    for (const std::u16string& piece : pieces) {
        std::string narrow;
        for (char16_t unit : piece) narrow.push_back(static_cast<char>(unit));
        list.push_back(std::move(narrow));
    }
}

}  // namespace qln
