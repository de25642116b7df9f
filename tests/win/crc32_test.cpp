// The CRC and unmasking tests of the host build, run again in the 32-bit build under the
// test platform: there the folding code runs on a 4-byte-aligned stack with the 32-bit
// register set, which the host's 64-bit build never exercises.
#include "../unit/crc32_test.cpp"

#include "../unit/xor_mask_test.cpp"
