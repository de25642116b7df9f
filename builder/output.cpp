// Writing the installer: the stub, then the block, with the included files streamed in
// chunks so the memory used does not grow with the payload. The file is written beside
// the target under a temporary name and renamed into place only when complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "builder.h"

namespace qln::builder {

namespace {

// Streaming chunk of 1 << 20 = 1,048,576 bytes. It is the largest piece of an included file held
// in memory at once.
constexpr std::size_t kChunk = 1 << 20;

// Where the installer's bytes go; `Patch` rewrites bytes already written.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void Write(const uint8_t* data, std::size_t size) = 0;
    virtual void Patch(uint64_t offset, const uint8_t* data, std::size_t size) = 0;
};

class MemorySink : public Sink {
  public:
    void Write(const uint8_t* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
    }
    // The offset and size must lie within bytes already written, since the vector is not grown
    // here.
    void Patch(uint64_t offset, const uint8_t* data, std::size_t size) override {
        std::memcpy(bytes.data() + offset, data, size);
    }
    std::vector<uint8_t> bytes;
};

class FileSink : public Sink {
  public:
    // `path` is written; messages name `shown`, the file the user asked for.
    FileSink(const fs::path& path, const fs::path& shown) : shown_(shown) {
        descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ < 0) Fail("cannot create");
    }
    ~FileSink() override {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    void Write(const uint8_t* data, std::size_t size) override {
        // write may store fewer bytes than asked, so the loop continues from where it stopped. It
        // retries on EINTR and throws on any other error or on a zero return.
        while (size > 0) {
            const ssize_t written = ::write(descriptor_, data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) Fail("cannot write");
            data += written;
            size -= std::size_t(written);
        }
    }
    void Patch(uint64_t offset, const uint8_t* data, std::size_t size) override {
        if (::pwrite(descriptor_, data, size, off_t(offset)) != ssize_t(size)) Fail("cannot write");
    }
    // Makes the content durable and the file executable like the stub.
    void Finish() {
        if (::fchmod(descriptor_, 0755) != 0) Fail("cannot set the mode of");
        if (::fsync(descriptor_) != 0) Fail("cannot flush");
        if (::close(descriptor_) != 0) {
            descriptor_ = -1;
            Fail("cannot close");
        }
        descriptor_ = -1;
    }

  private:
    // The message reads errno as it is built, so Fail must be called right after the failing call.
    [[noreturn]] void Fail(const char* what) {
        throw std::runtime_error(std::string(what) + " " + shown_.string() + ": " +
                                 SystemErrorText(errno));
    }
    fs::path shown_;
    int descriptor_ = -1;
};

// Counts, checksums and forwards the bytes of the covered region.
class RegionWriter {
  public:
    explicit RegionWriter(Sink& sink) : sink_(sink) {}
    void Write(const uint8_t* data, std::size_t size) {
        crc_ = crc32_z(crc_, data, size);
        length_ += size;
        sink_.Write(data, size);
    }
    uint32_t Crc() const { return uint32_t(crc_); }
    uint64_t Length() const { return length_; }

  private:
    Sink& sink_;
    uLong crc_ = crc32(0L, Z_NULL, 0);
    uint64_t length_ = 0;
};

void CopyScrambled(const FileInput& file, RegionWriter& region, std::vector<uint8_t>& buffer,
                   bool scramble) {
    if (file.source.empty()) {
        std::vector<uint8_t> bytes(file.content.begin(), file.content.end());
        if (scramble) ScrambleBytes(bytes.data(), bytes.size());
        region.Write(bytes.data(), bytes.size());
        return;
    }
    std::ifstream in(file.source, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.source.string() + ": " +
                                 SystemErrorText(errno));
    uint64_t left = file.size;
    while (left > 0) {
        const std::size_t chunk = std::size_t(std::min<uint64_t>(left, buffer.size()));
        in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(chunk));
        if (std::size_t(in.gcount()) != chunk) {
            throw std::runtime_error("cannot read " + file.source.string() +
                                     ": it changed while the installer was written");
        }
        if (scramble) ScrambleBytes(buffer.data(), chunk);
        region.Write(buffer.data(), chunk);
        left -= chunk;
    }
}

// The stub must end exactly where AppendedDataStart says its section data ends. Shorter or longer
// stubs are rejected with the byte difference in the message.
void CheckStub(const std::vector<uint8_t>& stub) {
    uint64_t blockStart = 0;
    if (!AppendedDataStart(stub, blockStart))
        throw std::runtime_error("the stub is not a PE image");
    if (blockStart > stub.size()) {
        throw std::runtime_error("the stub is shorter than its last section (" +
                                 std::to_string(stub.size()) + " bytes, section data ends at " +
                                 std::to_string(blockStart) + ")");
    }
    if (blockStart < stub.size()) {
        throw std::runtime_error(
            "the stub has " + std::to_string(stub.size() - blockStart) +
            " bytes after its last section (a symbol table or a signature?); the launcher "
            "would not find the block: strip or rebuild the stub, and sign after building");
    }
}

// Layout: the stub, then a header (magic, integrity flag, CRC placeholder, length placeholder),
// then the covered region. That region holds the tables without their own header, then for each
// file its size followed by its scrambled bytes, then the remaining part unscrambled. The CRC and
// length are patched last because they are known only after streaming.
void WriteAll(const std::vector<uint8_t>& stub, const Description& description, Sink& sink) {
    CheckStub(stub);
    sink.Write(stub.data(), stub.size());

    BlockWriter header;
    header.WriteUInt(kBlockMagic);
    header.WriteInt(description.tables.integrity ? 1 : 0);
    header.WriteUInt(0);  // CRC, patched below
    header.WriteLong(0);  // covered length, patched below
    sink.Write(header.Bytes().data(), header.Bytes().size());

    // The tables through the shared block writer (with no files), without its header.
    const std::vector<uint8_t> tables = WriteBlock(description.tables);
    RegionWriter region(sink);
    // WriteBlock's output starts with its own header of kBlockHeaderSize bytes. That header is
    // skipped, since the header above was already written and the CRC must cover only what follows
    // it.
    region.Write(tables.data() + kBlockHeaderSize, tables.size() - kBlockHeaderSize);

    std::vector<uint8_t> buffer(kChunk);
    for (const FileInput& file : description.files) {
        BlockWriter size;
        size.WriteLong(int64_t(file.size));
        region.Write(size.Bytes().data(), size.Bytes().size());
        CopyScrambled(file, region, buffer, true);
    }
    if (description.remaining) CopyScrambled(*description.remaining, region, buffer, false);

    BlockWriter patch;
    patch.WriteUInt(region.Crc());
    patch.WriteLong(int64_t(region.Length()));
    // The offset skips the stub and the header's first two fields to land on the CRC placeholder.
    // It must change whenever the header layout changes.
    sink.Patch(stub.size() + 8, patch.Bytes().data(), patch.Bytes().size());
}

// The error_code overload returns false instead of throwing, for example when the output does not
// exist yet.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

}  // namespace

std::vector<uint8_t> BuildInstaller(const std::vector<uint8_t>& stub,
                                    const Description& description) {
    MemorySink sink;
    WriteAll(stub, description, sink);
    return std::move(sink.bytes);
}

// Rejects an output that resolves to any input: protected paths, the stub, included files or the
// remaining part. The final rename would otherwise replace that input. Empty source paths of
// in-memory files are skipped.
uint64_t WriteInstaller(const fs::path& stub, const Description& description,
                        const fs::path& output, const std::vector<fs::path>& protectedInputs) {
    std::vector<fs::path> inputs = protectedInputs;
    inputs.push_back(stub);
    for (const FileInput& file : description.files) inputs.push_back(file.source);
    if (description.remaining) inputs.push_back(description.remaining->source);
    for (const fs::path& input : inputs) {
        if (!input.empty() && SameFile(input, output)) {
            throw std::runtime_error("the output " + output.string() + " is one of the inputs (" +
                                     input.string() + "); choose another output path");
        }
    }
    std::error_code error;
    if (fs::is_directory(output, error)) {
        throw std::runtime_error("the output " + output.string() + " is a directory");
    }
    const std::vector<uint8_t> stubBytes = ReadFileBytes(stub);
    // The temporary file sits beside the output, so the rename stays within one directory. The
    // process id keeps concurrent builds apart: out/app.exe under pid 4321 is written as
    // out/.~app.exe.4321.tmp.
    const fs::path temporary = output.parent_path() / (".~" + output.filename().string() + "." +
                                                       std::to_string(::getpid()) + ".tmp");
    try {
        // The sink lives inside the try block, so on failure its destructor closes the descriptor
        // before the temporary file is removed.
        FileSink sink(temporary, output);
        WriteAll(stubBytes, description, sink);
        sink.Finish();
    } catch (...) {
        fs::remove(temporary, error);
        throw;
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        // errno is saved first, because fs::remove may change it before the message is built.
        const int cause = errno;
        fs::remove(temporary, error);
        throw std::runtime_error("cannot replace " + output.string() + ": " +
                                 SystemErrorText(cause));
    }
    // The returned size is that of the renamed file on disk, stub included.
    return fs::file_size(output);
}

}  // namespace qln::builder
