/*
 * Implements the string rules of the JVM search. ParseSearchSequence splits the configured
 * sequence into a type letter and a value. GreatestVersionFirst and the three tie rules all reduce
 * to CompareByteWise, an unsigned byte comparison. The remaining helpers edit or fill fixed char
 * buffers in place.
 */
#include "jvm/search_sequence.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qln {

std::vector<SearchEntry> ParseSearchSequence(const char* sequence) {
    std::vector<SearchEntry> entries;
    for (const std::string& item : SplitList(sequence)) {
        // The first character becomes the type and the rest becomes the value: "Bjre" gives 'B'
        // and "jre".
        entries.push_back(SearchEntry{item[0], item.substr(1)});
    }
    return entries;
}

bool IsAbsoluteLocation(const std::string& value) {
    if (value.size() <= 1) return false;
    // Drive forms such as "C:..." and double-backslash forms such as "\\server" are absolute. A
    // single leading backslash counts as relative.
    return value[1] == ':' || (value[0] == '\\' && value[1] == '\\');
}

bool TakesPartInFallbackPass(const SearchEntry& entry) {
    switch (entry.type) {
        case 'B':
            return true;
        case 'A':
        case 'R':
            // Absolute A and R locations are left out of the fallback pass. Letters not listed
            // here never take part.
            return !IsAbsoluteLocation(entry.value);
        default:
            return false;
    }
}

int CompareByteWise(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    // The loop ends at a's terminator or at the first differing byte. "1.8" against "1.8.0"
    // returns 0 - '.', a negative value.
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    return static_cast<int>(*x) - static_cast<int>(*y);
}

std::vector<std::string> GreatestVersionFirst(std::vector<std::string> versions) {
    // Version strings compare byte by byte, not numerically: "1.10" sorts below "1.9", so "1.9" is
    // tried first. After the reverse, equal names come out in the opposite of their input order.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const std::string& a, const std::string& b) {
                         return CompareByteWise(a.c_str(), b.c_str()) < 0;
                     });
    std::reverse(versions.begin(), versions.end());
    return versions;
}

bool JdkCurrentVersionWins(const char* jdkVersion, const char* jreVersion) {
    return CompareByteWise(jdkVersion, jreVersion) > 0;
}

bool LocatedJvmWins(const char* javaSoftVersion, const char* locatedVersion) {
    // The comparison is "<=", so equal versions choose the located runtime.
    return CompareByteWise(javaSoftVersion, locatedVersion) <= 0;
}

bool MachineLocatedJvmWins(const char* userVersion, const char* machineVersion) {
    return CompareByteWise(userVersion, machineVersion) <= 0;
}

void ReplaceChar(char* text, char from, char to) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == from) *p = to;
    }
}

void StripLineEnd(char* line) {
    std::size_t length = std::strlen(line);
    // Repeats so that "\r\n" and several line ends are all removed.
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) {
        line[--length] = '\0';
    }
}

bool FormatBounded(char* out, std::size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(out, capacity, format, args);
    va_end(args);
    // vsnprintf returns the full length without the terminator. A result equal to capacity
    // therefore means one byte was cut off. A negative result means a formatting error.
    if (written < 0 || static_cast<std::size_t>(written) >= capacity) {
        // With zero capacity nothing was written, and out is left untouched.
        if (capacity > 0) out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace qln
