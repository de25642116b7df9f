#include "util/xor_mask.h"

#include <gtest/gtest.h>

#include <vector>

namespace qln {
namespace {

// Every length around the 64-byte vector step and the 4-byte word step, at every
// alignment; the bytes just outside the range stay untouched.
TEST(XorMask, EveryLengthAndAlignmentMatchesTheByteLoop) {
    std::vector<unsigned char> original(300);
    for (std::size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<unsigned char>(i * 7);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t size = 0; size + offset + 1 < original.size(); ++size) {
            std::vector<unsigned char> data = original;
            XorWithByte(data.data() + offset, size, 0x88);
            std::vector<unsigned char> expected = original;
            for (std::size_t i = offset; i < offset + size; ++i) expected[i] ^= 0x88;
            ASSERT_EQ(data, expected) << "offset " << offset << " size " << size;
        }
    }
}

TEST(XorMask, AppliedTwiceRestores) {
    std::vector<unsigned char> data(4096 + 3, 0x5A);
    XorWithByte(data.data(), data.size(), 0x88);
    EXPECT_EQ(data[100], 0x5A ^ 0x88);
    XorWithByte(data.data(), data.size(), 0x88);
    EXPECT_EQ(data, std::vector<unsigned char>(4096 + 3, 0x5A));
}

}  // namespace
}  // namespace qln
