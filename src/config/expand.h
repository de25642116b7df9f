// Variable expansion of configuration strings and option lines, in place.
//
// The text lives in a fixed buffer and never grows past it: a replacement that would
// not fit is skipped (its reference stays in the text, and a log line says so), so the
// text is never cut in the middle of a value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qln {

// text: a terminated byte string in a buffer of kExpandBufferSize bytes.
constexpr std::size_t kExpandBufferSize = 8192;
// launcherTempDirectory: LauncherTempDir ("" before it exists); jvmHome: JreHome ("" before
// a runtime is chosen). The launcher's directory, the system temporary directory and the
// environment are taken afresh at every call.
void ExpandVariables(char* text, const char* launcherTempDirectory, const char* jvmHome);
void ReplaceAll(char* text, const char* reference, const char* value);

// The run-time values that the fixed references stand for.
struct ExpansionValues {
    const char* launcherDirectory = "";      // full path with a trailing backslash
    const char* launcherTempDirectory = "";  // LauncherTempDir, "" before it exists
    const char* jvmHome = "";                // JreHome, "" before a runtime is chosen
    const char* systemTempDirectory = "";    // FindTempPath
};

// Environment entries "NAME=value" in the order of the process environment block.
using EnvironmentEntries = std::vector<std::string>;

// Replaces every occurrence of reference behind the text's start; text inserted for one
// occurrence is not searched again for the same reference. Returns false when some
// occurrence was left in place because the result would not fit in capacity bytes.
bool ReplaceAll(char* text, std::size_t capacity, const char* reference, const char* value);

// The fixed references in their order, then for every environment entry the reference
// of its name as written and in upper case.
void ExpandVariablesWith(char* text, std::size_t capacity, const ExpansionValues& values,
                         const EnvironmentEntries& environment);

// Splits "NAME=value" at the first "=" behind the first character: Windows keeps hidden
// entries such as "=C:=C:\dir" whose name ("=C:") itself begins with "=". Entries without
// such a separator give false.
bool SplitEnvironmentEntry(const std::string& entry, std::string* name, std::string* value);

// The entries of a block of terminated strings ended by an empty one; nullptr gives none.
EnvironmentEntries ParseEnvironmentBlock(const char* block);

}  // namespace qln
