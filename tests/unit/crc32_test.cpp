#include "util/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace qln {
namespace {

uint32_t ZlibCrc(uint32_t crc, const unsigned char* data, std::size_t size) {
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

std::vector<unsigned char> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
    return bytes;
}

TEST(Crc32, KnownValues) {
    const unsigned char digits[] = "123456789";
    EXPECT_EQ(Crc32Update(0, digits, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Update(0, nullptr, 0), 0u);
    std::vector<unsigned char> zeros(4096, 0);
    EXPECT_EQ(Crc32Update(0, zeros.data(), zeros.size()), ZlibCrc(0, zeros.data(), zeros.size()));
    std::vector<unsigned char> ones(4096, 0xFF);
    EXPECT_EQ(Crc32Update(0, ones.data(), ones.size()), ZlibCrc(0, ones.data(), ones.size()));
}

// Every length around the folding thresholds (64-byte blocks, 16-byte granules, the
// table tail) at every alignment of a 16-byte vector, from a non-zero running crc too.
TEST(Crc32, MatchesZlibOnEveryLengthAndAlignment) {
    const std::vector<unsigned char> bytes = RandomBytes(1024 + 16, 1);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t size = 0; size <= 1024; ++size) {
            const unsigned char* data = bytes.data() + offset;
            for (uint32_t start : {0u, 0xDEADBEEFu}) {
                uint32_t expected = ZlibCrc(start, data, size);
                ASSERT_EQ(Crc32UpdateFolding(start, data, size), expected)
                    << "offset " << offset << " size " << size << " start " << start;
                ASSERT_EQ(Crc32UpdateTable(start, data, size), expected);
            }
        }
    }
}

// Large buffers in uneven pieces: a running crc carried from one call to the next, as
// the integrity check reads its region chunk by chunk.
TEST(Crc32, PiecewiseEqualsWhole) {
    const std::vector<unsigned char> bytes = RandomBytes(3 * 1024 * 1024 + 77, 2);
    const uint32_t whole = ZlibCrc(0, bytes.data(), bytes.size());
    EXPECT_EQ(Crc32Update(0, bytes.data(), bytes.size()), whole);
    for (std::size_t piece : {1u, 63u, 64u, 65u, 4096u, 100003u, 262144u}) {
        uint32_t crc = 0;
        for (std::size_t done = 0; done < bytes.size(); done += piece) {
            std::size_t size = bytes.size() - done < piece ? bytes.size() - done : piece;
            crc = Crc32Update(crc, bytes.data() + done, size);
        }
        EXPECT_EQ(crc, whole) << "piece " << piece;
    }
}

#if defined(__i386__) || defined(__x86_64__)
TEST(Crc32, FoldsOnThisHost) {
    // Every x86 processor of the last decade has PCLMULQDQ; the folding path must be the
    // one the tests above exercised.
    EXPECT_TRUE(Crc32Folds());
}
#endif

}  // namespace
}  // namespace qln
