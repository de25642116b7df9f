/*
 * Tests the configuration block format: WriteBlock output is checked byte by byte against an
 * independent encoder, read back with ReadBlockConfig, and fed cut or damaged input to confirm
 * each failure maps to a specific BlockError. AnnotatedBlock builds the expected bytes and, for
 * each field, records which error a truncation inside it must give; AnnotatedSample ties it to
 * SampleContents. Language tests check that tables whose code is a prefix of the locale override
 * default messages per identifier, in block order.
 */
#include "config/block_format.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace qln {
namespace {

// Encodes a block independently of BlockWriter and remembers, for every field, which reader
// error a cut inside that field must produce.
class AnnotatedBlock {
  public:
    // Byte range [begin, end) of one encoded field and the error the reader reports when the data
    // ends inside it.
    struct Field {
        std::size_t begin, end;
        BlockError error;
    };

    void Magic() { U32(kBlockMagic, BlockError::kMagic); }
    void Int(int32_t v) { U32(uint32_t(v), BlockError::kReadInt); }
    // Eight bytes, least significant first, like U32.
    void Long(int64_t v) {
        const std::size_t begin = bytes.size();
        for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(uint64_t(v) >> (8 * i)));
        fields.push_back({begin, bytes.size(), BlockError::kReadLong});
    }
    void Str(const std::string& s) {
        Int(int32_t(s.size()));
        Raw(s.data(), s.size(), BlockError::kReadString);
    }
    // The length prefix counts bytes, not characters, and each UTF-16 unit is stored low byte
    // first; u"Wizard" gives length 12 followed by 12 bytes.
    void WStr(const std::u16string& s) {
        Int(int32_t(s.size() * 2));
        std::string raw;
        for (char16_t c : s) raw += {char(c & 0xFF), char(c >> 8)};
        Raw(raw.data(), raw.size(), BlockError::kReadWString);
    }

    // Error expected when the data is cut to `length` bytes (kNone when nothing is missing).
    BlockError ErrorForCut(std::size_t length) const {
        // Fields are in file order, so the first one not fully inside the cut is the one the
        // reader trips on; a cut of 2 lands in the magic and gives kMagic.
        for (const Field& field : fields) {
            if (length < field.end) return field.error;
        }
        return BlockError::kNone;
    }

    std::vector<uint8_t> bytes;
    std::vector<Field> fields;

  private:
    void U32(uint32_t v, BlockError error) {
        const std::size_t begin = bytes.size();
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
        fields.push_back({begin, bytes.size(), error});
    }
    void Raw(const char* data, std::size_t size, BlockError error) {
        // An empty string adds no field of its own, so a cut right after its zero length falls
        // into the next field.
        if (size == 0) return;
        const std::size_t begin = bytes.size();
        bytes.insert(bytes.end(), data, data + size);
        fields.push_back({begin, bytes.size(), error});
    }
};

BlockContents SampleContents() {
    BlockContents contents;
    // The empty value, the empty language code with an empty table and the non-ASCII message cover
    // edge cases of the encoding.
    contents.entries = {{101, "Demo"}, {2002, "1"}, {2003, "app.jar;"}, {121, ""}};
    contents.messages = {{20013, u"Wizard"}, {20016, u"Corrupt \u00e9"}};
    contents.languages = {{"de", {{20013, u"Assistent"}}}, {"", {}}, {"fr", {{20012, u"Annuler"}}}};
    // The bytes 0x00, 0x88 and 0xFF show the scrambling: XOR with 0x88 turns them into 0x88, 0x00
    // and 0x77.
    contents.files = {{"app.jar", {0x00, 0x88, 0xFF, 'P', 'K'}}};
    contents.remaining = {1, 2, 3};
    return contents;
}

// The same contents written field by field, header included.
AnnotatedBlock AnnotatedSample(const std::vector<uint8_t>& written) {
    const BlockContents contents = SampleContents();
    AnnotatedBlock block;
    block.Magic();
    block.Int(1);
    // The CRC covers everything after the header, so it is taken from the written block rather
    // than recomputed here.
    block.Int(int32_t(
        uint32_t(written[8] | written[9] << 8 | written[10] << 16 | uint32_t(written[11]) << 24)));
    // Header fields are magic, integrity flag 1, CRC and covered length; entry, message and
    // language tables follow, and included files are not annotated because the reader does not
    // read them.
    block.Long(int64_t(written.size() - kBlockHeaderSize));
    block.Int(int32_t(contents.entries.size()));
    for (const auto& entry : contents.entries) block.Int(entry.first), block.Str(entry.second);
    block.Int(int32_t(contents.messages.size()));
    for (const auto& message : contents.messages)
        block.Int(message.first), block.WStr(message.second);
    block.Int(int32_t(contents.languages.size()));
    for (const auto& language : contents.languages) {
        block.Str(language.code);
        block.Int(int32_t(language.messages.size()));
        for (const auto& message : language.messages)
            block.Int(message.first), block.WStr(message.second);
    }
    return block;
}

TEST(BlockFormat, WriterProducesTheDocumentedLayout) {
    const std::vector<uint8_t> written = WriteBlock(SampleContents());
    const AnnotatedBlock expected = AnnotatedSample(written);
    ASSERT_LE(expected.bytes.size(), written.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + expected.bytes.size()),
              expected.bytes);
    // Magic bytes as they appear in the file, then the CRC of everything after the header.
    EXPECT_EQ((std::vector<uint8_t>{0xD5, 0x13, 0xE4, 0xE8}),
              std::vector<uint8_t>(written.begin(), written.begin() + 4));
    const uint32_t crc = uint32_t(
        crc32(0, written.data() + kBlockHeaderSize, uInt(written.size() - kBlockHeaderSize)));
    EXPECT_EQ(crc, uint32_t(written[8] | written[9] << 8 | written[10] << 16 |
                            uint32_t(written[11]) << 24));
    // Included file: 64-bit size, then the bytes scrambled with 0x88; the remaining data last.
    const std::vector<uint8_t> tail(written.begin() + expected.bytes.size(), written.end());
    // One file of 5 bytes: its 64-bit size 5, the scrambled bytes, then the remaining data 1, 2, 3
    // unchanged.
    EXPECT_EQ(tail, (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x00, 0x77, 'P' ^ 0x88,
                                          'K' ^ 0x88, 1, 2, 3}));
}

TEST(BlockFormat, RoundTripThroughTheReader) {
    const std::vector<uint8_t> written = WriteBlock(SampleContents());
    MemorySource source(written);
    BlockConfig config;
    // With locale de_CH the "de" and "" tables apply and "fr" does not, so 20013 becomes
    // "Assistent" while 20016 keeps its default.
    ASSERT_EQ(ReadBlockConfig(source, "de_CH", config), BlockError::kNone);
    EXPECT_EQ(config.header.magic, kBlockMagic);
    EXPECT_EQ(config.header.integrityFlag, 1);
    EXPECT_EQ(config.header.coveredLength, int64_t(written.size() - kBlockHeaderSize));
    EXPECT_EQ(config.narrow,
              (NarrowTable{{101, "Demo"}, {121, ""}, {2002, "1"}, {2003, "app.jar;"}}));
    EXPECT_EQ(config.wide, (WideTable{{20013, u"Assistent"}, {20016, u"Corrupt \u00e9"}}));
    // The reader stops right before the included files.
    int64_t size = 0;
    // A second reader on the same source continues where ReadBlockConfig stopped, so its first
    // long is the included file's size.
    BlockReader reader(source);
    ASSERT_EQ(reader.ReadLong(size), BlockError::kNone);
    EXPECT_EQ(size, 5);

    BlockContents noIntegrity = SampleContents();
    noIntegrity.integrity = false;
    const std::vector<uint8_t> flagOff = WriteBlock(noIntegrity);
    MemorySource flagOffSource(flagOff);
    ASSERT_EQ(ReadBlockConfig(flagOffSource, "en", config), BlockError::kNone);
    EXPECT_EQ(config.header.integrityFlag, 0);
}

TEST(BlockFormat, CutAtEveryOffsetGivesTheReaderErrorOfTheMissingField) {
    const std::vector<uint8_t> written = WriteBlock(SampleContents());
    const AnnotatedBlock annotated = AnnotatedSample(written);
    // Cuts run 4 bytes past the annotated data into the file size field; those must still give
    // kNone, since ReadBlockConfig never reads that far.
    for (std::size_t cut = 0; cut <= annotated.bytes.size() + 4; ++cut) {
        MemorySource source(written.data(), cut);
        BlockConfig config;
        EXPECT_EQ(ReadBlockConfig(source, "de", config), annotated.ErrorForCut(cut))
            << "cut at " << cut;
    }
}

// Builds a header followed by hand-made table bytes.
std::vector<uint8_t> BlockWithTables(std::initializer_list<uint32_t> words,
                                     const std::string& tail = "") {
    // Zero flag, CRC and covered length; the kNone case below shows the reader accepts such a
    // header.
    AnnotatedBlock block;
    block.Magic();
    block.Int(0);
    block.Int(0);
    block.Long(0);
    for (uint32_t word : words) block.Int(int32_t(word));
    block.bytes.insert(block.bytes.end(), tail.begin(), tail.end());
    return block.bytes;
}

TEST(BlockFormat, DamagedInputsAreReaderErrorsNotCrashes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        BlockError expected;
    };
    // Words are read as entry count, then id and length per entry, then message count, id and byte
    // length, then language count and code length; e.g. {0, 1, 20013, 3} is no entries, one
    // message of odd byte length 3, which fails even though 4 bytes follow.
    const std::vector<Case> cases = {
        {"no block at all", {}, BlockError::kMagic},
        {"wrong magic", {0xD5, 0x13, 0xE4, 0xE9, 0, 0, 0, 0}, BlockError::kMagic},
        {"narrow value with negative length", BlockWithTables({1, 101, 0xFFFFFFFF}),
         BlockError::kReadString},
        {"narrow value longer than the file", BlockWithTables({1, 101, 0x7FFFFFFF}, "abc"),
         BlockError::kReadString},
        {"message with negative length", BlockWithTables({0, 1, 20013, 0x80000000}),
         BlockError::kReadWString},
        {"message with odd length", BlockWithTables({0, 1, 20013, 3}, "abcd"),
         BlockError::kReadWString},
        {"message longer than the file", BlockWithTables({0, 1, 20013, 0x7FFFFFFE}, "ab"),
         BlockError::kReadWString},
        {"language code with negative length", BlockWithTables({0, 0, 1, 0xFFFFFFF0}),
         BlockError::kReadString},
        {"huge entry count, few entries", BlockWithTables({0x7FFFFFFF, 101, 0}),
         BlockError::kReadInt},
        {"negative counts are empty tables", BlockWithTables({0xFFFFFFFF, 0x80000000, 0xFFFFFFFF}),
         BlockError::kNone},
    };
    // Each case needs its own source so one case's read position does not carry into the next.
    for (const Case& c : cases) {
        MemorySource source(c.bytes);
        BlockConfig config;
        EXPECT_EQ(ReadBlockConfig(source, "en", config), c.expected) << c.what;
    }
}

TEST(BlockFormat, ErrorTextsAreTheLaunchersFatalMessages) {
    // The reader's error codes map to these exact fixed texts.
    EXPECT_STREQ(BlockErrorText(BlockError::kMagic), "Internal Error: magic");
    EXPECT_STREQ(BlockErrorText(BlockError::kReadInt), "Internal Error: readInt");
    EXPECT_STREQ(BlockErrorText(BlockError::kReadLong), "Internal Error: readLong");
    EXPECT_STREQ(BlockErrorText(BlockError::kReadShort), "Internal Error: readShort");
    EXPECT_STREQ(BlockErrorText(BlockError::kReadString), "Internal Error: readString");
    EXPECT_STREQ(BlockErrorText(BlockError::kReadWString), "Internal Error: readWString");
}

TEST(BlockFormat, RepeatedIdentifiersKeepTheLastValue) {
    BlockContents contents;
    // Both tables hold the identifier twice; the second written value must replace the first.
    contents.entries = {{107, "1"}, {107, "5"}};
    contents.messages = {{20013, u"first"}, {20013, u"second"}};
    const std::vector<uint8_t> written = WriteBlock(contents);
    MemorySource source(written);
    BlockConfig config;
    ASSERT_EQ(ReadBlockConfig(source, "en", config), BlockError::kNone);
    EXPECT_EQ(config.narrow[107], "5");
    EXPECT_EQ(config.wide[20013], u"second");
}

TEST(LanguageResolution, LaterApplyingTablesWinPerIdentifier) {
    BlockContents contents;
    contents.messages = {{1, u"default 1"}, {2, u"default 2"}, {3, u"default 3"}};
    contents.languages = {
        {"de", {{1, u"de 1"}, {2, u"de 2"}}},
        {"de_AT", {{1, u"de_AT 1"}, {4, u"de_AT only"}}},
        {"fr", {{1, u"fr 1"}, {3, u"fr 3"}}},
        {"pt_BR", {{2, u"pt_BR 2"}}},
    };
    const std::vector<uint8_t> written = WriteBlock(contents);
    struct Case {
        std::string locale;
        WideTable expected;
    };
    // de_AT applies "de" then "de_AT", so id 1 comes from de_AT and id 2 from de; "pt" gets no
    // override because "pt_BR" is longer than the locale.
    const std::vector<Case> cases = {
        {"de_AT", {{1, u"de_AT 1"}, {2, u"de 2"}, {3, u"default 3"}, {4, u"de_AT only"}}},
        {"de", {{1, u"de 1"}, {2, u"de 2"}, {3, u"default 3"}}},
        {"en", {{1, u"default 1"}, {2, u"default 2"}, {3, u"default 3"}}},
        {"fr_CA", {{1, u"fr 1"}, {2, u"default 2"}, {3, u"fr 3"}}},
        {"pt", {{1, u"default 1"}, {2, u"default 2"}, {3, u"default 3"}}},
        {"pt_BR", {{1, u"default 1"}, {2, u"pt_BR 2"}, {3, u"default 3"}}},
    };
    for (const Case& c : cases) {
        MemorySource source(written);
        BlockConfig config;
        ASSERT_EQ(ReadBlockConfig(source, c.locale, config), BlockError::kNone);
        EXPECT_EQ(config.wide, c.expected) << c.locale;
        // Every table is read to its end: the position is the same for every locale.
        EXPECT_EQ(source.Remaining(),
                  written.size() - kBlockHeaderSize - uint64_t(config.header.coveredLength))
            << c.locale;
    }
}

TEST(LanguageResolution, CodeIsAPrefixOfTheLocale) {
    struct Case {
        std::string code, locale;
        bool applies;
    };
    // Matching is a plain character prefix, so "d" applies to "de" and the empty code applies
    // everywhere; a code with an embedded NUL is expected to match only up to that NUL.
    const std::vector<Case> cases = {
        {"de", "de", true},        {"de", "de_AT", true},
        {"de_AT", "de", false},    {"", "ko", true},
        {"pt_BR", "pt_PT", false}, {"d", "de", true},
        {"en", "de", false},       {std::string("de\0x", 4), "de", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageApplies(c.code, c.locale), c.applies) << c.code << " / " << c.locale;
    }
}

}  // namespace
}  // namespace qln
