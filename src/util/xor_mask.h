// In-place xor of a buffer with one repeated byte (the masking of stored file contents),
// 16 bytes at a time with SSE2 where the processor has it.
#ifndef QLN_UTIL_XOR_MASK_H
#define QLN_UTIL_XOR_MASK_H

#include <cstddef>

namespace qln {

void XorWithByte(unsigned char* data, std::size_t size, unsigned char mask);

}  // namespace qln

#endif  // QLN_UTIL_XOR_MASK_H
