// The first line a runtime's "java -version" writes, and the version strings that the
// registry caches hand back: arbitrary bytes as a banner line (as fgets would read it into
// its 100-byte buffer) and as versions and bounds of the byte-wise range rules. Every input
// must end in a result; the parsed version must be terminated inside its buffer and be a
// piece of the line; the byte-wise orderings must be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jvm/search_sequence.h"
#include "jvm/version_banner.h"
#include "jvm/version_rules.h"

namespace {

// The next NUL-free piece of the input, up to the next 0 byte.
std::string TakePiece(const uint8_t*& data, std::size_t& size) {
    const void* end = std::memchr(data, 0, size);
    std::size_t length =
        end == nullptr ? size : static_cast<std::size_t>(static_cast<const uint8_t*>(end) - data);
    std::string piece(reinterpret_cast<const char*>(data), length);
    std::size_t used = end == nullptr ? length : length + 1;
    data += used;
    size -= used;
    return piece;
}

void CheckBanner(const std::string& text) {
    // fgets: at most capacity - 1 bytes, up to and including a line feed.
    char line[qln::kBannerLineCapacity];
    std::size_t length = text.size() < sizeof line - 1 ? text.size() : sizeof line - 1;
    const void* feed = std::memchr(text.data(), '\n', length);
    if (feed != nullptr) length = static_cast<const char*>(feed) - text.data() + 1;
    std::memcpy(line, text.data(), length);
    line[length] = '\0';

    for (std::size_t capacity : {std::size_t{1}, std::size_t{8}, qln::kBannerLineCapacity}) {
        std::vector<char> version(capacity + 16, 'Z');
        bool found = qln::ParseVersionBanner(line, version.data(), capacity);
        const void* terminator = std::memchr(version.data(), 0, capacity);
        if (terminator == nullptr) std::abort();  // not terminated inside its capacity
        for (std::size_t i = capacity; i < version.size(); ++i) {
            if (version[i] != 'Z') std::abort();  // written past the capacity
        }
        if (!found && version[0] != '\0') std::abort();
        if (found && std::strstr(line, version.data()) == nullptr) std::abort();
    }
}

void CheckOrdering(const std::string& a, const std::string& b, const std::string& c) {
    int ab = qln::CompareByteWise(a.c_str(), b.c_str());
    int ba = qln::CompareByteWise(b.c_str(), a.c_str());
    if ((ab < 0) != (ba > 0) || (ab == 0) != (a == b)) std::abort();
    std::vector<std::string> sorted = qln::GreatestVersionFirst({a, b, c});
    if (sorted.size() > 3) std::abort();
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (qln::CompareByteWise(sorted[i - 1].c_str(), sorted[i].c_str()) < 0) std::abort();
    }
    // The range rules must answer for any text, bounds empty or not.
    qln::VersionInRange(a.c_str(), b.c_str(), c.c_str(), true);
    qln::VersionInRange(a.c_str(), b.c_str(), c.c_str(), false);
    qln::VersionPrefixInRange(a.c_str(), b.c_str(), c.c_str());
    qln::JdkCurrentVersionWins(a.c_str(), b.c_str());
    qln::LocatedJvmWins(a.c_str(), b.c_str());
    qln::MachineLocatedJvmWins(a.c_str(), b.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const uint8_t* rest = data;
    std::size_t left = size;
    std::string banner = TakePiece(rest, left);
    std::string a = TakePiece(rest, left);
    std::string b = TakePiece(rest, left);
    std::string c = TakePiece(rest, left);
    CheckBanner(banner);
    CheckOrdering(a, b, c);
    return 0;
}
