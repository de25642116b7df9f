#include "jre/gz_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace qln {

namespace {

// zlib's own buffer; larger than its default of 8 KiB so that fewer, larger reads of the
// compressed file are made.
constexpr unsigned kGzBufferSize = 128 * 1024;
// gzseek takes a long, 32 bits on Windows: longer skips go in steps.
constexpr std::int64_t kLongestSeek = 1 << 30;

gzFile AsGz(void* file) { return static_cast<gzFile>(file); }

}  // namespace

GzTarStream::GzTarStream(const char* path) : file_(gzopen(path, "rb")) {
    if (file_ != nullptr) gzbuffer(AsGz(file_), kGzBufferSize);
}

GzTarStream::~GzTarStream() {
    if (file_ != nullptr) gzclose(AsGz(file_));
}

int GzTarStream::Read(void* buffer, unsigned size) { return gzread(AsGz(file_), buffer, size); }

bool GzTarStream::Skip(std::int64_t count) {
    while (count > 0) {
        std::int64_t step = std::min(count, kLongestSeek);
        if (gzseek(AsGz(file_), static_cast<long>(step), SEEK_CUR) < 0) return false;
        count -= step;
    }
    return true;
}

std::int64_t GzTarStream::Position() { return gztell(AsGz(file_)); }

bool GzTarStream::AtEnd() { return gzeof(AsGz(file_)) != 0; }

}  // namespace qln
