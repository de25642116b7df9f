// Human-readable description of an executable's appended block.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "builder.h"

namespace qln::builder {

namespace {

// Printable form of a byte string: printable ASCII as is, everything else escaped.
std::string Quote(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return out + "\"";
}

// Wide text shown as UTF-8 with control characters escaped.
std::string Quote(const std::u16string& text) {
    std::string utf8 = Utf16ToUtf8(text);
    std::string out = "\"";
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
    return out + "\"";
}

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

uint32_t Crc32(const uint8_t* data, uint64_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt slice = uInt(std::min<uint64_t>(size, 1u << 30));
        crc = crc32(crc, data, slice);
        data += slice;
        size -= slice;
    }
    return uint32_t(crc);
}

bool Report(std::ostringstream& out, BlockError error) {
    if (error == BlockError::kNone) return true;
    out << "error: " << BlockErrorText(error) << "\n";
    return false;
}

}  // namespace

bool InspectInstaller(const std::vector<uint8_t>& image, std::string& report) {
    std::ostringstream out;
    uint64_t start = 0;
    if (!AppendedDataStart(image, start)) {
        report = "error: not a PE image\n";
        return false;
    }
    out << "file size: " << image.size() << "\n";
    out << "block offset: " << start << "\n";
    if (start > image.size()) {
        report = out.str() + "error: the file ends inside its last section\n";
        return false;
    }
    MemorySource source(image.data() + start, image.size() - std::size_t(start));
    BlockReader reader(source);

    BlockHeader header;
    if (!Report(out, reader.ReadHeader(header))) return report = out.str(), false;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", header.magic);
    out << "magic: " << hex << "\n";
    std::snprintf(hex, sizeof hex, "0x%08X", header.crc);
    out << "integrity flag: " << header.integrityFlag << "\n";
    out << "stored CRC-32: " << hex << "\n";
    out << "covered length: " << header.coveredLength << "\n";
    const uint64_t available = source.Remaining();
    const bool coveredPresent =
        header.coveredLength >= 0 && uint64_t(header.coveredLength) <= available;
    if (coveredPresent) {
        const uint32_t computed =
            Crc32(image.data() + start + kBlockHeaderSize, uint64_t(header.coveredLength));
        std::snprintf(hex, sizeof hex, "0x%08X", computed);
        out << "CRC check: " << (computed == header.crc ? "ok" : "mismatch") << " (computed " << hex
            << ")\n";
        out << "bytes after covered region: " << available - uint64_t(header.coveredLength) << "\n";
    } else {
        out << "CRC check: mismatch (covered region extends beyond the file by "
            << (header.coveredLength < 0 ? 0 : uint64_t(header.coveredLength) - available)
            << " bytes)\n";
    }

    NarrowTable entries;
    if (!Report(out, reader.ReadEntryTable(entries))) return report = out.str(), false;
    out << "entries (" << entries.size() << "):\n";
    for (const auto& entry : entries)
        out << "  " << entry.first << " = " << Quote(entry.second) << "\n";

    WideTable messages;
    if (!Report(out, reader.ReadMessageTable(messages))) return report = out.str(), false;
    out << "messages, default (" << messages.size() << "):\n";
    for (const auto& message : messages) {
        out << "  " << message.first << " = " << Quote(message.second) << "\n";
    }
    std::vector<LanguageTable> languages;
    WideTable unused;
    if (!Report(out, reader.ReadLanguageTables("", unused, &languages))) {
        return report = out.str(), false;
    }
    for (const LanguageTable& language : languages) {
        out << "messages, language " << Quote(language.code) << " (" << language.messages.size()
            << "):\n";
        for (const auto& message : language.messages) {
            out << "  " << message.first << " = " << Quote(message.second) << "\n";
        }
    }

    const auto count = entries.find(kCfgIncludedFileCount);
    const auto list = entries.find(kCfgIncludedFileNames);
    const long long fileCount = count == entries.end() ? 0 : std::atoll(count->second.c_str());
    const std::vector<std::string> names =
        list == entries.end() ? std::vector<std::string>() : SplitNames(list->second);
    const uint64_t filesStart = source.Position();
    out << "included files (" << fileCount << "):\n";
    for (long long i = 0; i < fileCount && std::size_t(i) < names.size() && !names[i].empty();
         ++i) {
        int64_t size = 0;
        if (!Report(out, reader.ReadLong(size))) return report = out.str(), false;
        out << "  " << Quote(names[std::size_t(i)]) << ": " << size << " bytes\n";
        if (size > 0 && !source.Skip(uint64_t(size))) {
            out << "error: file data ends early\n";
            report = out.str();
            return false;
        }
    }
    const uint64_t regionEnd =
        kBlockHeaderSize + uint64_t(std::max<int64_t>(header.coveredLength, 0));
    const uint64_t position = source.Position();
    out << "included files offset: " << start + filesStart << "\n";
    out << "remaining data: "
        << (regionEnd >= position ? std::to_string(regionEnd - position)
                                  : "none (tables and files overrun the covered region)")
        << (regionEnd >= position ? " bytes" : "") << "\n";
    report = out.str();
    return coveredPresent && regionEnd >= position;
}

}  // namespace qln::builder
