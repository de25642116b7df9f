/*
 * Pure string scans with no Win32 calls: collapsing backslash runs after the first two characters,
 * and an ASCII case-insensitive test for a trailing ".exe".
 */
#include "config/module_path.h"

namespace qln {

std::u16string CollapseBackslashRuns(const std::u16string& path) {
    std::u16string result = path.substr(0, 2);
    for (std::size_t i = result.size(); i < path.size(); ++i) {
        // Compares with the last kept character, so three backslashes in a row become one; a path
        // of two characters or fewer is returned unchanged.
        if (path[i] == u'\\' && result.back() == u'\\') continue;
        result.push_back(path[i]);
    }
    return result;
}

bool HasExeSuffix(const std::string& path) {
    if (path.size() < 4) return false;
    const char* tail = path.c_str() + path.size() - 4;
    const char* exe = ".exe";
    for (int i = 0; i < 4; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != exe[i]) return false;
    }
    return true;
}

}  // namespace qln
