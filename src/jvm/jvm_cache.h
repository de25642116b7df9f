// Registry key names of the runtime caches shared by every launcher of this design.
#pragma once

#include <cstddef>

namespace qln {

// HKEY_CURRENT_USER: one subkey per examined java.exe with "LastWriteTime" and "Version".
constexpr const char kJvmVersionCachePrefix[] = "SOFTWARE\\fernhollow\\tarrow\\jvms\\";
// HKEY_LOCAL_MACHINE (or HKEY_CURRENT_USER): one empty subkey per runtime a user picked.
constexpr const char kLocatedJvmsPrefix[] = "SOFTWARE\\fernhollow\\tarrow\\locatedjvms\\";
constexpr std::size_t kJvmCacheKeyCapacity = 8192;

// out := prefix + path with every backslash of the path turned into "/", so that the
// whole path is one subkey name. Returns false (out = "") when the name does not fit in
// capacity bytes: a cut name could denote another runtime's entry.
bool JvmCacheKey(char* out, std::size_t capacity, const char* prefix, const char* path);

}  // namespace qln
