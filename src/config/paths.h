// The portable string rules of the path utilities (no file-system access); the utilities
// that reach the file system are in paths_win.h. Buffers are kPathBufferSize bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qln {

constexpr int kPathBufferSize = 8192;

bool IsRelativePath(const char* path);

// True when the text after the first character is ":\", ":\." or ":\.\.".
bool IsDriveRoot(const char* path);

// out := (if path is relative: baseFullPath up to and including its last backslash) + path.
// Bounded by capacity; backslashes are not collapsed here.
void ComposeResolvedPath(char* out, std::size_t capacity, const char* path,
                         const char* baseFullPath);

// Resolves one list entry into out (capacity kPathBufferSize).
using PathEntryResolver = void (*)(char* out, const char* entry);

// Splits list at runs of ";", resolves each entry and joins the results with ";".
// An entry whose resolved form no longer fits is dropped together with all later ones,
// so the result never holds a cut-off path.
void ResolvePathListWith(char* out, std::size_t capacity, const char* list,
                         PathEntryResolver resolve);

// "%strw_p%d.tmp" with the temporary directory and the number; bounded by capacity.
void FormatTempCommunicationName(char* out, std::size_t capacity, const char* tempPath, int number);

// Appends a backslash unless the text is empty or already ends with one (bounded).
void EnsureTrailingBackslash(char* path, std::size_t capacity);

}  // namespace qln
