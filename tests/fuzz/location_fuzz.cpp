// What the JVM search reads from outside: a location file's first line (a path written by
// an earlier installation into the user's profile), the configured search sequence, and
// the java.exe paths derived from either, which become registry key names, PATH values
// and jvm.dll paths. Arbitrary bytes must end in a result, never in a read or write past a
// buffer; a cache key is either complete or empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jvm/jvm_cache.h"
#include "jvm/path_env.h"
#include "jvm/search_sequence.h"

namespace {

constexpr std::size_t kLineCapacity = 8192;

// The first line as fgets reads it into the search's buffer, then without its line end.
std::string ReadLocationLine(const std::string& text) {
    std::vector<char> line(kLineCapacity);
    std::size_t length = text.size() < kLineCapacity - 1 ? text.size() : kLineCapacity - 1;
    const void* feed = std::memchr(text.data(), '\n', length);
    if (feed != nullptr) length = static_cast<const char*>(feed) - text.data() + 1;
    std::memcpy(line.data(), text.data(), length);
    line[length] = '\0';
    qln::StripLineEnd(line.data());
    std::string stripped = line.data();
    if (!stripped.empty() && (stripped.back() == '\n' || stripped.back() == '\r')) std::abort();
    return stripped;
}

void CheckDerivedPaths(const std::string& location) {
    qln::IsAbsoluteLocation(location);
    std::string javaExe = location + "\\bin\\java.exe";
    for (const std::string& path : {location, javaExe}) {
        if (qln::JavaExeNameLength(path) > path.size()) std::abort();
        std::string bin = qln::BinDirectoryOf(path);
        qln::JavaExeDirectory(path);
        qln::JreHomeOf(path);
        qln::JdkRuntimeJavaExe(path);
        qln::JvmDllPath(bin, "client");
        qln::CrtPathEntry(qln::PathWithBinDirectory("C:\\Windows", bin));

        std::vector<char> key(qln::kJvmCacheKeyCapacity + 16, 'Z');
        bool fits = qln::JvmCacheKey(key.data(), qln::kJvmCacheKeyCapacity,
                                     qln::kJvmVersionCachePrefix, path.c_str());
        for (std::size_t i = qln::kJvmCacheKeyCapacity; i < key.size(); ++i) {
            if (key[i] != 'Z') std::abort();
        }
        if (!fits && key[0] != '\0') std::abort();
        if (fits && std::strchr(key.data() + sizeof qln::kJvmVersionCachePrefix - 1, '\\')) {
            std::abort();  // the path must be one subkey name
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string first = text.substr(0, text.find('\0'));
    std::string location = ReadLocationLine(first);
    CheckDerivedPaths(location);

    // The same bytes as a configured search sequence.
    for (const qln::SearchEntry& entry : qln::ParseSearchSequence(first.c_str())) {
        qln::TakesPartInFallbackPass(entry);
        CheckDerivedPaths(entry.value);
    }
    for (const std::string& item : qln::SplitList(first.c_str())) {
        if (item.empty() || item.find(';') != std::string::npos) std::abort();
    }
    return 0;
}
