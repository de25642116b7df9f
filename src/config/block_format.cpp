/*
 * Reads and writes the little-endian configuration block that sits behind a PE image's last
 * section. BlockReader pulls bytes from a ByteSource in a fixed order: header, narrow entry table,
 * default message table, then language tables, as ReadBlockConfig shows. Each step returns a
 * BlockError and the callers stop at the first failure. WriteBlock produces the same layout,
 * putting a CRC-32 and the length of everything after the header into the header.
 * AppendedDataStart and LastSectionHeaderOffset find where the block begins.
 */
#include "config/block_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "util/xor_mask.h"

namespace qln {

namespace {

// Little-endian loads: bytes 78 56 34 12 give 0x12345678, the order BlockWriter::WriteUInt
// produces.
uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint64_t LoadU64(const uint8_t* p) { return uint64_t(LoadU32(p)) | uint64_t(LoadU32(p + 4)) << 32; }

}  // namespace

// Comparing count with what is left, rather than adding it to position_, cannot overflow and keeps
// position_ within size_.
bool MemorySource::Read(void* buffer, std::size_t count) {
    if (count > size_ - position_) {
        position_ = size_;  // a short read consumes what was there, like a file read
        return false;
    }
    if (count > 0) std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return true;
}

bool MemorySource::Skip(uint64_t count) {
    if (count > size_ - position_) {
        position_ = size_;
        return false;
    }
    position_ += std::size_t(count);
    return true;
}

// Maps a reader error to its fatal message; kNone and any value outside the enum give an empty
// text.
const char* BlockErrorText(BlockError error) {
    switch (error) {
        case BlockError::kNone:
            return "";
        case BlockError::kReadLong:
            return "Internal Error: readLong";
        case BlockError::kReadInt:
            return "Internal Error: readInt";
        case BlockError::kReadShort:
            return "Internal Error: readShort";
        case BlockError::kReadString:
            return "Internal Error: readString";
        case BlockError::kReadWString:
            return "Internal Error: readWString";
        case BlockError::kMagic:
            return "Internal Error: magic";
    }
    return "";
}

bool LanguageApplies(const std::string& code, const std::string& locale) {
    // The code is compared as a C string: it ends at its first NUL byte.
    const std::size_t codeLength = std::strlen(code.c_str());
    // A prefix test: code "de" applies to the locales "de" and "de_DE" but not to "d", and an
    // empty code applies to every locale.
    return locale.size() >= codeLength && locale.compare(0, codeLength, code, 0, codeLength) == 0;
}

BlockError BlockReader::ReadLong(int64_t& value) {
    uint8_t bytes[8];
    if (!source_.Read(bytes, sizeof bytes)) return BlockError::kReadLong;
    value = int64_t(LoadU64(bytes));
    return BlockError::kNone;
}

// The four bytes are taken as two's complement, so FF FF FF FF yields -1, which the string readers
// then refuse as a length.
BlockError BlockReader::ReadInt(int32_t& value) {
    uint8_t bytes[4];
    if (!source_.Read(bytes, sizeof bytes)) return BlockError::kReadInt;
    value = int32_t(LoadU32(bytes));
    return BlockError::kNone;
}

BlockError BlockReader::ReadShort(int16_t& value) {
    uint8_t bytes[2];
    if (!source_.Read(bytes, sizeof bytes)) return BlockError::kReadShort;
    value = int16_t(LoadU16(bytes));
    return BlockError::kNone;
}

BlockError BlockReader::ReadString(std::string& value) {
    int32_t length = 0;
    BlockError error = ReadInt(length);
    if (error != BlockError::kNone) return error;
    // The length is checked against the data left before anything is allocated, so a
    // damaged length can neither crash nor claim a huge buffer.
    if (length < 0 || uint64_t(length) > source_.Remaining()) return BlockError::kReadString;
    value.assign(std::size_t(length), '\0');
    if (length > 0 && !source_.Read(&value[0], value.size())) return BlockError::kReadString;
    return BlockError::kNone;
}

BlockError BlockReader::ReadWString(std::u16string& value) {
    int32_t length = 0;
    BlockError error = ReadInt(length);
    if (error != BlockError::kNone) return error;
    // The length counts bytes, two per UTF-16 unit, so an odd length cannot hold whole units.
    if (length < 0 || length % 2 != 0 || uint64_t(length) > source_.Remaining()) {
        return BlockError::kReadWString;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
    if (length > 0 && !source_.Read(bytes.data(), bytes.size())) return BlockError::kReadWString;
    value.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = char16_t(LoadU16(&bytes[2 * i]));
    return BlockError::kNone;
}

// Reads the fields in the order WriteBlock writes them: magic, integrity flag, CRC, covered
// length, 20 bytes in all. The CRC arrives through the signed reader and is kept bit for bit as
// unsigned.
BlockError BlockReader::ReadHeader(BlockHeader& header) {
    uint8_t magic[4];
    // No block at all (the file ends where the last section ends) is a wrong magic too.
    if (!source_.Read(magic, sizeof magic)) return BlockError::kMagic;
    header.magic = LoadU32(magic);
    if (header.magic != kBlockMagic) return BlockError::kMagic;
    int32_t crc = 0;
    BlockError error = ReadInt(header.integrityFlag);
    if (error == BlockError::kNone) error = ReadInt(crc);
    header.crc = uint32_t(crc);
    if (error == BlockError::kNone) error = ReadLong(header.coveredLength);
    return error;
}

// A count of zero or below reads nothing and is not an error. An id that appears again is stored
// over its earlier value. The loop stops at the first failed read and returns that error.
BlockError BlockReader::ReadEntryTable(NarrowTable& table) {
    int32_t count = 0;
    BlockError error = ReadInt(count);
    for (int32_t i = 0; error == BlockError::kNone && i < count; ++i) {
        int32_t id = 0;
        std::string value;
        error = ReadInt(id);
        if (error == BlockError::kNone) error = ReadString(value);
        if (error == BlockError::kNone) table[id] = std::move(value);
    }
    return error;
}

BlockError BlockReader::ReadMessageTable(WideTable& table) {
    int32_t count = 0;
    BlockError error = ReadInt(count);
    for (int32_t i = 0; error == BlockError::kNone && i < count; ++i) {
        int32_t id = 0;
        std::u16string text;
        error = ReadInt(id);
        if (error == BlockError::kNone) error = ReadWString(text);
        if (error == BlockError::kNone) table[id] = std::move(text);
    }
    return error;
}

// Every table is read through even when its code does not apply, because the next table starts
// only after it. Texts of matching tables overwrite the defaults already in messages, so the last
// matching table wins. When all is given, it collects each table read to the end.
BlockError BlockReader::ReadLanguageTables(const std::string& locale, WideTable& messages,
                                           std::vector<LanguageTable>* all) {
    int32_t tableCount = 0;
    BlockError error = ReadInt(tableCount);
    for (int32_t t = 0; error == BlockError::kNone && t < tableCount; ++t) {
        LanguageTable table;
        error = ReadString(table.code);
        if (error != BlockError::kNone) break;
        const bool applies = LanguageApplies(table.code, locale);
        int32_t count = 0;
        error = ReadInt(count);
        for (int32_t i = 0; error == BlockError::kNone && i < count; ++i) {
            int32_t id = 0;
            std::u16string text;
            error = ReadInt(id);
            if (error == BlockError::kNone) error = ReadWString(text);
            if (error != BlockError::kNone) break;
            if (applies) messages[id] = text;
            if (all) table.messages.emplace_back(id, std::move(text));
        }
        if (all && error == BlockError::kNone) all->push_back(std::move(table));
    }
    return error;
}

// The four parts must be read in this order because it is the block's layout. The first error is
// returned, and config keeps what was read before it.
BlockError ReadBlockConfig(ByteSource& source, const std::string& locale, BlockConfig& config) {
    BlockReader reader(source);
    BlockError error = reader.ReadHeader(config.header);
    if (error == BlockError::kNone) error = reader.ReadEntryTable(config.narrow);
    if (error == BlockError::kNone) error = reader.ReadMessageTable(config.wide);
    if (error == BlockError::kNone) error = reader.ReadLanguageTables(locale, config.wide);
    return error;
}

// ---- Writing ----

void BlockWriter::WriteUInt(uint32_t value) {
    // Least significant byte first: 0x12345678 becomes 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(uint8_t(value >> shift));
}

void BlockWriter::WriteInt(int32_t value) { WriteUInt(uint32_t(value)); }

void BlockWriter::WriteLong(int64_t value) {
    WriteUInt(uint32_t(uint64_t(value)));
    WriteUInt(uint32_t(uint64_t(value) >> 32));
}

void BlockWriter::WriteString(const std::string& value) {
    WriteInt(int32_t(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
}

void BlockWriter::WriteWString(const std::u16string& value) {
    // The prefix counts bytes, not units: u"Hi" is written as 04 00 00 00 48 00 69 00.
    WriteInt(int32_t(value.size() * 2));
    for (char16_t unit : value) {
        bytes_.push_back(uint8_t(unit));
        bytes_.push_back(uint8_t(unit >> 8));
    }
}

void BlockWriter::WriteBytes(const uint8_t* data, std::size_t size) {
    bytes_.insert(bytes_.end(), data, data + size);
}

// 16 bytes at a time where the processor has SSE2: the byte loop of a size-optimised build
// is the slowest part of extraction.
void ScrambleBytes(uint8_t* data, std::size_t size) { XorWithByte(data, size, kScrambleKey); }

// The region is built first because its CRC-32 and length go into the header ahead of it. Each
// included file follows the tables as a 64-bit length and its content XORed with the scramble key;
// the same XOR undoes it. The remaining bytes are copied unchanged at the end.
std::vector<uint8_t> WriteBlock(const BlockContents& contents) {
    BlockWriter region;
    region.WriteInt(int32_t(contents.entries.size()));
    for (const auto& entry : contents.entries) {
        region.WriteInt(entry.first);
        region.WriteString(entry.second);
    }
    region.WriteInt(int32_t(contents.messages.size()));
    for (const auto& message : contents.messages) {
        region.WriteInt(message.first);
        region.WriteWString(message.second);
    }
    region.WriteInt(int32_t(contents.languages.size()));
    for (const auto& language : contents.languages) {
        region.WriteString(language.code);
        region.WriteInt(int32_t(language.messages.size()));
        for (const auto& message : language.messages) {
            region.WriteInt(message.first);
            region.WriteWString(message.second);
        }
    }
    for (const auto& file : contents.files) {
        region.WriteLong(int64_t(file.content.size()));
        std::vector<uint8_t> scrambled = file.content;
        ScrambleBytes(scrambled.data(), scrambled.size());
        region.WriteBytes(scrambled.data(), scrambled.size());
    }
    region.WriteBytes(contents.remaining.data(), contents.remaining.size());

    const std::vector<uint8_t>& covered = region.Bytes();
    // zlib's crc32 takes 32-bit lengths; feed it in slices so any size is covered.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t done = 0; done < covered.size();) {
        const std::size_t slice = std::min<std::size_t>(covered.size() - done, 1u << 30);
        crc = crc32(crc, covered.data() + done, uInt(slice));
        done += slice;
    }

    BlockWriter block;
    block.WriteUInt(kBlockMagic);
    block.WriteInt(contents.integrity ? 1 : 0);
    block.WriteUInt(uint32_t(crc));
    block.WriteLong(int64_t(covered.size()));
    block.WriteBytes(covered.data(), covered.size());
    return block.Bytes();
}

// ---- PE image ----

uint32_t LastSectionHeaderOffset(uint32_t peHeaderOffset, int sectionCount,
                                 int optionalHeaderSize) {
    // 24 bytes are the 4-byte PE signature plus the 20-byte file header. The section table follows
    // the optional header, with 40 bytes per entry. For a PE header at 128, a 224-byte optional
    // header and 4 sections, the last entry is at 128 + 24 + 224 + 120 = 496.
    return peHeaderOffset + 24u + uint32_t(optionalHeaderSize) + 40u * uint32_t(sectionCount - 1);
}

// In-memory counterpart of SeekAppendedData. Returns false when a header field lies outside the
// image or when there is no section to be the last one.
bool AppendedDataStart(const std::vector<uint8_t>& image, uint64_t& start) {
    // Written as offset <= size and width <= size - offset so no sum can wrap; offsets are widened
    // to 64 bits before adding for the same reason.
    auto fits = [&](uint64_t offset, uint64_t width) {
        return offset <= image.size() && width <= image.size() - offset;
    };
    if (!fits(0x3C, 4)) return false;
    const uint32_t peHeader = LoadU32(&image[0x3C]);
    if (!fits(uint64_t(peHeader) + 6, 2) || !fits(uint64_t(peHeader) + 20, 2)) return false;
    // Both fields are read as signed 16-bit values, as readShort returns them, so a count of
    // 0x8000 or more is negative and refused.
    const int sectionCount = int16_t(LoadU16(&image[peHeader + 6]));
    const int optionalHeaderSize = int16_t(LoadU16(&image[peHeader + 20]));
    if (sectionCount < 1) return false;
    const uint32_t table = LastSectionHeaderOffset(peHeader, sectionCount, optionalHeaderSize);
    if (!fits(uint64_t(table) + 16, 8)) return false;
    // A section header holds its raw-data size at 16 and the raw data's file offset at 20; the
    // block starts where that raw data ends.
    const uint32_t rawSize = LoadU32(&image[table + 16]);
    const uint32_t rawOffset = LoadU32(&image[table + 20]);
    start = uint64_t(rawOffset) + rawSize;
    return true;
}

}  // namespace qln
