// Names and command lines of Pack200 unpacking.
#pragma once

#include <string>

namespace qln {

// The runtime archives that may be packed, in the order they are restored. jsse.jar comes
// last, so its presence marks a completely unpacked runtime.
constexpr const char* kPackedArchives[] = {
    "lib\\rt.jar",     "lib\\jfxrt.jar",           "lib\\charsets.jar", "lib\\plugin.jar",
    "lib\\deploy.jar", "lib\\ext\\localedata.jar", "lib\\jsse.jar",
};

// "<runtimeDir>\lib\rt.jar.pack": present while the runtime still needs unpacking.
std::string PackedMarkerPath(const std::string& runtimeDir);
// "<runtimeDir>\lib\jsse.jar": present once unpacking completed.
std::string CompletedMarkerPath(const std::string& runtimeDir);
// "<runtimeDir>\<archive>.pack".
std::string PackFilePath(const std::string& runtimeDir, const std::string& archive);
// The target archive: the pack path without its last five characters (".pack").
std::string JarPathOf(const std::string& packPath);
// "<runtimeHome>\bin\unpack200.exe".
std::string Unpack200Path(const std::string& runtimeHome);
// -r "<pack>" "<jar>": the whole command line, without the program name.
std::string Unpack200CommandLine(const std::string& packPath);

}  // namespace qln
