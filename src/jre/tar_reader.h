// Reading a tar archive (ustar headers) from a byte stream and writing its directories and
// regular files through a target. The stream, the target and the progress display are
// interfaces, so the header loop runs the same over zlib's gz functions in the launcher and
// over memory in tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qln {

constexpr int kTarBlockSize = 512;
// The part of a header block read at once; the rest of the block is skipped.
constexpr int kTarHeaderReadSize = 500;
// File data is copied in chunks of at most this size.
constexpr int kTarCopyChunkSize = 32768;
// The progress display is refreshed at most this often while one file is copied.
constexpr unsigned long kTarProgressIntervalMillis = 200;
// Longest entry name we accept (from a long-name entry or an extended header); longer names
// cannot be created on Windows anyway.
constexpr std::size_t kTarMaxEntryName = 8191;
// Largest extended (pax) header we read; real ones hold a few records.
constexpr std::int64_t kTarMaxExtendedHeader = 65536;

// The uncompressed archive.
class TarStream {
  public:
    virtual ~TarStream() = default;
    // Reads up to `size` bytes; fewer only at the end of the stream. -1 on a read error.
    virtual int Read(void* buffer, unsigned size) = 0;
    // Moves `count` bytes forward; false on failure.
    virtual bool Skip(std::int64_t count) = 0;
    // Bytes consumed so far.
    virtual std::int64_t Position() = 0;
    // True once a read has run into the end of the stream.
    virtual bool AtEnd() = 0;
};

// One output file being written.
class TarOutputFile {
  public:
    virtual ~TarOutputFile() = default;
    // False when not every byte was written or the file reports an error.
    virtual bool Write(const char* data, std::size_t size) = 0;
    // Flushes and closes; false when that fails.
    virtual bool Close() = 0;
};

// Where entries are created. Paths are relative to the target directory and use "\".
class TarTarget {
  public:
    virtual ~TarTarget() = default;
    // Failures (also an existing directory) are ignored by the caller.
    virtual void MakeDirectory(const char* path) = 0;
    // Null when the file cannot be created.
    virtual std::unique_ptr<TarOutputFile> CreateOutputFile(const char* path) = 0;
};

// The progress display of the extraction; callers without a window pass none.
class TarProgress {
  public:
    virtual ~TarProgress() = default;
    // A millisecond clock (tick count).
    virtual unsigned long Ticks() = 0;
    // `position`: uncompressed bytes of the archive read so far.
    virtual void Show(std::int64_t position) = 0;
};

enum class UntarStatus {
    kSucceeded,         // at least one regular file, and a clean end
    kCorrupted,         // the archive is damaged, hostile or holds no file
    kOutputNotCreated,  // an output file could not be created (its path in `path`)
};

struct UntarResult {
    UntarStatus status = UntarStatus::kCorrupted;
    std::string path;
};

// Reads entries until the end of the archive: directories and regular files are created
// through target, every other entry type is skipped with its data. Logs each file and the
// reason of a failure. progress may be null.
UntarResult UntarStream(TarStream& stream, TarTarget& target, TarProgress* progress);

enum class CopyResult { kCopied, kFailed, kNotCreated };

// Creates `path` and copies exactly `size` bytes of the stream into it.
CopyResult ExtractTarEntry(TarStream& stream, const char* path, std::int64_t size,
                           TarTarget& target, TarProgress* progress);

// ---- Header fields ----

// The size field (12 bytes): leading blanks and zeros are skipped, a blank after the first
// significant digit or a NUL ends it, every other character counts as an octal digit.
std::int64_t ParseTarSize(const char* field);

// The entry's archive path: the name field, preceded by the prefix field and "/" when the
// header is POSIX ustar ("ustar" and a NUL) and the prefix is not empty.
std::string TarHeaderName(const char* header);

// The value of the "path" record of a pax extended header. Returns false when a record is
// malformed; `hasPath` tells whether a path record was present, `sparse` whether the header
// describes a sparse file (GNU.sparse.* records), whose data we cannot read as a file.
struct PaxRecords {
    bool hasPath = false;
    std::string path;
    bool sparse = false;
};
bool ParsePaxRecords(const char* data, std::size_t size, PaxRecords& records);

// The output path of an archive path inside the target directory: every "/" becomes "\".
// False when the path is empty, too long, absolute, carries a drive or stream (":"), or
// climbs out of the target directory with ".." (or another name of dots and blanks only).
bool TarEntryPath(const std::string& archivePath, std::string& out);

// Progress-bar position of the extraction band: 100 + percent of expectedSize read so far,
// never beyond 200; 100 while no expected size is known.
int ExtractionProgressPosition(std::int64_t position, std::int64_t expectedSize);

}  // namespace qln
