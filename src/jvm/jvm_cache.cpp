/*
 * Builds a registry subkey name from a prefix and a path, turning backslashes into slashes so the
 * whole path forms a single key name.
 */
#include "jvm/jvm_cache.h"

#include <cstring>

namespace qln {

bool JvmCacheKey(char* out, std::size_t capacity, const char* prefix, const char* path) {
    if (capacity == 0) return false;
    out[0] = 0;
    const std::size_t prefixLength = std::strlen(prefix);
    const std::size_t pathLength = std::strlen(path);
    // An exact fit also fails, because the terminator needs a byte of its own.
    if (prefixLength + pathLength >= capacity) return false;

    std::memcpy(out, prefix, prefixLength);
    for (std::size_t i = 0; i < pathLength; ++i) {
        out[prefixLength + i] = path[i] == '\\' ? '/' : path[i];
    }
    out[prefixLength + pathLength] = 0;
    return true;
}

}  // namespace qln
