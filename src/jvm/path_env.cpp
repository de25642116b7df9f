/*
 * Derives a runtime's directories from a java.exe path and builds PATH strings by concatenation.
 * The directory is found by cutting a fixed-length file name off the end (9 characters for
 * javaw.exe, otherwise 8), not by searching for the last separator. PathSearchCandidates splits a
 * PATH value and turns each absolute entry into a full candidate file path.
 */
#include "jvm/path_env.h"

#include <algorithm>
#include <cctype>

#include "config/paths.h"
#include "util/split.h"

namespace qln {

namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    std::size_t offset = text.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[offset + i]);
        // Only the text is lowered, so the suffix must be passed in lowercase to ever match.
        if (std::tolower(c) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::size_t JavaExeNameLength(const std::string& javaExe) {
    // "C:\jre\bin\JavaW.EXE" gives 9. Any other ending gives 8, even one that is not java.exe.
    // Clamping to the size keeps substr in JavaExeDirectory from underflowing on short paths.
    std::size_t length = EndsWithIgnoringCase(javaExe, "javaw.exe") ? 9 : 8;
    return length < javaExe.size() ? length : javaExe.size();
}

std::string JavaExeDirectory(const std::string& javaExe) {
    // "C:\jre\bin\java.exe" gives "C:\jre\bin\", with its final backslash kept.
    return javaExe.substr(0, javaExe.size() - JavaExeNameLength(javaExe));
}

std::string BinDirectoryOf(const std::string& javaExe) {
    std::string directory = JavaExeDirectory(javaExe);
    if (!directory.empty()) directory.pop_back();
    return directory;
}

// No separator is added because the directory already ends in one: "C:\jre\bin\..".
std::string JreHomeOf(const std::string& javaExe) { return JavaExeDirectory(javaExe) + ".."; }

std::string JdkRuntimeJavaExe(const std::string& javaExe) {
    return JavaExeDirectory(javaExe) + "..\\jre\\bin\\java.exe";
}

std::string JvmDllPath(const std::string& binDirectory, const std::string& subdirectory) {
    return binDirectory + "\\" + subdirectory + "\\jvm.dll";
}

std::string PathWithBinDirectory(const std::string& oldPath, const std::string& binDirectory) {
    return oldPath + ";" + binDirectory;
}

std::string CrtPathEntry(const std::string& value) { return "PATH=" + value; }

std::vector<std::string> PathSearchCandidates(const std::string& pathValue,
                                              const std::string& fileName) {
    std::vector<std::string> candidates;
    for (std::string entry : SplitList(pathValue)) {
        // Quotes are removed wherever they stand, so a quoted "C:\Program Files\x" becomes a
        // usable directory.
        entry.erase(std::remove(entry.begin(), entry.end(), '"'), entry.end());
        if (entry.empty() || IsRelativePath(entry.c_str())) continue;
        // A separator is added only when one is missing, so "C:\bin\" does not become "C:\bin\\".
        if (entry.back() != '\\' && entry.back() != '/') entry.push_back('\\');
        candidates.push_back(entry + fileName);
    }
    return candidates;
}

}  // namespace qln
