// The SSE2 loop is compiled for SSE2 alone (a target attribute): the rest of a 32-bit
// build keeps its baseline, and cpuid decides once whether the vector loop may run.
#include "util/xor_mask.h"

#include <cstdint>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#define QLN_XOR_SSE2 1
#else
#define QLN_XOR_SSE2 0
#endif

namespace qln {

namespace {

// Word-wise: the byte loop of a size-optimised build is several times slower.
std::size_t XorWords(unsigned char* data, std::size_t size, unsigned char mask) {
    const uint32_t wordMask = 0x01010101u * mask;
    std::size_t i = 0;
    for (; i + sizeof(uint32_t) <= size; i += sizeof(uint32_t)) {
        uint32_t word;
        std::memcpy(&word, data + i, sizeof word);
        word ^= wordMask;
        std::memcpy(data + i, &word, sizeof word);
    }
    return i;
}

#if QLN_XOR_SSE2

// 64 bytes per step in four unaligned loads and stores; returns the bytes done.
#if defined(__i386__)
__attribute__((target("sse2"), force_align_arg_pointer))
#else
__attribute__((target("sse2")))
#endif
std::size_t
XorVectors(unsigned char* data, std::size_t size, unsigned char mask) {
    const __m128i vectorMask = _mm_set1_epi8(static_cast<char>(mask));
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        __m128i* at = reinterpret_cast<__m128i*>(data + i);
        __m128i a = _mm_loadu_si128(at);
        __m128i b = _mm_loadu_si128(at + 1);
        __m128i c = _mm_loadu_si128(at + 2);
        __m128i d = _mm_loadu_si128(at + 3);
        _mm_storeu_si128(at, _mm_xor_si128(a, vectorMask));
        _mm_storeu_si128(at + 1, _mm_xor_si128(b, vectorMask));
        _mm_storeu_si128(at + 2, _mm_xor_si128(c, vectorMask));
        _mm_storeu_si128(at + 3, _mm_xor_si128(d, vectorMask));
    }
    return i;
}

bool ProcessorHasSse2() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE2) != 0;
}

#endif  // QLN_XOR_SSE2

}  // namespace

void XorWithByte(unsigned char* data, std::size_t size, unsigned char mask) {
    std::size_t done = 0;
#if QLN_XOR_SSE2
    static const bool sse2 = ProcessorHasSse2();
    if (sse2) done = XorVectors(data, size, mask);
#endif
    done += XorWords(data + done, size - done, mask);
    for (; done < size; ++done) data[done] ^= mask;
}

}  // namespace qln
