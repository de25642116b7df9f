// Feeds arbitrary text to the string rules of the path utilities; any read or write past a
// buffer, or a result longer than its capacity, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/included_files.h"
#include "config/paths.h"

namespace {

void EchoEntry(char* out, const char* entry) {
    std::snprintf(out, qln::kPathBufferSize, "%s", entry);
}

// Grows each entry, so that the joined list reaches the capacity quickly.
void DoubleEntry(char* out, const char* entry) {
    std::snprintf(out, qln::kPathBufferSize, "%s%s", entry, entry);
}

void CheckBounded(const char* text, std::size_t capacity) {
    if (std::strlen(text) >= capacity) std::abort();
}

// A name made of one or two plain components: no separator but one backslash, no "."
// or ".." component, no drive, stream or device syntax.
void CheckStaysInside(const std::string& name) {
    if (name.empty() || name.find_first_of(";/:") != std::string::npos) std::abort();
    std::size_t start = 0;
    int components = 0;
    while (true) {
        const std::size_t end = name.find('\\', start);
        const std::string component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") std::abort();
        if (++components > 2) std::abort();
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks a small capacity so that truncation paths are reached too.
    const std::size_t capacity = 1 + data[0] % 64;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* text = input.c_str();
    const std::size_t half = input.size() / 2;
    const std::string base = input.substr(0, half);
    const std::string path = input.substr(half);

    (void)qln::IsRelativePath(text);
    (void)qln::IsDriveRoot(text);

    static char out[qln::kPathBufferSize];
    qln::ComposeResolvedPath(out, capacity, path.c_str(), base.c_str());
    CheckBounded(out, capacity);
    qln::ComposeResolvedPath(out, sizeof out, path.c_str(), base.c_str());
    CheckBounded(out, sizeof out);

    qln::ResolvePathListWith(out, capacity, text, EchoEntry);
    CheckBounded(out, capacity);
    qln::ResolvePathListWith(out, sizeof out, text, DoubleEntry);
    CheckBounded(out, sizeof out);
    if (std::strstr(out, ";;") != nullptr || (out[0] != 0 && out[std::strlen(out) - 1] == ';')) {
        std::abort();  // joined lists never hold empty entries
    }

    qln::FormatTempCommunicationName(out, capacity, text, static_cast<int>(size));
    CheckBounded(out, capacity);

    // Every name that passes the included-file rules names a file inside the directory.
    std::vector<std::string> names;
    std::string problem;
    const std::size_t wanted = capacity % 8;
    if (qln::SelectIncludedFileNames(input, static_cast<int>(wanted), names, problem)) {
        if (names.size() != wanted) std::abort();
        for (const std::string& name : names) CheckStaysInside(name);
    }

    std::string copy = input.substr(0, capacity - 1);
    char small[65];
    std::memcpy(small, copy.c_str(), copy.size() + 1);
    qln::EnsureTrailingBackslash(small, capacity);
    CheckBounded(small, capacity);
    return 0;
}
