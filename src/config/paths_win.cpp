// File-system edges of the path utilities: full paths, existence tests, lower-casing.
#include "config/paths_win.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "config/appended_data_win.h"
#include "platform/win/handle_win.h"
#include "util/code_page_win.h"

namespace qln {

namespace {

// Lower-cases path (a kPathBufferSize buffer) in place through the file-API code page. The
// text stays unchanged when it cannot be converted back whole or no longer fits.
void LowerCaseInFileCodePage(char* path) {
    const UINT codePage = FileApiCodePage();
    std::u16string wide = ToUtf16(path, codePage);
    // An empty wide text leaves path untouched.
    if (wide.empty()) return;
    // CharLowerW lowers the wide buffer in place by the system's case mapping, not only ASCII
    // letters.
    CharLowerW(reinterpret_cast<wchar_t*>(&wide[0]));
    bool lossy = false;
    std::string lower = FromUtf16(wide.c_str(), codePage, &lossy);
    // A lossy or oversized result would change the path, so the original stays; a fitting result
    // is copied with its terminator.
    if (lower.empty() || lossy || lower.size() >= static_cast<std::size_t>(kPathBufferSize)) {
        return;
    }
    std::memcpy(path, lower.c_str(), lower.size() + 1);
}

// Entries of a path list resolve against the module's directory, because baseFile is null.
void ResolveEntryAgainstModule(char* out, const char* entry) { ResolvePath(out, entry, nullptr); }

}  // namespace

void ResolvePath(char* out, const char* path, const char* baseFile) {
    if (path == nullptr) {
        out[0] = 0;
        return;
    }
    // Callers may resolve a buffer in place, so work from a copy of the input.
    std::vector<char> input(path, path + std::strlen(path) + 1);
    path = input.data();
    // An absolute path goes through ComposeResolvedPath only for the bounded copy; no base is put
    // in front.
    if (!IsRelativePath(path)) {
        ComposeResolvedPath(out, kPathBufferSize, path, nullptr);
    } else if (baseFile != nullptr) {
        std::vector<char> baseFull(kPathBufferSize);
        DWORD length = GetFullPathNameA(baseFile, kPathBufferSize, baseFull.data(), nullptr);
        // When the base's full path fails or would not fit, the empty base holds no backslash, so
        // the relative path is kept without a prefix.
        if (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) baseFull[0] = 0;
        ComposeResolvedPath(out, kPathBufferSize, path, baseFull.data());
    } else {
        ComposeResolvedPath(out, kPathBufferSize, path, ModulePath());
    }
    CollapseBackslashes(out);
}

void ResolveFullPath(char* out, const char* path, bool keepCase) {
    std::vector<char> resolved(kPathBufferSize);
    ResolvePath(resolved.data(), path, nullptr);
    // GetFullPathNameA returns the needed size when the buffer is too small; then, as on failure,
    // the text from ResolvePath is used.
    DWORD length = GetFullPathNameA(resolved.data(), kPathBufferSize, out, nullptr);
    if (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) {
        std::memcpy(out, resolved.data(), std::strlen(resolved.data()) + 1);
    }
    // Collapsing comes last so it applies to whichever text the full-path call left in out.
    if (!keepCase) LowerCaseInFileCodePage(out);
    CollapseBackslashes(out);
}

void ResolvePathList(char* out, const char* list) {
    ResolvePathListWith(out, kPathBufferSize, list, ResolveEntryAgainstModule);
}

bool PathExists(const char* path) { return PathExists(path, nullptr); }

bool PathExists(const char* path, uint64_t* lastWriteTime) {
    // The time is cleared first, so callers see 0 on every failing path.
    if (lastWriteTime != nullptr) *lastWriteTime = 0;
    if (path == nullptr) return false;
    // A drive root counts as existing without a file search.
    if (IsDriveRoot(path)) return true;
    WIN32_FIND_DATAA data;
    UniqueFindHandle find(path, &data);
    if (!find.Valid()) return false;
    // The two FILETIME halves are joined high shifted by 32 or low, one 64-bit count of
    // 100-nanosecond intervals.
    if (lastWriteTime != nullptr) {
        *lastWriteTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                         data.ftLastWriteTime.dwLowDateTime;
    }
    return true;
}

}  // namespace qln
