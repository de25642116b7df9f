// The uncompressed content of a gzip file, read through zlib's gz functions.
#pragma once

#include <cstdint>

#include "jre/tar_reader.h"

namespace qln {

class GzTarStream : public TarStream {
  public:
    // Opens path (mode "rb"); Opened() tells whether that worked. A file that is not
    // gzip-compressed is read as it is.
    explicit GzTarStream(const char* path);
    ~GzTarStream() override;
    GzTarStream(const GzTarStream&) = delete;
    GzTarStream& operator=(const GzTarStream&) = delete;

    bool Opened() const { return file_ != nullptr; }

    int Read(void* buffer, unsigned size) override;
    bool Skip(std::int64_t count) override;
    std::int64_t Position() override;
    bool AtEnd() override;

  private:
    void* file_;  // gzFile
};

}  // namespace qln
