// Folding CRC-32 after the method of carry-less multiplication over GF(2): four 128-bit
// lanes take in 64 bytes per step, are folded into one lane, reduced to 64 and then, by a
// Barrett reduction, to 32 bits. All constants are in the bit-reflected domain of the
// polynomial 0x04C11DB7 (reflected 0xEDB88320), as zlib's table CRC uses it:
//   k1 = x^(4*128+32) mod P, k2 = x^(4*128-32) mod P   fold by 512 bits
//   k3 = x^(128+32) mod P,   k4 = x^(128-32) mod P     fold by 128 bits
//   k5 = x^64 mod P                                     128 -> 64 bits
//   P' = reflected P with its x^32 term, mu = floor(x^64 / P), reflected
// Only the folding function is compiled for PCLMUL and SSE2 (target attributes): the rest
// of a 32-bit build keeps its baseline instruction set, and the processor is asked once
// with cpuid before the folding path is taken.
#include "util/crc32.h"

#include <zlib.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#define QLN_CRC32_CAN_FOLD 1
#else
#define QLN_CRC32_CAN_FOLD 0
#endif

namespace qln {

namespace {

// zlib's crc32 takes unsigned int lengths.
constexpr std::size_t kZlibSlice = 1u << 30;
// Below this the table CRC is as fast and the folding set-up is not worth it.
constexpr std::size_t kFoldMinimum = 64;

#if QLN_CRC32_CAN_FOLD

// Part of the data that the folding function takes: a multiple of 16 bytes, at least 64.
constexpr std::size_t kFoldGranule = 16;

// On a 32-bit Windows stack only 4-byte alignment is guaranteed at entry; the attribute
// makes the function align its own frame for the 16-byte vector spills.
#if defined(__i386__)
#define QLN_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define QLN_REALIGN_STACK
#endif

#define QLN_FOLD_TARGET __attribute__((target("pclmul,sse2")))

QLN_FOLD_TARGET inline __attribute__((always_inline)) __m128i Load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// lane times x^distance added to next: the low half times the constant in the low half
// of constants, the high half times the one in the high half.
QLN_FOLD_TARGET inline __attribute__((always_inline)) __m128i Fold(__m128i lane, __m128i next,
                                                                   __m128i constants) {
    __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// Folds `size` bytes (a multiple of 16, at least 64) into the pre-inverted crc and returns
// the pre-inverted result.
QLN_FOLD_TARGET QLN_REALIGN_STACK uint32_t FoldBlocks(uint32_t crc, const unsigned char* data,
                                                      std::size_t size) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(data + 16);
    __m128i x3 = Load(data + 32);
    __m128i x4 = Load(data + 48);
    data += 64;
    size -= 64;
    while (size >= 64) {
        x1 = Fold(x1, Load(data), k1k2);
        x2 = Fold(x2, Load(data + 16), k1k2);
        x3 = Fold(x3, Load(data + 32), k1k2);
        x4 = Fold(x4, Load(data + 48), k1k2);
        data += 64;
        size -= 64;
    }
    x1 = Fold(x1, x2, k3k4);
    x1 = Fold(x1, x3, k3k4);
    x1 = Fold(x1, x4, k3k4);
    while (size >= 16) {
        x1 = Fold(x1, Load(data), k3k4);
        data += 16;
        size -= 16;
    }

    // 128 -> 64 bits.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    __m128i high = _mm_srli_si128(x1, 4);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00);
    x1 = _mm_xor_si128(x1, high);

    // Barrett reduction to 32 bits.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool ProcessorCanFold() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (ecx & bit_PCLMUL) != 0 && (edx & bit_SSE2) != 0;
}

#endif  // QLN_CRC32_CAN_FOLD

}  // namespace

uint32_t Crc32UpdateTable(uint32_t crc, const unsigned char* data, std::size_t size) {
    uLong value = crc;
    while (size > 0) {
        std::size_t slice = size < kZlibSlice ? size : kZlibSlice;
        value = crc32(value, data, static_cast<uInt>(slice));
        data += slice;
        size -= slice;
    }
    return static_cast<uint32_t>(value);
}

bool Crc32Folds() {
#if QLN_CRC32_CAN_FOLD
    static const bool folds = ProcessorCanFold();
    return folds;
#else
    return false;
#endif
}

uint32_t Crc32UpdateFolding(uint32_t crc, const unsigned char* data, std::size_t size) {
#if QLN_CRC32_CAN_FOLD
    if (Crc32Folds() && size >= kFoldMinimum) {
        std::size_t folded = size & ~(kFoldGranule - 1);
        crc = ~FoldBlocks(~crc, data, folded);
        data += folded;
        size -= folded;
    }
#endif
    return Crc32UpdateTable(crc, data, size);
}

uint32_t Crc32Update(uint32_t crc, const unsigned char* data, std::size_t size) {
    return Crc32UpdateFolding(crc, data, size);
}

}  // namespace qln
