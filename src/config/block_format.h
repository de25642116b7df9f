// The appended block: its binary layout, a writer (used by the builder) and a reader over
// an abstract byte source (used by the launcher, the builder's inspector, tests and fuzzers).
//
// Layout (little-endian, offsets from the block start):
//   0  magic 0xE8E413D5      4  integrity flag      8  CRC-32 of the covered region
//   12 covered length L (64-bit)                     20 covered region (L bytes):
//      narrow entries, default messages, language tables, included files, remaining data.
// A string is a 32-bit byte length followed by the bytes; a wide string the same with
// UTF-16LE code units (even length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/config_ids.h"

namespace qln {

constexpr uint32_t kBlockMagic = 0xE8E413D5u;
constexpr uint8_t kScrambleKey = 0x88;
constexpr std::size_t kBlockHeaderSize = 20;

// Sequential bytes that can be read exactly or not at all.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads exactly `count` bytes; false on a short or failed read.
    virtual bool Read(void* buffer, std::size_t count) = 0;
    // Bytes left between the current position and the end of the data.
    virtual uint64_t Remaining() const = 0;
};

class MemorySource : public ByteSource {
  public:
    MemorySource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit MemorySource(const std::vector<uint8_t>& bytes)
        : MemorySource(bytes.data(), bytes.size()) {}
    bool Read(void* buffer, std::size_t count) override;
    uint64_t Remaining() const override { return size_ - position_; }
    bool Skip(uint64_t count);
    std::size_t Position() const { return position_; }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Which reader failed; each maps to the launcher's fatal text.
enum class BlockError {
    kNone,
    kReadLong,
    kReadInt,
    kReadShort,
    kReadString,
    kReadWString,
    kMagic,
};
// "Internal Error: readInt" and its siblings; "" for kNone.
const char* BlockErrorText(BlockError error);

struct BlockHeader {
    uint32_t magic = 0;
    int32_t integrityFlag = 0;
    uint32_t crc = 0;
    int64_t coveredLength = 0;
};

using NarrowTable = std::map<ConfigId, std::string>;
using WideTable = std::map<ConfigId, std::u16string>;

struct LanguageTable {
    std::string code;
    std::vector<std::pair<ConfigId, std::u16string>> messages;  // in file order
};

// True when a table with language `code` applies to `locale`: the code equals the first
// strlen(code) bytes of the locale ("de" applies to "de_AT"; "" applies to every locale).
bool LanguageApplies(const std::string& code, const std::string& locale);

// Reads the block field by field, never trusting a length beyond what the source holds.
class BlockReader {
  public:
    explicit BlockReader(ByteSource& source) : source_(source) {}

    BlockError ReadLong(int64_t& value);
    BlockError ReadInt(int32_t& value);
    BlockError ReadShort(int16_t& value);
    BlockError ReadString(std::string& value);
    BlockError ReadWString(std::u16string& value);

    // Magic (kMagic when missing or wrong), flag, CRC and covered length.
    BlockError ReadHeader(BlockHeader& header);
    // Narrow entry table; a repeated identifier overwrites the earlier value.
    BlockError ReadEntryTable(NarrowTable& table);
    // Default message table.
    BlockError ReadMessageTable(WideTable& table);
    // Language tables: every table is read to the end; those applying to `locale` overwrite
    // `messages` per identifier, in file order. `all` (optional) receives every table.
    BlockError ReadLanguageTables(const std::string& locale, WideTable& messages,
                                  std::vector<LanguageTable>* all = nullptr);

  private:
    ByteSource& source_;
};

// Header and configuration tables in one pass, messages resolved for `locale`.
struct BlockConfig {
    BlockHeader header;
    NarrowTable narrow;
    WideTable wide;
};
BlockError ReadBlockConfig(ByteSource& source, const std::string& locale, BlockConfig& config);

// ---- Writing ----

struct IncludedFile {
    std::string name;  // name inside the temporary directory
    std::vector<uint8_t> content;
};

// Everything a block carries, in the order it is written.
struct BlockContents {
    bool integrity = true;
    std::vector<std::pair<ConfigId, std::string>> entries;
    std::vector<std::pair<ConfigId, std::u16string>> messages;
    std::vector<LanguageTable> languages;
    std::vector<IncludedFile> files;  // scrambled with kScrambleKey when written
    std::vector<uint8_t> remaining;
};

class BlockWriter {
  public:
    void WriteInt(int32_t value);
    void WriteUInt(uint32_t value);
    void WriteLong(int64_t value);
    void WriteString(const std::string& value);
    void WriteWString(const std::u16string& value);
    void WriteBytes(const uint8_t* data, std::size_t size);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

// The complete block: header (with CRC-32 and length of the covered region) and region.
std::vector<uint8_t> WriteBlock(const BlockContents& contents);

// Scrambles or unscrambles in place (XOR with kScrambleKey).
void ScrambleBytes(uint8_t* data, std::size_t size);

// ---- PE image ----

// Start of the appended block computed from the PE headers as the launcher does it:
// header offset at 0x3C, section count at +6, optional-header size at +20, the last section
// header's raw size (+16) and raw offset (+20). False when the headers lie outside `image`.
bool AppendedDataStart(const std::vector<uint8_t>& image, uint64_t& start);
// Offset of the last section header given the header offset, section count and
// optional-header size (32-bit arithmetic, as in the file format).
uint32_t LastSectionHeaderOffset(uint32_t peHeaderOffset, int sectionCount, int optionalHeaderSize);

}  // namespace qln
