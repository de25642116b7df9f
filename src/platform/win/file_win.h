// File positions of Win32 file handles (Win32 code only).
#pragma once

#include <windows.h>

#include <cstdint>

namespace qln {

// The current position of `file`; 0 when it cannot be asked for.
inline int64_t CurrentFilePosition(HANDLE file) {
    LARGE_INTEGER zero = {};
    LARGE_INTEGER position = {};
    if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return 0;
    return position.QuadPart;
}

// Moves `file` to `offset` from its start; false when the system refuses.
inline bool SetFilePosition(HANDLE file, int64_t offset) {
    LARGE_INTEGER distance = {};
    distance.QuadPart = offset;
    return SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) != 0;
}

}  // namespace qln
