/*
 * Checks the Sha256 hasher against fixed expected hex digests, checks that feeding the same text
 * in pieces of several sizes gives the digest of a single Update, and checks which expected-digest
 * strings Sha256Matches accepts. Digest hashes a whole string in one Update call and is the
 * reference that the piece test compares against.
 */
#include "util/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace qln {
namespace {

// Hashes the whole text in one Update and returns the hex digest; the expectations compare it with
// lowercase strings, so HexDigest has to produce lowercase.
std::string Digest(const std::string& text) {
    Sha256 hash;
    hash.Update(text.data(), text.size());
    return hash.HexDigest();
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks; and lengths around the padding boundary (55, 56, 64 bytes).
    EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // With SHA-256 padding, 55 bytes plus the 0x80 byte and the 8-byte length fill one 64-byte
    // block exactly; 56 bytes push the length into a second block, and 64 bytes fill a block with
    // data alone.
    EXPECT_EQ(Digest(std::string(55, 'a')),
              "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    EXPECT_EQ(Digest(std::string(56, 'a')),
              "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
    EXPECT_EQ(Digest(std::string(64, 'a')),
              "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
    // One million bytes in a single Update call run through many blocks at once.
    EXPECT_EQ(Digest(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesGiveTheSameDigest) {
    const std::string text(1000, 'x');
    // Piece sizes below, at and above the 64-byte block size; the min trims the last piece, e.g.
    // piece 7 covers 142 * 7 = 994 bytes and then a final 6, and piece 63 ends with 1000 - 945 =
    // 55.
    for (std::size_t piece : {1u, 7u, 63u, 64u, 65u, 999u}) {
        Sha256 hash;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            hash.Update(text.data() + at, std::min(piece, text.size() - at));
        }
        EXPECT_EQ(hash.HexDigest(), Digest(text)) << piece;
    }
}

TEST(Sha256, ExpectedDigestMustBeExactly64HexDigits) {
    const std::string digest = Digest("abc");
    EXPECT_TRUE(Sha256Matches(digest, digest.c_str()));
    // Uppercase hex is accepted as well as lowercase.
    EXPECT_TRUE(
        Sha256Matches(digest, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    // A trailing blank, 63 digits, an empty string and null are all rejected: the text must be
    // exactly 64 hex digits, with no trimming.
    EXPECT_FALSE(Sha256Matches(digest, (digest + " ").c_str()));
    EXPECT_FALSE(Sha256Matches(digest, digest.substr(1).c_str()));
    EXPECT_FALSE(Sha256Matches(digest, ""));
    EXPECT_FALSE(Sha256Matches(digest, nullptr));
    std::string changed = digest;
    // Swapping the last digit between '0' and '1' keeps the string valid hex but different in one
    // place.
    changed[63] = changed[63] == '0' ? '1' : '0';
    EXPECT_FALSE(Sha256Matches(digest, changed.c_str()));
}

}  // namespace
}  // namespace qln
