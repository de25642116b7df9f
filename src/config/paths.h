// Path utilities shared by most subsystems. Buffers are kPathBufferSize bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qln {

constexpr int kPathBufferSize = 8192;

bool IsRelativePath(const char* path);
// out := (directory of baseFile, or of ModulePath() when baseFile is null, if path is
// relative) + path, backslashes collapsed. Quotes are kept.
void ResolvePath(char* out, const char* path, const char* baseFile);
// ResolvePath without base, full-path normalisation, lower-cased unless keepCase.
void ResolveFullPath(char* out, const char* path, bool keepCase);
// ";"-separated list, each entry through ResolvePath, joined with ";".
void ResolvePathList(char* out, const char* list);
bool PathExists(const char* path);
// As PathExists; on success also yields the last-write time (FILETIME as 64-bit).
bool PathExists(const char* path, uint64_t* lastWriteTime);

// ---- Portable string rules behind the functions above (no file system access) ----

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
