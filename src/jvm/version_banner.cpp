#include "jvm/version_banner.h"

#include <cstring>

namespace qln {

namespace {

const char kJavaBannerPrefix[] = "java version \"";
const char kOpenJdkBannerPrefix[] = "openjdk version \"";

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The part of the line behind the banner prefix, or nullptr for any other line.
const char* TextAfterPrefix(const char* line) {
    if (StartsWith(line, kJavaBannerPrefix)) return line + std::strlen(kJavaBannerPrefix);
    if (StartsWith(line, kOpenJdkBannerPrefix)) return line + std::strlen(kOpenJdkBannerPrefix);
    return nullptr;
}

}  // namespace

bool ParseVersionBanner(const char* firstLine, char* version, std::size_t capacity) {
    if (capacity == 0) return false;
    version[0] = 0;
    const char* rest = TextAfterPrefix(firstLine);
    if (rest == nullptr) return false;

    // Only a real line end is dropped; a banner that ends without a line feed must not
    // lose the last character of its version.
    std::size_t length = std::strlen(rest);
    if (length > 0 && rest[length - 1] == '\n') --length;
    if (length > 0 && rest[length - 1] == '\r') --length;
    // Drop the closing quote (or the byte that stands last on the line).
    if (length < 2) return false;
    --length;

    if (length >= capacity) length = capacity - 1;
    std::memcpy(version, rest, length);
    version[length] = 0;
    return true;
}

}  // namespace qln
