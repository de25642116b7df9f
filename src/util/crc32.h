// CRC-32 (the polynomial and conventions of zlib's crc32) at memory speed: carry-less-
// multiply folding where the processor has it, zlib's table CRC elsewhere.
#ifndef QLN_UTIL_CRC32_H
#define QLN_UTIL_CRC32_H

#include <cstddef>
#include <cstdint>

namespace qln {

// CRC of data appended to a running crc (0 to start), exactly as zlib's crc32 computes it.
// Picks the folding path once, on first use, from the processor's feature bits.
uint32_t Crc32Update(uint32_t crc, const unsigned char* data, std::size_t size);

// Whether Crc32Update folds with carry-less multiplication on this processor.
bool Crc32Folds();

// The two paths on their own, for tests and benchmarks. Crc32UpdateFolding falls back to
// the table CRC where the processor lacks the instructions (Crc32Folds() false).
uint32_t Crc32UpdateTable(uint32_t crc, const unsigned char* data, std::size_t size);
uint32_t Crc32UpdateFolding(uint32_t crc, const unsigned char* data, std::size_t size);

}  // namespace qln

#endif  // QLN_UTIL_CRC32_H
