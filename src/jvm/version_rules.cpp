#include "jvm/version_rules.h"

#include <cstring>

#include "config/config_ids.h"
#include "config/launcher_config.h"
#include "diag/log.h"

namespace qln {

namespace {

// Compares the first `count` bytes of version against bound as unsigned characters.
// A version that ends early compares lower than any character of the bound.
int CompareLeadingBytes(const char* version, const char* bound, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char v = static_cast<unsigned char>(version[i]);
        const unsigned char b = static_cast<unsigned char>(bound[i]);
        if (v != b) return v < b ? -1 : 1;
        if (v == 0) return 0;
    }
    return 0;
}

bool IsPreRelease(const char* version) {
    return std::strstr(version, "beta") != nullptr || std::strstr(version, "ea") != nullptr ||
           std::strstr(version, "rc") != nullptr;
}

std::size_t Shorter(std::size_t a, std::size_t b) { return a < b ? a : b; }

}  // namespace

bool VersionInRange(const char* version, const char* minimum, const char* maximum, bool allowBeta) {
    if (!allowBeta && GetConfigInt(kCfgAllowBeta) == 0 && IsPreRelease(version)) {
        LogMessage("beta vm not allowed");
        return false;
    }
    // An empty bound compares zero bytes and so always passes.
    return CompareLeadingBytes(version, minimum, std::strlen(minimum)) >= 0 &&
           CompareLeadingBytes(version, maximum, std::strlen(maximum)) <= 0;
}

bool VersionPrefixInRange(const char* version, const char* minimum, const char* maximum) {
    const std::size_t length = std::strlen(version);
    return CompareLeadingBytes(version, minimum, Shorter(length, std::strlen(minimum))) >= 0 &&
           CompareLeadingBytes(version, maximum, Shorter(length, std::strlen(maximum))) <= 0;
}

}  // namespace qln
