#include "startup/launch_rules.h"

namespace qln {

namespace {

bool EndsWithPack(const std::string& name) {
    static const std::string kPackSuffix = ".pack";
    return name.size() >= kPackSuffix.size() &&
           name.compare(name.size() - kPackSuffix.size(), kPackSuffix.size(), kPackSuffix) == 0;
}

}  // namespace

int ProgressBaseFor(bool jreIncluded, int jrePackedConfig) {
    if (!jreIncluded) return 100;
    return jrePackedConfig != 0 ? 300 : 200;
}

std::vector<std::string> PackFilesToUnpack(int count, const std::string& fileNames) {
    std::vector<std::string> packFiles;
    std::size_t start = 0;
    for (int index = 0; index < count && start <= fileNames.size(); ++index) {
        std::size_t end = fileNames.find(';', start);
        if (end == std::string::npos) end = fileNames.size();
        std::string name = fileNames.substr(start, end - start);
        if (name.empty()) break;
        if (EndsWithPack(name)) packFiles.push_back(name);
        start = end + 1;
    }
    return packFiles;
}

}  // namespace qln
