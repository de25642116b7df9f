#include "jre/tar_reader.h"

#include <algorithm>
#include <cstring>

#include "diag/log.h"

namespace qln {

namespace {

// Offsets and lengths of the header fields we use.
constexpr int kNameOffset = 0;
constexpr int kNameLength = 100;
constexpr int kSizeOffset = 124;
constexpr int kTypeOffset = 156;
constexpr int kMagicOffset = 257;
constexpr int kPrefixOffset = 345;
constexpr int kPrefixLength = 155;
// Old GNU sparse headers: flag that more sparse-map blocks follow the header, in the header
// and at the end of each extension block.
constexpr int kSparseExtendedFlagOffset = 482;
constexpr int kSparseExtensionFlagOffset = 504;

constexpr char kTypeRegular = '0';
constexpr char kTypeRegularOld = '\0';  // pre-POSIX regular file
constexpr char kTypeContiguous = '7';   // a regular file everywhere but on a few old systems
constexpr char kTypeDirectory = '5';
constexpr char kTypeGnuLongName = 'L';
constexpr char kTypePaxHeader = 'x';
constexpr char kTypeGnuSparse = 'S';
constexpr char kTypeGnuLongLink = 'K';  // long link target of the next entry
constexpr char kTypePaxGlobal = 'g';    // pax records for the whole archive

// Text of at most `length` bytes ending at the first NUL.
std::string FieldText(const char* field, std::size_t length) {
    const void* end = std::memchr(field, '\0', length);
    std::size_t used = end ? static_cast<const char*>(end) - field : length;
    return std::string(field, used);
}

bool IsZeroBlock(const char* block, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (block[i] != 0) return false;
    }
    return true;
}

std::int64_t PaddingOf(std::int64_t size) {
    return (kTarBlockSize - size % kTarBlockSize) % kTarBlockSize;
}

// Reads exactly size bytes; logs and returns false when the stream fails or ends early.
bool ReadExactly(TarStream& stream, char* buffer, std::size_t size) {
    int got = stream.Read(buffer, static_cast<unsigned>(size));
    if (got < 0) {
        LogError("gzread failed");
        return false;
    }
    if (static_cast<std::size_t>(got) < size) {
        LogError("unexpected eof");
        return false;
    }
    return true;
}

bool IsRegularType(char type) {
    return type == kTypeRegular || type == kTypeRegularOld || type == kTypeContiguous;
}

// Names and markers that extension entries (GNU long name, pax header) hand to the next
// ordinary entry.
struct PendingEntryInfo {
    bool hasLongName = false;
    std::string longName;
    PaxRecords pax;

    // The name the next entry is stored under: the pax path, else the GNU long name, else
    // the header's own name (with the ustar prefix).
    std::string NameFor(const char* header) const {
        if (pax.hasPath) return pax.path;
        if (hasLongName) return longName;
        return TarHeaderName(header);
    }
};

// Reads the data of a GNU long-name entry.
bool ReadLongName(TarStream& stream, std::int64_t size, PendingEntryInfo& pending) {
    if (size > static_cast<std::int64_t>(kTarMaxEntryName) + 1) {
        LogError("long name too long (%I64d bytes)", static_cast<long long>(size));
        return false;
    }
    std::string data(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !ReadExactly(stream, &data[0], data.size())) return false;
    pending.longName = FieldText(data.data(), data.size());
    pending.hasLongName = true;
    return true;
}

// Reads the data of a pax extended header.
bool ReadPaxHeader(TarStream& stream, std::int64_t size, PendingEntryInfo& pending) {
    if (size > kTarMaxExtendedHeader) {
        LogError("extended header too large (%I64d bytes)", static_cast<long long>(size));
        return false;
    }
    std::string data(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !ReadExactly(stream, &data[0], data.size())) return false;
    PaxRecords records;
    if (!ParsePaxRecords(data.data(), data.size(), records)) {
        LogError("malformed extended header");
        return false;
    }
    if (records.hasPath) {
        pending.pax.hasPath = true;
        pending.pax.path = records.path;
    }
    pending.pax.sparse = pending.pax.sparse || records.sparse;
    return true;
}

bool SkipForward(TarStream& stream, std::int64_t count, const char* failure) {
    if (count > 0 && !stream.Skip(count)) {
        LogError("%s", failure);
        return false;
    }
    return true;
}

// Old GNU sparse entries carry further blocks of their sparse map after the header.
bool SkipSparseExtensions(TarStream& stream, const char* header) {
    bool more = header[kSparseExtendedFlagOffset] != 0;
    char block[kTarBlockSize];
    while (more) {
        if (!ReadExactly(stream, block, sizeof block)) return false;
        more = block[kSparseExtensionFlagOffset] != 0;
    }
    return true;
}

// Reads what follows the end of the archive (the writer's padding) up to the end of the
// stream, so that zlib compares the gzip trailer's CRC-32 and length with the data: damage
// that inflate itself does not notice would otherwise pass unseen.
bool DrainToEnd(TarStream& stream) {
    char buffer[kTarCopyChunkSize];
    for (;;) {
        int got = stream.Read(buffer, sizeof buffer);
        if (got < 0) {
            LogError("gzread failed");
            return false;
        }
        if (got == 0) return true;
    }
}

enum class EntryOutcome { kNext, kFailed, kNotCreated };

class HeaderLoop {
  public:
    HeaderLoop(TarStream& stream, TarTarget& target, TarProgress* progress)
        : stream_(stream), target_(target), progress_(progress) {}

    UntarResult Run();

  private:
    EntryOutcome HandleEntry(const char* header, std::int64_t size);
    EntryOutcome HandleOrdinaryEntry(const char* header, char type, std::int64_t size);
    EntryOutcome ExtractFile(const std::string& path, std::int64_t size);
    EntryOutcome SkipEntry(const std::string& name, char type, const char* header,
                           std::int64_t size);

    TarStream& stream_;
    TarTarget& target_;
    TarProgress* progress_;
    PendingEntryInfo pending_;
    bool extractedAny_ = false;
    UntarResult result_;
};

UntarResult HeaderLoop::Run() {
    char header[kTarBlockSize];
    for (;;) {
        if (stream_.AtEnd()) {
            if (extractedAny_) break;
            LogError("unexpected eof");
            return result_;
        }
        std::memset(header, 0, sizeof header);
        int got = stream_.Read(header, kTarHeaderReadSize);
        if (got < 0) {
            LogError("gzread failed");
            return result_;
        }
        if (got < kTarHeaderReadSize) {
            // No bytes at all: the archive ends without its closing zero blocks, which is
            // its end when files came before. Some bytes: it was cut inside a header.
            if (got == 0 && extractedAny_) break;
            LogError("unexpected eof");
            return result_;
        }
        if (std::memcmp(header + kMagicOffset, "ustar", 5) != 0) {
            // The closing zero blocks end the archive; any other block without the magic
            // is damage, even after some files.
            if (extractedAny_ && IsZeroBlock(header, kTarHeaderReadSize)) break;
            LogError("no magic number");
            return result_;
        }
        if (!SkipForward(stream_, kTarBlockSize - kTarHeaderReadSize, "gzseek 1 failed")) {
            return result_;
        }
        std::int64_t size = ParseTarSize(header + kSizeOffset);
        if (size < 0) {
            LogError("invalid size field");
            return result_;
        }
        EntryOutcome outcome = HandleEntry(header, size);
        if (outcome == EntryOutcome::kNotCreated) return result_;
        if (outcome == EntryOutcome::kFailed) return result_;
        if (!SkipForward(stream_, PaddingOf(size), "gzseek 3 failed")) return result_;
    }
    if (DrainToEnd(stream_)) result_.status = UntarStatus::kSucceeded;
    return result_;
}

EntryOutcome HeaderLoop::HandleEntry(const char* header, std::int64_t size) {
    char type = header[kTypeOffset];
    if (type == kTypeGnuLongName) {
        return ReadLongName(stream_, size, pending_) ? EntryOutcome::kNext : EntryOutcome::kFailed;
    }
    if (type == kTypePaxHeader) {
        return ReadPaxHeader(stream_, size, pending_) ? EntryOutcome::kNext : EntryOutcome::kFailed;
    }
    if (type == kTypeGnuLongLink || type == kTypePaxGlobal) {
        // Nothing of theirs is used, and they leave the next entry's name alone.
        return SkipForward(stream_, size, "gzseek 2 failed") ? EntryOutcome::kNext
                                                             : EntryOutcome::kFailed;
    }
    EntryOutcome outcome = HandleOrdinaryEntry(header, type, size);
    pending_ = PendingEntryInfo();  // extension entries describe only the next entry
    return outcome;
}

EntryOutcome HeaderLoop::HandleOrdinaryEntry(const char* header, char type, std::int64_t size) {
    std::string name = pending_.NameFor(header);
    // A pre-POSIX archive marks a directory by a trailing "/" on a regular-file entry.
    if (type == kTypeRegularOld && !name.empty() && name.back() == '/') type = kTypeDirectory;
    bool creates = type == kTypeDirectory || (IsRegularType(type) && !pending_.pax.sparse);
    if (!creates) return SkipEntry(name, type, header, size);

    std::string path;
    if (!TarEntryPath(name, path)) {
        LogError("entry name outside the target directory: %s", name.c_str());
        return EntryOutcome::kFailed;
    }
    if (type == kTypeDirectory) {
        target_.MakeDirectory(path.c_str());
        return EntryOutcome::kNext;
    }
    return ExtractFile(path, size);
}

EntryOutcome HeaderLoop::ExtractFile(const std::string& path, std::int64_t size) {
    if (progress_ != nullptr) progress_->Show(stream_.Position());
    switch (ExtractTarEntry(stream_, path.c_str(), size, target_, progress_)) {
        case CopyResult::kCopied:
            extractedAny_ = true;
            return EntryOutcome::kNext;
        case CopyResult::kNotCreated:
            result_.status = UntarStatus::kOutputNotCreated;
            result_.path = path;
            return EntryOutcome::kNotCreated;
        case CopyResult::kFailed:
            break;
    }
    LogError("extract file failed");
    return EntryOutcome::kFailed;
}

EntryOutcome HeaderLoop::SkipEntry(const std::string& name, char type, const char* header,
                                   std::int64_t size) {
    LogMessage("skipping %s (type %d)", name.c_str(), static_cast<unsigned char>(type));
    if (type == kTypeGnuSparse && !SkipSparseExtensions(stream_, header)) {
        return EntryOutcome::kFailed;
    }
    return SkipForward(stream_, size, "gzseek 2 failed") ? EntryOutcome::kNext
                                                         : EntryOutcome::kFailed;
}

}  // namespace

UntarResult UntarStream(TarStream& stream, TarTarget& target, TarProgress* progress) {
    return HeaderLoop(stream, target, progress).Run();
}

CopyResult ExtractTarEntry(TarStream& stream, const char* path, std::int64_t size,
                           TarTarget& target, TarProgress* progress) {
    LogMessage("extracting %s (size %I64d)", path, static_cast<long long>(size));
    std::unique_ptr<TarOutputFile> file = target.CreateOutputFile(path);
    if (!file) {
        LogError("Could not open file %s\n", path);
        return CopyResult::kNotCreated;
    }
    char buffer[kTarCopyChunkSize];
    std::int64_t copied = 0;
    unsigned long lastUpdate = 0;
    bool written = true;
    while (copied < size) {
        unsigned chunk =
            static_cast<unsigned>(std::min<std::int64_t>(size - copied, sizeof buffer));
        int got = stream.Read(buffer, chunk);
        if (got <= 0) break;
        copied += got;
        written = file->Write(buffer, static_cast<std::size_t>(got));
        if (!written) break;
        if (progress != nullptr) {
            unsigned long now = progress->Ticks();
            if (now - lastUpdate > kTarProgressIntervalMillis) {
                lastUpdate = now;
                progress->Show(stream.Position());
            }
        }
    }
    bool closed = file->Close();
    if (!written || !closed) {
        LogError("stream error");
        return CopyResult::kFailed;
    }
    if (copied < size) {
        LogError("sizes don't match: %I64d, %I64d", static_cast<long long>(copied),
                 static_cast<long long>(size));
        return CopyResult::kFailed;
    }
    return CopyResult::kCopied;
}

std::int64_t ParseTarSize(const char* field) {
    std::int64_t value = 0;
    bool significant = false;
    for (int i = 0; i < 12; ++i) {
        unsigned char c = static_cast<unsigned char>(field[i]);
        if (c == '\0') break;
        if (!significant && (c == ' ' || c == '0')) continue;
        if (significant && c == ' ') break;
        significant = true;
        value = value * 8 + (static_cast<int>(c) - '0');
    }
    return value;
}

std::string TarHeaderName(const char* header) {
    std::string name = FieldText(header + kNameOffset, kNameLength);
    bool posixUstar = std::memcmp(header + kMagicOffset, "ustar", 6) == 0;  // NUL included
    if (!posixUstar) return name;
    std::string prefix = FieldText(header + kPrefixOffset, kPrefixLength);
    return prefix.empty() ? name : prefix + "/" + name;
}

bool ParsePaxRecords(const char* data, std::size_t size, PaxRecords& records) {
    std::size_t position = 0;
    while (position < size && data[position] != '\0') {  // NUL padding ends the records
        // "<length> <key>=<value>\n", the length counting the whole record.
        std::size_t length = 0;
        std::size_t cursor = position;
        while (cursor < size && data[cursor] >= '0' && data[cursor] <= '9') {
            length = length * 10 + static_cast<std::size_t>(data[cursor] - '0');
            if (length > size) return false;
            ++cursor;
        }
        if (cursor == position || cursor >= size || data[cursor] != ' ') return false;
        if (length > size - position || position + length <= cursor + 1) return false;
        std::size_t end = position + length;  // one past the record's "\n"
        if (data[end - 1] != '\n') return false;
        const char* key = data + cursor + 1;
        const char* valueEnd = data + end - 1;
        const char* equals = static_cast<const char*>(std::memchr(key, '=', valueEnd - key));
        if (equals == nullptr) return false;
        std::string name(key, equals);
        if (name == "path") {
            records.path.assign(equals + 1, valueEnd);
            records.hasPath = !records.path.empty();  // an empty value removes the path
        } else if (name.compare(0, 11, "GNU.sparse.") == 0) {
            records.sparse = true;
        }
        position = end;
    }
    return true;
}

bool TarEntryPath(const std::string& archivePath, std::string& out) {
    if (archivePath.empty() || archivePath.size() > kTarMaxEntryName) return false;
    out = archivePath;
    std::replace(out.begin(), out.end(), '/', '\\');
    if (out[0] == '\\') return false;  // from the drive's root, or a UNC or device path
    if (out.find(':') != std::string::npos) return false;  // drive or alternate data stream
    if (out.find('\0') != std::string::npos) return false;
    int depth = 0;
    std::size_t start = 0;
    while (start <= out.size()) {
        std::size_t end = out.find('\\', start);
        if (end == std::string::npos) end = out.size();
        std::string component = out.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component.find_first_not_of(". ") != std::string::npos) {
            ++depth;
        } else if (component == "..") {
            if (--depth < 0) return false;
        } else {
            return false;  // Windows trims trailing dots and blanks: "..." or ". ." is no name
        }
    }
    return true;
}

int ExtractionProgressPosition(std::int64_t position, std::int64_t expectedSize) {
    constexpr int kBandStart = 100;
    constexpr int kBandWidth = 100;
    if (expectedSize <= 0 || position <= 0) return kBandStart;
    if (position >= expectedSize) return kBandStart + kBandWidth;
    return kBandStart + static_cast<int>(static_cast<double>(position) * kBandWidth /
                                         static_cast<double>(expectedSize));
}

}  // namespace qln
