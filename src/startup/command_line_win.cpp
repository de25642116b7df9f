// Narrow splitting through the ANSI code page.
#include <windows.h>

#include "startup/command_line.h"

namespace qln {

namespace {

// The text as UTF-16, cut to kNarrowSplitCapacity - 1 characters like the fixed buffer
// the launcher has always used for it.
std::u16string AnsiToWide(const char* text) {
    int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (needed <= 1) return std::u16string();
    std::u16string wide(static_cast<std::size_t>(needed), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(&wide[0]), needed);
    wide.resize(static_cast<std::size_t>(needed - 1));  // drop the terminator
    if (wide.size() > kNarrowSplitCapacity - 1) {
        wide.resize(kNarrowSplitCapacity - 1);
        // Never keep half of a surrogate pair at the cut.
        if (wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
    }
    return wide;
}

// Sized by the conversion itself: a character of a double-byte code page takes two bytes,
// so "wide length + 1" bytes would not always suffice.
std::string WideToAnsi(const std::u16string& wide) {
    if (wide.empty()) return std::string();
    const wchar_t* source = reinterpret_cast<const wchar_t*>(wide.c_str());
    int length = static_cast<int>(wide.size());
    int needed = WideCharToMultiByte(CP_ACP, 0, source, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, source, length, &narrow[0], needed, nullptr, nullptr);
    return narrow;
}

}  // namespace

void SplitCommandLineNarrow(const char* text, std::vector<std::string>& list) {
    std::vector<std::u16string> pieces;
    SplitCommandLine(AnsiToWide(text), pieces);
    for (const std::u16string& piece : pieces) list.push_back(WideToAnsi(piece));
}

}  // namespace qln
