// Narrow splitting through the ANSI code page.
#include <windows.h>

#include "util/code_page_win.h"
#include "util/command_line.h"

namespace qln {

namespace {

// The text as UTF-16, cut to kNarrowSplitCapacity - 1 characters like the fixed buffer
// the launcher has always used for it.
std::u16string AnsiToWide(const char* text) {
    std::u16string wide = ToUtf16(text, CP_ACP);
    if (wide.size() > kNarrowSplitCapacity - 1) {
        wide.resize(kNarrowSplitCapacity - 1);
        // Never keep half of a surrogate pair at the cut.
        if (wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
    }
    return wide;
}

}  // namespace

void SplitCommandLineNarrow(const char* text, std::vector<std::string>& list) {
    std::vector<std::u16string> pieces;
    SplitCommandLine(AnsiToWide(text), pieces);
    for (const std::u16string& piece : pieces) list.push_back(FromUtf16(piece.c_str(), CP_ACP));
}

}  // namespace qln
