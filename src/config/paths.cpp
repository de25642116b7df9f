// String rules of the path utilities; the file-system edges live in paths_win.cpp.
#include "config/paths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "util/split.h"

namespace qln {

namespace {

// Copies as much of src as fits behind the text already in out; returns false when cut.
bool AppendBounded(char* out, std::size_t capacity, const char* src) {
    std::size_t used = std::strlen(out);
    std::size_t length = std::strlen(src);
    // Fits whole when the terminator still has room: used 5, length 2 and capacity 8 copy 3 bytes
    // including the NUL.
    if (used + length < capacity) {
        std::memcpy(out + used, src, length + 1);
        return true;
    }
    // Otherwise fills up to capacity - 1 bytes and terminates in the last slot; when out was
    // already full nothing changes, and only the false result reports the cut.
    if (used + 1 < capacity) {
        std::memcpy(out + used, src, capacity - 1 - used);
        out[capacity - 1] = 0;
    }
    return false;
}

}  // namespace

bool IsRelativePath(const char* path) {
    if (path == nullptr) return true;
    // An opening quote is skipped, so a quoted path is judged by its content.
    if (path[0] == '"') ++path;
    // Two characters or fewer, such as "c:", count as relative; only a leading double backslash or
    // a drive letter, colon and backslash make a path absolute.
    if (std::strlen(path) <= 2) return true;
    if (path[0] == '\\' && path[1] == '\\') return false;
    if (path[1] == ':' && path[2] == '\\') return false;
    return true;
}

bool IsDriveRoot(const char* path) {
    if (path == nullptr || path[0] == 0) return false;
    // The first character is never checked; only the text after it is compared.
    const char* rest = path + 1;
    return std::strcmp(rest, ":\\") == 0 || std::strcmp(rest, ":\\.") == 0 ||
           std::strcmp(rest, ":\\.\\.") == 0;
}

void ComposeResolvedPath(char* out, std::size_t capacity, const char* path,
                         const char* baseFullPath) {
    if (capacity == 0) return;
    out[0] = 0;
    if (IsRelativePath(path) && baseFullPath != nullptr) {
        const char* lastBackslash = std::strrchr(baseFullPath, '\\');
        // A base without any backslash adds no directory, so the relative path is copied as it
        // stands.
        if (lastBackslash != nullptr) {
            std::size_t directoryLength =
                static_cast<std::size_t>(lastBackslash - baseFullPath) + 1;
            // When the directory is cut to capacity - 1 bytes, AppendBounded has no room left, so
            // path is dropped and out ends at the cut directory.
            if (directoryLength >= capacity) directoryLength = capacity - 1;
            std::memcpy(out, baseFullPath, directoryLength);
            out[directoryLength] = 0;
        }
    }
    AppendBounded(out, capacity, path != nullptr ? path : "");
}

void ResolvePathListWith(char* out, std::size_t capacity, const char* list,
                         PathEntryResolver resolve) {
    if (capacity == 0) return;
    out[0] = 0;
    if (list == nullptr) return;
    std::vector<char> buffer(kPathBufferSize);
    char* resolved = buffer.data();
    for (const std::string& entry : SplitList(list)) {  // a run of separators counts as one
        resolved[0] = 0;
        resolve(resolved, entry.c_str());
        // Forces a terminator in case the resolver filled the whole buffer.
        resolved[kPathBufferSize - 1] = 0;
        std::size_t used = std::strlen(out);
        // The joining semicolon is counted only after the first entry, and the check keeps one
        // byte for the terminator, so both appends below fit whole.
        std::size_t needed = std::strlen(resolved) + (used > 0 ? 1 : 0);
        if (used + needed >= capacity) break;
        if (used > 0) AppendBounded(out, capacity, ";");
        AppendBounded(out, capacity, resolved);
    }
}

void FormatTempCommunicationName(char* out, std::size_t capacity, const char* tempPath,
                                 int number) {
    if (capacity == 0) return;
    // snprintf cuts at capacity and always terminates; tempPath "C:\T\" and number 7 give
    // "C:\T\trw_p7.tmp".
    std::snprintf(out, capacity, "%strw_p%d.tmp", tempPath, number);
}

void EnsureTrailingBackslash(char* path, std::size_t capacity) {
    std::size_t length = std::strlen(path);
    // An empty text stays empty rather than becoming a lone backslash.
    if (length == 0 || path[length - 1] == '\\') return;
    AppendBounded(path, capacity, "\\");
}

}  // namespace qln
