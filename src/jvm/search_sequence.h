// String rules of the JVM search: the configured search sequence, location forms,
// byte-wise version ordering and the tie rules between runtimes found in the registry.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "util/split.h"

namespace qln {

// How a runtime was found; the result of SearchJvm.
enum JvmFoundBy : int {
    kFoundNothing = 0,
    kFoundOnPath = 1,
    kFoundAtLocation = 2,
    kFoundInEnvironment = 3,
    kFoundInRegistry = 4,
};

struct SearchEntry {
    char type;          // first character of the entry
    std::string value;  // the rest of the entry
};

// Entries of the search sequence in their order (empty entries skipped).
std::vector<SearchEntry> ParseSearchSequence(const char* sequence);

// "x:..." or "\\..." (more than one character); everything else counts as relative.
bool IsAbsoluteLocation(const std::string& value);

// The fallback pass takes every B entry, and A or R entries only when relative.
bool TakesPartInFallbackPass(const SearchEntry& entry);

// strcmp-like comparison of the bytes as unsigned characters; a shorter string that is a
// prefix of the other sorts first.
int CompareByteWise(const char* a, const char* b);

// Names in the order in which they are tried: ascending byte-wise order reversed, so the
// greatest comes first. The input keeps only the names to try.
std::vector<std::string> GreatestVersionFirst(std::vector<std::string> versions);

// CurrentVersion choice between the development-kit and the runtime key: the kit wins
// only with a strictly greater version, so equal and empty versions choose the runtime.
bool JdkCurrentVersionWins(const char* jdkVersion, const char* jreVersion);

// A runtime remembered as located by hand wins over the JavaSoft one unless the JavaSoft
// version is strictly greater.
bool LocatedJvmWins(const char* javaSoftVersion, const char* locatedVersion);

// Between the located runtimes of both hives the machine's wins unless the user's
// version is strictly greater.
bool MachineLocatedJvmWins(const char* userVersion, const char* machineVersion);

void ReplaceChar(char* text, char from, char to);

// Removes every trailing carriage return and line feed.
void StripLineEnd(char* line);

// snprintf into a fixed buffer; false (and an empty buffer) when the text does not fit.
bool FormatBounded(char* out, std::size_t capacity, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

}  // namespace qln
