// Paths derived from a runtime's java.exe and the PATH values set while its jvm.dll is
// loaded. Values are built dynamically: PATH may hold up to 32767 characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qln {

// Capacity of the bin directory of a runtime (bytes with terminator).
constexpr std::size_t kBinDirectoryCapacity = 2000;
// Capacity of the configured jvm.dll sub-directory, configuration id 152.
constexpr std::size_t kJvmSubdirCapacity = 200;

// Length of the file name at the end of a java.exe path: "javaw.exe" when the path ends
// in it (letter case ignored), otherwise "java.exe"; never more than the path's length.
std::size_t JavaExeNameLength(const std::string& javaExe);

// The path without its file name; the final backslash stays.
std::string JavaExeDirectory(const std::string& javaExe);

// The bin directory: the path without its file name and without the backslash before it.
std::string BinDirectoryOf(const std::string& javaExe);

// The runtime's home as handed to later users: directory of java.exe followed by "..".
std::string JreHomeOf(const std::string& javaExe);

// The java.exe of a development kit's own runtime: "<dir>..\jre\bin\java.exe".
std::string JdkRuntimeJavaExe(const std::string& javaExe);

// "<bin>\<subdirectory>\jvm.dll".
std::string JvmDllPath(const std::string& binDirectory, const std::string& subdirectory);

// The PATH value while a runtime is loaded: the old value, ";" and the bin directory.
std::string PathWithBinDirectory(const std::string& oldPath, const std::string& binDirectory);

// The C runtime's environment entry for a PATH value.
std::string CrtPathEntry(const std::string& value);

// Where a search of PATH for fileName looks, in order: "<entry>\\<fileName>" for each
// absolute entry of the value (quotes removed). Empty and relative entries are skipped: they
// name places relative to the current directory, which may be any folder. Unlike the
// system's search, neither the program's folder nor the current directory comes first.
std::vector<std::string> PathSearchCandidates(const std::string& pathValue,
                                              const std::string& fileName);

}  // namespace qln
