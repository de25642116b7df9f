// Builds tar archives byte by byte for tests: ustar headers with any field content, GNU
// long-name entries, pax extended headers and the closing zero blocks.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace tar_builder {

constexpr std::size_t kBlock = 512;

struct HeaderFields {
    std::string name;
    std::string sizeField;  // 12 bytes as they stand; empty: octal of the data size
    char type = '0';
    std::string magic = std::string(
        "ustar\0"
        "00",
        8);  // POSIX; GNU: "ustar  \0"
    std::string prefix;
};

inline HeaderFields Named(const std::string& name, char type = '0') {
    HeaderFields fields;
    fields.name = name;
    fields.type = type;
    return fields;
}

inline std::string OctalSize(std::size_t size) {
    char field[13];
    std::snprintf(field, sizeof field, "%011zo", size);
    return std::string(field, 12);  // 11 digits and a NUL
}

inline std::string Padded(std::string data) {
    data.resize((data.size() + kBlock - 1) / kBlock * kBlock, '\0');
    return data;
}

inline std::string Header(const HeaderFields& fields, std::size_t dataSize) {
    std::string block(kBlock, '\0');
    block.replace(0, std::min<std::size_t>(fields.name.size(), 100), fields.name, 0, 100);
    block.replace(100, 8, "0000644", 8);
    std::string size = fields.sizeField.empty() ? OctalSize(dataSize) : fields.sizeField;
    size.resize(12, '\0');
    block.replace(124, 12, size);
    block[156] = fields.type;
    block.replace(257, fields.magic.size(), fields.magic);
    block.replace(345, std::min<std::size_t>(fields.prefix.size(), 155), fields.prefix, 0, 155);
    // The checksum is not read by the launcher; written for the sake of other readers.
    std::memset(&block[148], ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : block) sum += c;
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    block.replace(148, 7, checksum, 7);
    return block;
}

class Archive {
  public:
    Archive& Entry(const HeaderFields& fields, const std::string& data = std::string()) {
        bytes_ += Header(fields, data.size());
        bytes_ += Padded(data);
        return *this;
    }
    Archive& File(const std::string& name, const std::string& data) {
        HeaderFields fields;
        fields.name = name;
        return Entry(fields, data);
    }
    Archive& Directory(const std::string& name) {
        HeaderFields fields;
        fields.name = name;
        fields.type = '5';
        return Entry(fields);
    }
    // GNU long name for the next entry (the data includes the terminating NUL).
    Archive& LongName(const std::string& name) {
        HeaderFields fields;
        fields.name = "././@LongLink";
        fields.type = 'L';
        fields.magic = std::string("ustar  \0", 8);
        return Entry(fields, name + '\0');
    }
    // One pax record "<length> <key>=<value>\n".
    static std::string PaxRecord(const std::string& key, const std::string& value) {
        std::string body = " " + key + "=" + value + "\n";
        std::size_t length = body.size() + 1;
        while (std::to_string(length).size() + body.size() != length) ++length;
        return std::to_string(length) + body;
    }
    Archive& Pax(const std::string& records, char type = 'x') {
        HeaderFields fields;
        fields.name = "PaxHeader/x";
        fields.type = type;
        return Entry(fields, records);
    }
    Archive& Raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    Archive& End() {
        bytes_ += std::string(2 * kBlock, '\0');
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

}  // namespace tar_builder
