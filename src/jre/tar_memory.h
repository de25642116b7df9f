// A tar stream over bytes in memory, with the end-of-stream behaviour of zlib's gz
// functions: AtEnd() turns true only once a read asked for more than was left.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "jre/tar_reader.h"

namespace qln {

class MemoryTarStream : public TarStream {
  public:
    MemoryTarStream(const void* data, std::size_t size)
        : data_(static_cast<const char*>(data)), size_(size) {}

    // From this position on every read fails (-1); for tests of read errors.
    void FailReadsFrom(std::size_t position) { failFrom_ = position; }

    int Read(void* buffer, unsigned size) override {
        if (position_ >= failFrom_) return -1;
        std::size_t left = size_ - position_;
        std::size_t count = std::min<std::size_t>(size, left);
        if (count < size) past_ = true;
        std::memcpy(buffer, data_ + position_, count);
        position_ += count;
        return static_cast<int>(count);
    }

    bool Skip(std::int64_t count) override {
        if (count < 0) return false;
        std::size_t left = size_ - position_;
        position_ +=
            static_cast<std::uint64_t>(count) < left ? static_cast<std::size_t>(count) : left;
        return true;
    }

    std::int64_t Position() override { return static_cast<std::int64_t>(position_); }
    bool AtEnd() override { return past_; }

  private:
    const char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::size_t failFrom_ = SIZE_MAX;
    bool past_ = false;
};

}  // namespace qln
