#include "builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace qln::builder {
namespace {

namespace fs = std::filesystem;

void Put32(std::vector<uint8_t>& image, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = uint8_t(value >> (8 * i));
}
void Put16(std::vector<uint8_t>& image, std::size_t at, uint16_t value) {
    image[at] = uint8_t(value), image[at + 1] = uint8_t(value >> 8);
}

// A minimal PE-shaped image: headers at 0x80, an optional header of 0xE0 bytes, and
// sections whose raw data follow each other. The last table entry need not be the last
// section in the file, and the block belongs behind the last table entry.
std::vector<uint8_t> MakeStub(const std::vector<std::pair<uint32_t, uint32_t>>& sections,
                              std::size_t fileSize) {
    std::vector<uint8_t> image(fileSize, 0xCC);
    const uint32_t pe = 0x80;
    Put32(image, 0x3C, pe);
    Put16(image, pe + 6, uint16_t(sections.size()));
    Put16(image, pe + 20, 0xE0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::size_t header = pe + 24 + 0xE0 + 40 * i;
        Put32(image, header + 16, sections[i].second);  // raw size
        Put32(image, header + 20, sections[i].first);   // raw offset
    }
    return image;
}

std::vector<uint8_t> StandardStub() { return MakeStub({{0x400, 0x200}, {0x600, 0x200}}, 0x800); }

class TempDirectory {
  public:
    TempDirectory() {
        path_ =
            fs::temp_directory_path() /
            ("qlnbuild_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDirectory() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    void Write(const std::string& name, const std::string& text) const {
        WriteFileBytes(path_ / name, std::vector<uint8_t>(text.begin(), text.end()));
    }

  private:
    fs::path path_;
};

const char kDescription[] = R"(
[entries]
101 = "Demo App"
2001 = "i"
151 = 37273600
[messages]
20013 = "Demo Wizard"
[[languages]]
code = "de"
[languages.messages]
20013 = "Demo Assistent"
20012 = "Abbrechen"
[[languages]]
code = "pt_BR"
[languages.messages]
20012 = "Cancelar"
[[files]]
name = "app.jar"
source = "app.jar"
[[files]]
name = "lib\\params.conf"
content = "-Xmx64m"
[remaining]
content = "tail"
)";

BlockConfig ReadBack(const std::vector<uint8_t>& image, const std::string& locale,
                     std::vector<uint8_t>* afterTables = nullptr) {
    uint64_t start = 0;
    EXPECT_TRUE(AppendedDataStart(image, start));
    MemorySource source(image.data() + start, image.size() - start);
    BlockConfig config;
    EXPECT_EQ(ReadBlockConfig(source, locale, config), BlockError::kNone);
    if (afterTables) afterTables->assign(image.begin() + start + source.Position(), image.end());
    return config;
}

TEST(Builder, DescriptionWithDefaultsFilesAndLanguages) {
    TempDirectory dir;
    dir.Write("app.jar", std::string("PK\x03\x04", 4));
    const BlockContents contents = LoadDescription(kDescription, dir.path());
    const std::vector<uint8_t> stub = StandardStub();
    const std::vector<uint8_t> image = BuildInstaller(stub, contents);
    ASSERT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + stub.size()), stub);

    std::vector<uint8_t> rest;
    BlockConfig config = ReadBack(image, "de_DE", &rest);
    EXPECT_EQ(config.header.integrityFlag, 1);
    EXPECT_EQ(config.narrow[101], "Demo App");
    EXPECT_EQ(config.narrow[151], "37273600");
    EXPECT_EQ(config.narrow[2002], "2");
    EXPECT_EQ(config.narrow[2003], "app.jar;lib\\params.conf;");
    EXPECT_EQ(config.narrow[1000], "Error");  // built-in default
    EXPECT_EQ(config.narrow[1009], "An internal error occurred (error code: {0})");
    EXPECT_EQ(config.wide[20013], u"Demo Assistent");
    EXPECT_EQ(config.wide[20012], u"Abbrechen");
    EXPECT_EQ(config.wide[20007],
              u"Demo App is preparing the quillon Wizard which will guide you through the rest "
              u"of the setup process.");
    EXPECT_EQ(config.wide.count(20017), 0u);
    EXPECT_EQ(ReadBack(image, "en").wide[20013], u"Demo Wizard");
    EXPECT_EQ(ReadBack(image, "pt_BR").wide[20012], u"Cancelar");

    // Included files in list order, scrambled, then the remaining data.
    std::vector<uint8_t> expected = {4, 0, 0, 0, 0, 0, 0, 0, 'P' ^ 0x88, 'K' ^ 0x88, 0x8B, 0x8C};
    expected.insert(expected.end(), {7, 0, 0, 0, 0, 0, 0, 0});
    for (char c : std::string("-Xmx64m")) expected.push_back(uint8_t(c) ^ 0x88);
    expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(rest, expected);
}

TEST(Builder, ExplicitEntriesAndIntegrityFlagAreKept) {
    TempDirectory dir;
    const BlockContents contents = LoadDescription(R"(
integrity = false
[entries]
1000 = "Fehler"
2002 = "5"
[[files]]
name = "a.txt"
content = ""
)",
                                                   dir.path());
    BlockConfig config = ReadBack(BuildInstaller(StandardStub(), contents), "en");
    EXPECT_EQ(config.header.integrityFlag, 0);
    EXPECT_EQ(config.narrow[1000], "Fehler");
    EXPECT_EQ(config.narrow[2002], "5");
    EXPECT_EQ(config.narrow[2003], "a.txt;");
    // Without entry 101 the messages name a generic installer.
    EXPECT_EQ(config.wide[20001],
              u"The installer is downloading the Java(TM) Runtime Environment. Please wait.");
}

TEST(Builder, BadDescriptionsAreRejectedWithAReason) {
    TempDirectory dir;
    struct Case {
        const char* what;
        std::string toml;
    };
    const std::vector<Case> cases = {
        {"TOML syntax", "[entries\n"},
        {"identifier not a number", "[entries]\nabc = \"x\"\n"},
        {"identifier out of range", "[entries]\n4294967296 = \"x\"\n"},
        {"entry value not text", "[entries]\n101 = [1]\n"},
        {"message not text", "[messages]\n20013 = 5\n"},
        {"two directory levels", "[[files]]\nname = 'a\\b\\c'\ncontent = ''\n"},
        {"separator in a name", "[[files]]\nname = 'a;b'\ncontent = ''\n"},
        {"parent directory", "[[files]]\nname = '..\\x'\ncontent = ''\n"},
        {"empty name", "[[files]]\nname = ''\ncontent = ''\n"},
        {"neither source nor content", "[[files]]\nname = 'a'\n"},
        {"both source and content", "[[files]]\nname = 'a'\nsource = 'a'\ncontent = ''\n"},
        {"missing source file", "[[files]]\nname = 'a'\nsource = 'missing.bin'\n"},
        {"language without code", "[[languages]]\n[languages.messages]\n20013 = 'x'\n"},
        {"integrity not a flag", "integrity = 1\n"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(LoadDescription(c.toml, dir.path()), std::runtime_error) << c.what;
    }
}

TEST(Builder, StubMustEndWhereItsLastSectionEnds) {
    const BlockContents contents;
    // Trailing bytes (a symbol table) would hide the block from the launcher.
    EXPECT_THROW(BuildInstaller(MakeStub({{0x400, 0x200}}, 0x700), contents), std::runtime_error);
    EXPECT_THROW(BuildInstaller(MakeStub({{0x400, 0x200}}, 0x500), contents), std::runtime_error);
    EXPECT_THROW(BuildInstaller(std::vector<uint8_t>(0x20, 0), contents), std::runtime_error);
    // The last table entry decides, even when an earlier section lies further back.
    std::vector<uint8_t> reordered = MakeStub({{0x600, 0x200}, {0x400, 0x200}}, 0x800);
    EXPECT_THROW(BuildInstaller(reordered, contents), std::runtime_error);
    reordered.resize(0x600);
    EXPECT_NO_THROW(BuildInstaller(reordered, contents));
}

TEST(Builder, OutputIsReproducible) {
    TempDirectory dir;
    dir.Write("app.jar", "jar bytes");
    const std::vector<uint8_t> first =
        BuildInstaller(StandardStub(), LoadDescription(kDescription, dir.path()));
    const std::vector<uint8_t> second =
        BuildInstaller(StandardStub(), LoadDescription(kDescription, dir.path()));
    EXPECT_EQ(first, second);
}

TEST(Builder, InspectReportsCrcStateAndTrailingBytes) {
    TempDirectory dir;
    dir.Write("app.jar", "jar bytes");
    std::vector<uint8_t> image =
        BuildInstaller(StandardStub(), LoadDescription(kDescription, dir.path()));
    std::string report;
    ASSERT_TRUE(InspectInstaller(image, report)) << report;
    EXPECT_NE(report.find("CRC check: ok"), std::string::npos) << report;
    EXPECT_NE(report.find("\"lib\\\\params.conf\": 7 bytes"), std::string::npos) << report;
    EXPECT_NE(report.find("remaining data: 4 bytes"), std::string::npos) << report;
    EXPECT_NE(report.find("messages, language \"de\" (2)"), std::string::npos) << report;

    // Bytes behind the covered region (a signature, padding) do not change the check.
    image.insert(image.end(), {1, 2, 3, 4, 5});
    ASSERT_TRUE(InspectInstaller(image, report)) << report;
    EXPECT_NE(report.find("CRC check: ok"), std::string::npos) << report;
    EXPECT_NE(report.find("bytes after covered region: 5"), std::string::npos) << report;

    image[image.size() - 8] ^= 1;  // inside the remaining data, still covered
    InspectInstaller(image, report);
    EXPECT_NE(report.find("CRC check: mismatch"), std::string::npos) << report;

    image.resize(image.size() - 20);  // cut into the covered region
    EXPECT_FALSE(InspectInstaller(image, report));
}

TEST(Builder, Utf8ConversionRoundTripsAndRejectsBadInput) {
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, ä, €, emoji
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E4, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xFF", "\xE2\x82"}) {
        EXPECT_THROW(Utf8ToUtf16(bad), std::runtime_error) << bad;
    }
}

}  // namespace
}  // namespace qln::builder
