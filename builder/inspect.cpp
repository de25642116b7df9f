// Reading an installer's block: a report for people (text) or machines (JSON), and the
// extraction of its included files. The payload is streamed, never loaded whole.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "builder.h"
#include "file_names.h"
#include "json.h"
#include "settings.h"

namespace qln::builder {

namespace {

// A byte source over a region of an open file.
class FileRegionSource : public ByteSource {
  public:
    // The only seek to the region start happens here. Read depends on the file position matching
    // position_, so any other code that moves the file pointer must put it back (ReadBlock does so
    // after its CRC pass).
    FileRegionSource(std::FILE* file, uint64_t start, uint64_t end)
        : file_(file), position_(start), end_(end) {
        fseeko(file_, off_t(start), SEEK_SET);
    }
    bool Read(void* buffer, std::size_t count) override {
        // An over-long request uses up the rest of the region, so Remaining() becomes 0. Fail
        // reads that as the file being cut short.
        if (count > end_ - position_) {
            position_ = end_;
            return false;
        }
        // A zero-byte read succeeds without touching the file.
        if (count > 0 && std::fread(buffer, 1, count, file_) != count) return false;
        position_ += count;
        return true;
    }
    uint64_t Remaining() const override { return end_ - position_; }
    // Steps over included file contents by seeking rather than reading, so large files are never
    // loaded. An over-long skip uses up the region just as Read does.
    bool Skip(uint64_t count) {
        if (count > end_ - position_) {
            position_ = end_;
            return false;
        }
        position_ += count;
        return fseeko(file_, off_t(position_), SEEK_SET) == 0;
    }
    uint64_t Position() const { return position_; }

  private:
    std::FILE* file_;
    uint64_t position_;
    uint64_t end_;
};

// Deleter that lets unique_ptr close the file on every return and throw path.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Little-endian 32-bit load. An offset past the buffer yields 0 instead of reading out of bounds,
// so a truncated header reads as zeros and later checks reject it.
uint32_t LoadU32(const std::vector<uint8_t>& bytes, uint64_t at) {
    if (at + 4 > bytes.size()) return 0;
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The certificate table (data directory 4) of the PE optional header: where an
// Authenticode signature lies in the file.
void ReadCertificateTable(const std::vector<uint8_t>& headers, InstallerReport& report) {
    // Offset 0x3C of the DOS header holds the position of the PE signature. The 4-byte signature
    // and the 20-byte COFF file header put the optional header 24 bytes after it.
    const uint32_t pe = LoadU32(headers, 0x3C);
    const uint64_t optional = uint64_t(pe) + 24;
    if (optional + 2 > headers.size()) return;
    // 0x10B marks PE32 and 0x20B marks PE32+. Any other value leaves the data directory position
    // unknown, so no certificate is recorded.
    const unsigned magic = headers[optional] | headers[optional + 1] << 8;
    if (magic != 0x10B && magic != 0x20B) return;
    // Data directories begin 96 bytes into a PE32 optional header and 112 into a PE32+ one, at 8
    // bytes each. Entry 4 is therefore 32 bytes further. For example, with the signature at 0x80
    // in PE32+, the optional header is at 0x98 and the entry is at 0x128.
    const uint64_t entry = optional + (magic == 0x20B ? 112 : 96) + 4 * 8;
    const uint32_t offset = LoadU32(headers, entry);
    const uint32_t size = LoadU32(headers, entry + 4);
    // A table outside the file is no signature (only a damaged header).
    if (size == 0 || uint64_t(offset) + size > report.fileSize) return;
    report.certificateOffset = offset;
    report.certificateSize = size;
}

// Unlike SplitComponents, a trailing ';' adds no empty name. "a;b;" gives "a" and "b", "a;;b"
// gives "a", "", "b", and an empty list gives none. The file loop in ReadBlock stops at the first
// empty name.
std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Turns the reader's error kind into words for messages. kNone and any kind not listed become "a
// field".
const char* FieldName(BlockError error) {
    switch (error) {
        case BlockError::kReadLong:
            return "a 64-bit number";
        case BlockError::kReadInt:
            return "a 32-bit number";
        case BlockError::kReadShort:
            return "a 16-bit number";
        case BlockError::kReadString:
            return "a text";
        case BlockError::kReadWString:
            return "a message text";
        default:
            return "a field";
    }
}

// Returns false for kNone, so callers can write "if (Fail(...)) return". If Remaining() is 0, the
// read ran into the end of the region and is reported as a cut-short file. Otherwise a length
// stored inside the block did not fit.
bool Fail(InstallerReport& report, const ByteSource& source, BlockError error) {
    if (error == BlockError::kNone) return false;
    report.problem =
        std::string("the block is damaged: ") +
        (source.Remaining() == 0
             ? std::string("the file ends inside its tables or files (cut short?) "
                           "while reading ") +
                   FieldName(error)
             : std::string("a length field is wrong while reading ") + FieldName(error));
    return true;
}

// Fills report in stages: certificate table, block offset, header, CRC, tables, files, then
// remaining data. It stops at the first problem but keeps the fields already set, so the formatter
// can still show them. The block is whole only when hasBlock is set and problem is empty.
void ReadBlock(std::FILE* file, uint64_t fileSize, const std::vector<uint8_t>& headers,
               InstallerReport& report) {
    report.fileSize = fileSize;
    ReadCertificateTable(headers, report);
    // If AppendedDataStart fails, the file is reported as not a PE executable. A block offset at
    // or beyond the file size means nothing follows the sections.
    if (!AppendedDataStart(headers, report.blockOffset)) {
        report.problem = "not a PE executable";
        return;
    }
    if (report.blockOffset >= fileSize) {
        report.problem = "no block appended (the file ends where its last section ends)";
        return;
    }
    FileRegionSource source(file, report.blockOffset, fileSize);
    BlockReader reader(source);
    const BlockError magic = reader.ReadHeader(report.header);
    // The magic is tested before the header's own read error. So a short or foreign trailer counts
    // as "no block", and only a matching magic makes a header error count as damage.
    if (report.header.magic != kBlockMagic) {
        report.problem =
            "no block appended (the bytes after the last section are not a "
            "launcher block)";
        return;
    }
    report.hasBlock = true;
    if (Fail(report, source, magic)) return;

    // The covered region starts right after the fixed-size block header and is what the stored CRC
    // covers.
    const uint64_t regionStart = report.blockOffset + kBlockHeaderSize;
    const uint64_t available = fileSize - regionStart;
    // The CRC is computed only when the covered length is non-negative and fits within the file.
    // Otherwise crcChecked stays false, and the range check at the end reports the length.
    if (report.header.coveredLength >= 0 && uint64_t(report.header.coveredLength) <= available) {
        // The covered region, checksummed in chunks.
        std::vector<uint8_t> buffer(1 << 20);
        uLong crc = crc32(0L, Z_NULL, 0);
        fseeko(file, off_t(regionStart), SEEK_SET);
        uint64_t left = uint64_t(report.header.coveredLength);
        while (left > 0) {
            const std::size_t chunk = std::size_t(std::min<uint64_t>(left, buffer.size()));
            if (std::fread(buffer.data(), 1, chunk, file) != chunk) break;
            crc = crc32_z(crc, buffer.data(), chunk);
            left -= chunk;
        }
        // A short read leaves left above zero, so the CRC counts as not checked rather than as
        // mismatched.
        report.crcChecked = left == 0;
        report.computedCrc = uint32_t(crc);
        report.crcMatches = report.crcChecked && report.computedCrc == report.header.crc;
        report.bytesAfterCovered = available - uint64_t(report.header.coveredLength);
        // The CRC pass moved the file pointer. Putting it back at source.Position() keeps the
        // following FileRegionSource reads aligned, since that class seeks only in its constructor
        // and in Skip.
        fseeko(file, off_t(source.Position()), SEEK_SET);
    }

    if (Fail(report, source, reader.ReadEntryTable(report.entries))) return;
    if (Fail(report, source, reader.ReadMessageTable(report.messages))) return;
    WideTable unused;
    // Only report.languages is kept; the table filled into unused is discarded.
    if (Fail(report, source, reader.ReadLanguageTables("", unused, &report.languages))) return;

    const auto count = report.entries.find(kCfgIncludedFileCount);
    const auto list = report.entries.find(kCfgIncludedFileNames);
    // A missing count entry means no files. atoll yields 0 for non-numeric text, and a negative
    // count makes the loop run zero times.
    const long long fileCount =
        count == report.entries.end() ? 0 : std::atoll(count->second.c_str());
    const std::vector<std::string> names =
        list == report.entries.end() ? std::vector<std::string>() : SplitNames(list->second);
    report.filesOffset = source.Position();
    // Stops at the announced count, at the end of the name list, or at the first empty name,
    // whichever comes first. Each file is a size read with ReadLong followed by its bytes, which
    // are skipped, not read.
    for (long long i = 0; i < fileCount && std::size_t(i) < names.size() && !names[i].empty();
         ++i) {
        InstallerReport::File entry;
        entry.name = names[std::size_t(i)];
        if (Fail(report, source, reader.ReadLong(entry.size))) return;
        // The recorded offset is the start of the file's bytes, just past its size field;
        // extraction seeks straight there.
        entry.offset = source.Position();
        // The entry is added before its size is checked, so a damaged file still shows up in the
        // report with the size as stored.
        report.files.push_back(entry);
        if (entry.size < 0) {
            report.problem =
                "the block is damaged: included file \"" + entry.name + "\" has a negative size";
            return;
        }
        if (!source.Skip(uint64_t(entry.size))) {
            report.problem = "the block is damaged: included file \"" + entry.name +
                             "\" ends beyond the end of the file (cut short?)";
            return;
        }
    }
    // Extra names beyond the count are accepted; only a shortfall is damage. For example, a count
    // of 3 with names "a;b" yields 2 files and the message "announces 3 files but id 2003 names
    // 2".
    if (fileCount > 0 && report.files.size() < std::size_t(fileCount)) {
        report.problem = "the block is damaged: id 2002 announces " + std::to_string(fileCount) +
                         " files but id 2003 names " + std::to_string(report.files.size());
        return;
    }
    report.remainingOffset = source.Position();
    // The max with 0 keeps a negative covered length from wrapping around; such a length is
    // rejected just below. For example, with the region starting at 1000, a covered length of 500
    // and files ending at 1400, remainingSize is 100.
    const uint64_t regionEnd =
        regionStart + uint64_t(std::max<int64_t>(report.header.coveredLength, 0));
    if (report.header.coveredLength < 0 || regionEnd > fileSize) {
        report.problem = "the block is damaged: its covered length (" +
                         std::to_string(report.header.coveredLength) +
                         ") reaches beyond the end of the file";
    } else if (report.remainingOffset > regionEnd) {
        report.problem = "the block is damaged: its tables and files reach " +
                         std::to_string(report.remainingOffset - regionEnd) +
                         " bytes beyond the covered region";
    } else {
        report.remainingSize = regionEnd - report.remainingOffset;
    }
}

// Eight upper-case hex digits with a prefix; 255 becomes "0x000000FF".
std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Printable form of a narrow stored text (code page -> UTF-8, control characters escaped).
std::string Printable(const std::string& utf8) {
    std::string out;
    for (unsigned char c : utf8) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return "\"" + out + "\"";
}

// A missing or empty entry 101 falls back to a fixed phrase. The result feeds DefaultMessages, so
// the stored messages can be compared with built-in ones.
std::u16string ApplicationName(const InstallerReport& report, unsigned codepage) {
    const auto name = report.entries.find(101);
    if (name == report.entries.end() || name->second.empty()) return u"The installer";
    return Utf8ToUtf16(CodePageToUtf8(name->second, codepage));
}

}  // namespace

// Throws only when the file cannot be opened or read, or is not a regular file, so directories and
// devices are refused. A damaged or foreign file returns a report with problem set.
InstallerReport ReadInstaller(const fs::path& path) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw std::runtime_error("cannot read " + path.string() + ": " + SystemErrorText(errno));
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw std::runtime_error(path.string() + " is not a regular file");
    }
    const uint64_t size = uint64_t(status.st_size);
    // The PE headers lie at the start; a few MiB hold any real section table.
    std::vector<uint8_t> headers(std::size_t(std::min<uint64_t>(size, 4u << 20)));
    if (!headers.empty() &&
        std::fread(headers.data(), 1, headers.size(), file.get()) != headers.size()) {
        throw std::runtime_error("cannot read " + path.string() + ": " + SystemErrorText(errno));
    }
    InstallerReport report;
    ReadBlock(file.get(), size, headers, report);
    return report;
}

// Same parse as ReadInstaller, but over memory, with the whole image serving as the header buffer.
// fmemopen may reject a size of zero, so at least 1 is passed. ReadBlock still receives
// image.size() as the file size, so it never reads past the image.
InstallerReport ReadInstallerImage(const std::vector<uint8_t>& image) {
    FileHandle file(
        fmemopen(const_cast<uint8_t*>(image.data()), std::max<std::size_t>(image.size(), 1), "rb"));
    InstallerReport report;
    ReadBlock(file.get(), image.size(), image, report);
    return report;
}

// The CRC must have been computed and must match; a CRC that was not checked leaves crcMatches
// false. The integrity flag is not considered.
bool ReportIsSound(const InstallerReport& report) {
    return report.hasBlock && report.problem.empty() && report.crcMatches;
}

// Both formats share the default tables and the signature verdict built first. Stored entries are
// compared byte for byte with the built-in error texts, and messages with defaults built from the
// stored application name.
std::string FormatReport(const InstallerReport& report, ReportFormat format, unsigned codepage) {
    const auto text = [&](const std::string& bytes) { return CodePageToUtf8(bytes, codepage); };
    std::map<ConfigId, std::string> defaultTexts;
    for (auto& [id, value] : DefaultErrorTexts()) defaultTexts[id] = value;
    std::map<ConfigId, std::u16string> defaultMessages;
    for (auto& [id, value] : DefaultMessages(ApplicationName(report, codepage)))
        defaultMessages[id] = value;
    const bool signedFile = report.certificateSize > 0;
    // blockEnd is the end of the covered region. A certificate table that starts before it is
    // reported as signed before the block was appended.
    const uint64_t blockEnd = report.blockOffset + kBlockHeaderSize +
                              uint64_t(std::max<int64_t>(report.header.coveredLength, 0));
    std::string signature;
    if (signedFile) {
        signature = report.certificateOffset >= blockEnd
                        ? "after the block"
                        : "NOT after the block: the file was signed before the block was "
                          "appended; the signature is invalid now";
    }

    // The JSON form always writes every key, even when no block was found. The text form stops
    // early in that case.
    if (format == ReportFormat::kJson) {
        JsonWriter json;
        json.BeginObject();
        json.Key("sound").Bool(ReportIsSound(report));
        json.Key("problem").String(report.problem);
        json.Key("file_size").Number(report.fileSize);
        json.Key("block_offset").Number(report.blockOffset);
        json.Key("has_block").Bool(report.hasBlock);
        json.Key("integrity_flag").Number(report.header.integrityFlag);
        json.Key("stored_crc").String(Hex32(report.header.crc));
        // An empty string stands for a CRC that was not computed, so it cannot be confused with a
        // real value.
        json.Key("computed_crc").String(report.crcChecked ? Hex32(report.computedCrc) : "");
        json.Key("crc_ok").Bool(report.crcMatches);
        json.Key("covered_length").Number(report.header.coveredLength);
        json.Key("bytes_after_covered").Number(report.bytesAfterCovered);
        json.Key("signature").BeginObject();
        json.Key("present").Bool(signedFile);
        json.Key("offset").Number(report.certificateOffset);
        json.Key("size").Number(report.certificateSize);
        json.Key("after_block").Bool(signedFile && report.certificateOffset >= blockEnd);
        json.EndObject();
        json.Key("settings").BeginObject();
        // "settings" holds only the named settings actually stored. "entries" lists every stored
        // entry, with an empty name for ids that are not named settings.
        for (const SettingInfo& setting : NamedSettings()) {
            const auto entry = report.entries.find(setting.id);
            if (entry == report.entries.end()) continue;
            json.Key(setting.name).String(text(entry->second));
        }
        json.EndObject();
        json.Key("entries").BeginArray();
        for (const auto& [id, value] : report.entries) {
            json.BeginObject();
            json.Key("id").Number(id);
            const SettingInfo* setting = FindSettingById(id);
            json.Key("name").String(setting ? setting->name : "");
            json.Key("value").String(text(value));
            const auto fallback = defaultTexts.find(id);
            // "default" is true only when the stored bytes equal the built-in error text exactly.
            json.Key("default").Bool(fallback != defaultTexts.end() && fallback->second == value);
            json.EndObject();
        }
        json.EndArray();
        json.Key("messages").BeginArray();
        for (const auto& [id, value] : report.messages) {
            json.BeginObject();
            json.Key("id").Number(id);
            json.Key("value").String(Utf16ToUtf8(value));
            const auto fallback = defaultMessages.find(id);
            json.Key("default").Bool(fallback != defaultMessages.end() &&
                                     fallback->second == value);
            json.EndObject();
        }
        json.EndArray();
        json.Key("languages").BeginArray();
        for (const LanguageTable& language : report.languages) {
            json.BeginObject();
            json.Key("code").String(text(language.code));
            json.Key("messages").BeginObject();
            for (const auto& [id, value] : language.messages) {
                json.Key(std::to_string(id)).String(Utf16ToUtf8(value));
            }
            json.EndObject();
            json.EndObject();
        }
        json.EndArray();
        json.Key("files").BeginArray();
        for (const auto& file : report.files) {
            json.BeginObject();
            json.Key("name").String(text(file.name));
            json.Key("size").Number(file.size);
            json.Key("offset").Number(file.offset);
            json.EndObject();
        }
        json.EndArray();
        json.Key("remaining_offset").Number(report.remainingOffset);
        json.Key("remaining_size").Number(report.remainingSize);
        json.EndObject();
        return json.Text() + "\n";
    }

    std::ostringstream out;
    out << "file size: " << report.fileSize << "\n";
    out << "block offset: " << report.blockOffset << "\n";
    // Without a block only the size, offset and reason are printed.
    if (!report.hasBlock) {
        out << "error: " << report.problem << "\n";
        return out.str();
    }
    out << "integrity flag: " << report.header.integrityFlag
        << (report.header.integrityFlag ? "" : " (the launcher skips the check)") << "\n";
    out << "stored CRC-32: " << Hex32(report.header.crc) << "\n";
    out << "covered length: " << report.header.coveredLength << "\n";
    if (report.crcChecked) {
        out << "CRC check: " << (report.crcMatches ? "ok" : "MISMATCH") << " (computed "
            << Hex32(report.computedCrc) << ")\n";
        out << "bytes after covered region: " << report.bytesAfterCovered << "\n";
    } else {
        out << "CRC check: MISMATCH (the covered region reaches beyond the end of the file)\n";
    }
    out << "signature: "
        << (signedFile ? "Authenticode certificate table at offset " +
                             std::to_string(report.certificateOffset) + ", size " +
                             std::to_string(report.certificateSize) + ", " + signature
                       : std::string("none"))
        << "\n";

    out << "settings (" << report.entries.size() << " entries; * = set by the vendor):\n";
    // Every named setting is listed, stored or not; missing ones show their default text. The next
    // loop adds the stored entries that are not named settings.
    for (const SettingInfo& setting : NamedSettings()) {
        const auto entry = report.entries.find(setting.id);
        if (entry == report.entries.end()) {
            out << "    " << setting.name << " (" << setting.id
                << ") = default: " << setting.defaultText << "\n";
        } else {
            out << "  * " << setting.name << " (" << setting.id
                << ") = " << Printable(text(entry->second)) << "\n";
        }
    }
    for (const auto& [id, value] : report.entries) {
        if (FindSettingById(id)) continue;
        const auto fallback = defaultTexts.find(id);
        const bool isDefault = fallback != defaultTexts.end() && fallback->second == value;
        std::string label = std::to_string(id);
        if (id == kCfgIncludedFileCount) label += " (included file count)";
        if (id == kCfgIncludedFileNames) label += " (included file names)";
        if (IsErrorTextId(id)) label += " (error text)";
        out << (isDefault ? "    " : "  * ") << label << " = " << Printable(text(value))
            << (isDefault ? " (default)" : "") << "\n";
    }
    out << "messages (" << report.messages.size() << "; * = differs from the built-in text):\n";
    for (const auto& [id, value] : report.messages) {
        const auto fallback = defaultMessages.find(id);
        const bool isDefault = fallback != defaultMessages.end() && fallback->second == value;
        out << (isDefault ? "    " : "  * ") << id << " = " << Printable(Utf16ToUtf8(value))
            << (isDefault ? " (default)" : "") << "\n";
    }
    for (const LanguageTable& language : report.languages) {
        out << "language " << Printable(text(language.code)) << " (" << language.messages.size()
            << " messages):\n";
        for (const auto& [id, value] : language.messages) {
            out << "    " << id << " = " << Printable(Utf16ToUtf8(value)) << "\n";
        }
    }
    out << "included files (" << report.files.size() << ", from offset " << report.filesOffset
        << "):\n";
    for (const auto& file : report.files) {
        out << "    " << Printable(text(file.name)) << ": " << file.size << " bytes\n";
    }
    // remainingSize is set only when parsing reached the end without a problem, so it is printed
    // only then.
    if (report.problem.empty()) out << "remaining data: " << report.remainingSize << " bytes\n";
    if (!report.problem.empty()) out << "error: " << report.problem << "\n";
    // A CRC mismatch does not set problem, so it gets its own error line.
    if (report.crcChecked && !report.crcMatches) {
        out << "error: CRC mismatch: the launcher refuses to start (the file is damaged or was "
               "changed after building)\n";
    }
    return out.str();
}

// Reads the report first and refuses any problem, so every offset and size used below has been
// checked against the file size. Returns the number of files written.
std::size_t ExtractInstaller(const fs::path& installer, const fs::path& directory,
                             unsigned codepage) {
    const InstallerReport report = ReadInstaller(installer);
    if (!report.hasBlock || !report.problem.empty()) {
        throw std::runtime_error(installer.string() + ": " +
                                 (report.problem.empty() ? "no block" : report.problem));
    }
    FileHandle file(std::fopen(installer.c_str(), "rb"));
    if (!file)
        throw std::runtime_error("cannot read " + installer.string() + ": " +
                                 SystemErrorText(errno));
    fs::create_directories(directory);
    std::vector<uint8_t> buffer(1 << 20);
    std::size_t written = 0;
    for (const auto& entry : report.files) {
        // Stored names are in the code page. After conversion to UTF-8 they pass the same rules
        // the builder enforces, which reject "..", drives, leading backslashes and deeper paths
        // before any path is built.
        const std::string name = CodePageToUtf8(entry.name, codepage);
        // The block may come from anywhere: never write outside the target directory.
        const std::string problem = IncludedNameProblem(name);
        if (!problem.empty()) {
            throw std::runtime_error("included file \"" + name + "\" " + problem +
                                     "; not extracted");
        }
        std::string relative = name;
        // Backslashes become '/' so that fs::path sees the single directory level on POSIX hosts.
        // u8path reads the text as UTF-8.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path target = directory / fs::u8path(relative);
        // With at most one directory level, the parent is either the target directory or one
        // subdirectory of it.
        fs::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot write " + target.string() + ": " +
                                     SystemErrorText(errno));
        fseeko(file.get(), off_t(entry.offset), SEEK_SET);
        uint64_t left = uint64_t(entry.size);
        while (left > 0) {
            const std::size_t chunk = std::size_t(std::min<uint64_t>(left, buffer.size()));
            if (std::fread(buffer.data(), 1, chunk, file.get()) != chunk) {
                throw std::runtime_error("cannot read " + installer.string());
            }
            // Each chunk passes through ScrambleBytes before it is written, so the output holds
            // the transformed bytes, not the stored ones.
            ScrambleBytes(buffer.data(), chunk);
            out.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(chunk));
            left -= chunk;
        }
        // Checking the flush catches a failed write, such as a full disk, before the file is
        // counted.
        if (!out.flush())
            throw std::runtime_error("cannot write " + target.string() + ": " +
                                     SystemErrorText(errno));
        ++written;
    }
    return written;
}

}  // namespace qln::builder
