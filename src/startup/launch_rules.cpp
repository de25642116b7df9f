/*
 * Holds the launch-sequence rules that depend only on configuration: a starting progress position
 * chosen from two values, and a filter that keeps included-file names ending in the pack suffix.
 */
#include "startup/launch_rules.h"

namespace qln {

namespace {

bool EndsWithPack(const std::string& name) {
    static const std::string kPackSuffix = ".pack";
    // The length test comes first so that the subtraction cannot wrap for short names; "a.pk" (4
    // characters) fails it and is never compared.
    return name.size() >= kPackSuffix.size() &&
           name.compare(name.size() - kPackSuffix.size(), kPackSuffix.size(), kPackSuffix) == 0;
}

}  // namespace

int ProgressBaseFor(bool jreIncluded, int jrePackedConfig) {
    if (!jreIncluded) return 100;
    return jrePackedConfig != 0 ? 300 : 200;
}

std::vector<std::string> PackFilesAmong(const std::vector<std::string>& names) {
    std::vector<std::string> packFiles;
    for (const std::string& name : names) {
        if (EndsWithPack(name)) packFiles.push_back(name);
    }
    return packFiles;
}

}  // namespace qln
