// SHA-256 (FIPS 180-4), fed in pieces; used to check a downloaded archive against the
// digest its installer names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qln {

class Sha256 {
  public:
    Sha256();
    void Update(const void* data, std::size_t size);
    // The digest as 64 lower-case hexadecimal digits. Ends the hashing: call once.
    std::string HexDigest();

  private:
    void Block(const std::uint8_t* block);

    std::uint32_t state_[8];
    std::uint8_t pending_[64];
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// Whether `expected` names `hexDigest`: 64 hexadecimal digits in either case, nothing else.
bool Sha256Matches(const std::string& hexDigest, const char* expected);

}  // namespace qln
