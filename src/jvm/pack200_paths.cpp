/*
 * Builds the file names and the command line for Pack200 unpacking by joining strings with
 * backslashes; nothing here checks or normalizes a path. Unpack200CommandLine gets its target
 * archive from JarPathOf, so the pack name and the jar name always differ only by the dropped
 * suffix.
 */
#include "jvm/pack200_paths.h"

namespace qln {

std::string PackedMarkerPath(const std::string& runtimeDir) {
    return runtimeDir + "\\lib\\rt.jar.pack";
}

std::string CompletedMarkerPath(const std::string& runtimeDir) {
    return runtimeDir + "\\lib\\jsse.jar";
}

std::string PackFilePath(const std::string& runtimeDir, const std::string& archive) {
    return runtimeDir + "\\" + archive + ".pack";
}

std::string JarPathOf(const std::string& packPath) {
    constexpr std::size_t kSuffixLength = 5;  // ".pack", not verified
    // For example "C:\rt\lib\rt.jar.pack" becomes "C:\rt\lib\rt.jar". A path shorter than five
    // characters gives an empty target.
    return packPath.size() < kSuffixLength ? std::string()
                                           : packPath.substr(0, packPath.size() - kSuffixLength);
}

std::string Unpack200Path(const std::string& runtimeHome) {
    return runtimeHome + "\\bin\\unpack200.exe";
}

std::string Unpack200CommandLine(const std::string& packPath) {
    return "-r \"" + packPath + "\" \"" + JarPathOf(packPath) + "\"";
}

}  // namespace qln
