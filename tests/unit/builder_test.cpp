/*
 * Tests the installer builder from end to end. LoadDescription checks a TOML description and turns
 * its named settings, files and messages into configuration tables. BuildInstaller, or
 * WriteInstaller when writing to disk, appends that block to a PE-shaped stub made by MakeStub.
 * ReadBack finds the block with AppendedDataStart and parses it again with ReadBlockConfig for one
 * locale, so most checks read the output back instead of comparing raw bytes. ReadInstallerImage,
 * FormatReport and ExtractInstaller cover inspecting and unpacking a finished image, and every
 * test that touches files works inside its own TempDirectory.
 */
#include "builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_names.h"
#include "settings.h"
#include "util/command_line.h"

namespace qln::builder {
namespace {

namespace fs = std::filesystem;

// Writes the value little-endian, lowest byte first, so 0x80 becomes 80 00 00 00; at + 3 must lie
// inside the image.
void Put32(std::vector<uint8_t>& image, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = uint8_t(value >> (8 * i));
}
// Two-byte little-endian counterpart of Put32, under the same bounds rule.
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
    // The offset of the headers is stored at 0x3C, where a reader looks it up before anything
    // else.
    Put32(image, 0x3C, pe);
    // The section count at headers + 6 and the optional header size at headers + 20 tell a reader
    // where the section table begins.
    Put16(image, pe + 6, uint16_t(sections.size()));
    Put16(image, pe + 20, 0xE0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // The section table follows the 24-byte header and the 0xE0-byte optional header, at 40
        // bytes per entry, so entry 0 sits at 0x80 + 24 + 0xE0 = 0x178.
        const std::size_t header = pe + 24 + 0xE0 + 40 * i;
        Put32(image, header + 16, sections[i].second);  // raw size
        Put32(image, header + 20, sections[i].first);   // raw offset
    }
    return image;
}

// Two sections of 0x200 bytes at 0x400 and 0x600; the last one ends at 0x800, exactly the file
// size, so a block may be appended.
std::vector<uint8_t> StandardStub() { return MakeStub({{0x400, 0x200}, {0x600, 0x200}}, 0x800); }

// Names the directory after the run's random seed and the current test, so tests never share
// files; it is removed first in case an earlier run left it behind, and removed again on
// destruction.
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
    // The name may contain '/' for a subdirectory, which must already exist.
    void Write(const std::string& name, const std::string& text) const {
        WriteFileBytes(path_ / name, std::vector<uint8_t>(text.begin(), text.end()));
    }

  private:
    fs::path path_;
};

// Shared description with one file read from disk, one file given inline, two translations and
// remaining data; several tests use it, so their outputs can be compared.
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

// EXPECT is used rather than ASSERT, so a missing block or a bad table still returns a partial
// config and the test keeps reporting further mismatches. When afterTables is given it receives
// every byte behind the tables up to the end of the image, that is, the included files and the
// remaining data.
BlockConfig ReadBack(const std::vector<uint8_t>& image, const std::string& locale,
                     std::vector<uint8_t>* afterTables = nullptr) {
    uint64_t start = 0;
    EXPECT_TRUE(AppendedDataStart(image, start));
    MemorySource source(image.data() + start, image.size() - start);
    BlockConfig config;
    EXPECT_EQ(ReadBlockConfig(source, locale, config), BlockError::kNone);
    // source.Position() counts the bytes consumed from start, so start + Position is the absolute
    // offset of the first byte after the tables.
    if (afterTables) afterTables->assign(image.begin() + start + source.Position(), image.end());
    return config;
}

TEST(Builder, DescriptionWithDefaultsFilesAndLanguages) {
    TempDirectory dir;
    dir.Write("app.jar", std::string("PK\x03\x04", 4));
    const Description contents = LoadDescription(kDescription, dir.path() / "installer.toml");
    const std::vector<uint8_t> stub = StandardStub();
    const std::vector<uint8_t> image = BuildInstaller(stub, contents);
    // The stub must come through unchanged at the front of the image.
    ASSERT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + stub.size()), stub);

    std::vector<uint8_t> rest;
    BlockConfig config = ReadBack(image, "de_DE", &rest);
    // The description has no integrity key, so the flag takes its default of 1.
    EXPECT_EQ(config.header.integrityFlag, 1);
    EXPECT_EQ(config.narrow[101], "Demo App");
    EXPECT_EQ(config.narrow[151], "37273600");
    // The builder fills ids 2002 and 2003 itself: the file count, and every name followed by ';',
    // the last one included.
    EXPECT_EQ(config.narrow[2002], "2");
    EXPECT_EQ(config.narrow[2003], "app.jar;lib\\params.conf;");
    EXPECT_EQ(config.narrow[1000], "Error");  // built-in default
    EXPECT_EQ(config.narrow[1009], "An internal error occurred (error code: {0})");
    // The locale de_DE matches the "de" language, whose messages replace the text from [messages].
    EXPECT_EQ(config.wide[20013], u"Demo Assistent");
    EXPECT_EQ(config.wide[20012], u"Abbrechen");
    // The default message text, with the app name from entry 101 filled in.
    EXPECT_EQ(config.wide[20007],
              u"Demo App is preparing the quillon Wizard which will guide you through the rest "
              u"of the setup process.");
    EXPECT_EQ(config.wide.count(20017), 0u);
    // "en" matches no language, so the [messages] text applies; pt_BR matches its language
    // exactly.
    EXPECT_EQ(ReadBack(image, "en").wide[20013], u"Demo Wizard");
    EXPECT_EQ(ReadBack(image, "pt_BR").wide[20012], u"Cancelar");

    // Included files in list order, scrambled, then the remaining data.
    std::vector<uint8_t> expected = {4, 0, 0, 0, 0, 0, 0, 0, 'P' ^ 0x88, 'K' ^ 0x88, 0x8B, 0x8C};
    expected.insert(expected.end(), {7, 0, 0, 0, 0, 0, 0, 0});
    for (char c : std::string("-Xmx64m")) expected.push_back(uint8_t(c) ^ 0x88);
    // The remaining data follows unscrambled, at the very end.
    expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(rest, expected);
}

TEST(Builder, ExplicitEntriesAndIntegrityFlagAreKept) {
    TempDirectory dir;
    const Description contents = LoadDescription(R"(
integrity = false
[entries]
1000 = "Fehler"
[[files]]
name = "a.txt"
content = ""
)",
                                                 dir.path() / "installer.toml");
    BlockConfig config = ReadBack(BuildInstaller(StandardStub(), contents), "en");
    // integrity = false is stored as 0, and the explicit entry 1000 replaces the built-in "Error".
    EXPECT_EQ(config.header.integrityFlag, 0);
    EXPECT_EQ(config.narrow[1000], "Fehler");
    // A file with empty content still counts and is still listed.
    EXPECT_EQ(config.narrow[2002], "1");
    EXPECT_EQ(config.narrow[2003], "a.txt;");
    // Without entry 101 the messages name a generic installer.
    EXPECT_EQ(config.wide[20001],
              u"The installer is downloading the Java(TM) Runtime Environment. Please wait.");
}

TEST(Builder, BadDescriptionsAreRejectedWithAReason) {
    TempDirectory dir;
    dir.Write("app.jar", "jar");
    // Each case is a description that LoadDescription must reject with a DescriptionError whose
    // text contains keyWords; many of them also pin the file name and line number given in the
    // message.
    struct Case {
        const char* what;
        std::string toml;
        std::string keyWords;  // in the message, with the line
    };
    // 4294967296 is one past the largest 32-bit value, so it fails as an id; the 8192- and
    // 200-character values exceed the stated limits of 8191 and 199 by one.
    const std::vector<Case> cases = {
        {"TOML syntax", "[entries\n", "installer.toml:1"},
        {"identifier not a number", "[entries]\nabc = \"x\"\n",
         "installer.toml:2: [entries]: \"abc\" is not a numeric id"},
        {"named setting inside [entries]", "[entries]\nmain_class = \"x\"\n",
         "named settings go at the top"},
        {"identifier out of range", "[entries]\n4294967296 = \"x\"\n", "not a numeric id"},
        {"entry value not text", "[entries]\n101 = [1]\n", "must be a string or an integer"},
        {"version as a number", "[entries]\n126 = 1.8\n", "write the version as a string, \"1.8\""},
        {"named version as a number", "min_java = 1.8\n",
         "installer.toml:1: \"min_java = 1.8\": write the version as a string"},
        {"flag as a string", "unattended_download = \"yes\"\n", "must be true or false"},
        {"integer as a string", "executable_type = \"1\"\n", "must be an integer"},
        {"typo in a key", "integrety = false\n",
         "unknown key \"integrety\" (did you mean \"integrity\"?)"},
        {"typo in a table", "[entrys]\n101 = \"x\"\n", "unknown table [entrys]"},
        {"typo in an array of tables", "[[file]]\nname = \"a\"\ncontent = \"\"\n",
         "unknown table [file]"},
        {"unknown key in a file", "[[files]]\nname = \"a\"\ncontent = \"\"\nsorce = \"x\"\n",
         "installer.toml:4: unknown key \"sorce\" in [[files]]"},
        {"same id by name and number", "main_class = \"a.B\"\n[entries]\n122 = \"a.C\"\n",
         "already sets at installer.toml:1"},
        {"file count by hand", "[entries]\n2002 = \"5\"\n", "fills ids 2002 and 2003"},
        {"file names by hand", "[entries]\n2003 = \"..\\\\x;\"\n", "fills ids 2002 and 2003"},
        {"message in [entries]", "[entries]\n20013 = \"x\"\n", "put it in [messages]"},
        {"message not text", "[messages]\n20013 = 5\n", "must be a string"},
        {"directive dropped", "[messages]\n20008 = \"%.2f MB\"\n", "%.2f %.2f %.1f %.1f"},
        {"directive changed in a translation",
         "[[languages]]\ncode = \"de\"\n[languages.messages]\n20005 = \"%s-Bit\"\n",
         "printf directives"},
        {"character outside the code page",
         "app_name = \"\xE2\x82\xAC \xC5\x81\xC3\xB3"
         "d\xC5\xBA\"\n",
         "\"\xC5\x81\" cannot be written in code page 1252"},
        {"file name outside the code page",
         "codepage = 1251\n[[files]]\nname = \"\xC3\x9C"
         "bersicht.txt\"\ncontent = \"x\"\n",
         "code page 1251"},
        {"unsupported code page", "codepage = 4242\n", "codepage must be"},
        {"options with both quotes", "vm_options = [\"-Da='\\\"'\"]\n",
         "both a double quote and an apostrophe"},
        {"classpath entry without a kind", "classpath = [{ mandatory = true }]\n",
         "exactly one of archive"},
        {"search place unknown", "search = [\"JAVA_HOME\"]\n", "\"env:JAVA_HOME\""},
        {"launcher kind too long", "launcher_kind = \"installer\"\n", "one character"},
        {"value longer than the launcher reads",
         "main_class = \"" + std::string(8192, 'a') + "\"\n", "the launcher reads at most 8191"},
        {"preferred jvm dir too long", "preferred_jvm_dir = \"" + std::string(200, 'a') + "\"\n",
         "at most 199"},
        {"neither source nor content", "[[files]]\nname = 'a'\n", "exactly one of source"},
        {"both source and content", "[[files]]\nname = 'a'\nsource = 'app.jar'\ncontent = ''\n",
         "exactly one of source"},
        {"missing source file", "[[files]]\nname = 'a'\nsource = 'missing.bin'\n",
         "does not exist"},
        {"glob without a match", "[[files]]\nsource = '*.war'\n", "matches no file"},
        {"duplicate ignoring case",
         "[[files]]\nname = 'App.jar'\ncontent = ''\n[[files]]\nname = 'app.JAR'\ncontent = ''\n",
         "is already used by \"App.jar\" at installer.toml:2"},
        {"language without code", "[[languages]]\n[languages.messages]\n20013 = 'x'\n",
         "needs code"},
        {"integrity not a flag", "integrity = 1\n", "true or false"},
    };
    // An exception of any other type escapes the loop and fails the whole test, not just one case.
    for (const Case& c : cases) {
        try {
            LoadDescription(c.toml, dir.path() / "installer.toml");
            // Reached only when loading did not throw.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DescriptionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.keyWords), std::string::npos)
                << c.what << ":\n"
                << error.what();
        }
    }
}

TEST(Builder, IncludedNamesWindowsCannotCreateAreRefused) {
    struct Case {
        const char* name;
        const char* keyWords;  // empty: accepted
    };
    // Names are written as in a description, with '\\' as the separator. Device names are refused
    // with or without an extension and in any directory part (nul.txt, lib\\prn, nul\\x), while
    // com10, console and icon.d\\x pass.
    const Case cases[] = {
        {"app.jar", ""},
        {"lib\\app.jar", ""},
        {"Lizenz-\xC3\x9C"
         "bersicht.txt",
         ""},
        {"icon.d\\x", ""},
        {"con.d\\x", "device name"},
        {"", "is empty"},
        {"..", "contains \"..\""},
        {".", "contains \".\""},
        {"..\\x", "contains \"..\""},
        {"a\\..", "contains \"..\""},
        {"lib/app.jar", "lib\\\\app.jar"},
        {"\\x", "starts with '\\'"},
        {"\\\\server\\share", "starts with '\\'"},
        {"\\\\?\\c:\\x", "starts with '\\'"},
        {"c:x", "starts with a drive"},
        {"a\\b\\c", "more than one directory level"},
        {"lib\\", "empty file name"},
        {"a\\\\b", "empty directory part"},
        {"a<b", "'<'"},
        {"a>b", "'>'"},
        {"a\"b", "'\"'"},
        {"a|b", "'|'"},
        {"a?b", "'?'"},
        {"a*b", "'*'"},
        {"ab:c", "':'"},
        {"a;b", "separator"},
        {"tab\there", "control character 0x09"},
        {"trailing.", "ending in a dot or blank"},
        {"trailing ", "ending in a dot or blank"},
        {"lib.\\x", "directory part ending"},
        {"CON", "device name"},
        {"nul.txt", "device name"},
        {"Aux.tar.gz", "device name"},
        {"com1", "device name"},
        {"LPT9.log", "device name"},
        {"lib\\prn", "device name"},
        {"nul\\x", "device name"},
        {"NUL .txt", "device name"},
        {"COM\xC2\xB9", "device name"},
        {"com10", ""},
        {"console", ""},
    };
    for (const Case& c : cases) {
        const std::string problem = IncludedNameProblem(c.name);
        // An empty keyWords means the name must be accepted, which IncludedNameProblem signals
        // with an empty string.
        if (c.keyWords[0] == 0) {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_NE(problem.find(c.keyWords), std::string::npos) << c.name << ": " << problem;
        }
    }
    // The ASCII letters of these two names differ only in case, and the keys must still match,
    // because duplicate names are found by comparing these keys.
    EXPECT_EQ(IncludedNameKey("Lib\\\xC3\xBC"
                              "ber.JAR"),
              IncludedNameKey("lib\\\xC3\x9C"
                              "BER.jar"));
}

TEST(Builder, NamedSettingsBecomeTheLauncherTexts) {
    TempDirectory dir;
    const Description description = LoadDescription(R"(
app_name = "Straße App"
main_class = "com.example.Main"
min_java = "1.8"
vm_options = ["-Xmx512m", "-Dapp.title=My App", "-Dq=say \"hi\"", ""]
arguments = ["--mode", "it's"]
classpath = [{ archive = "lib\\extra.jar", mandatory = true }, { env = "MY_CP" }, { scan = "plugins" }, { directory = "classes" }]
search = ["registry", "env:JAVA_HOME", "dir:jre", "fallback-dir:C:\\java", "path"]
native_library_dirs = ["lib\\native", "bin"]
unattended_download = true
single_instance_global = false
executable_type = 1
launcher_kind = "i"
)",
                                                    dir.path() / "installer.toml");
    // Copying into a map allows lookup by id; operator[] yields an empty string for an absent id,
    // so a missing entry shows up as a mismatch rather than a crash.
    std::map<ConfigId, std::string> entries(description.tables.entries.begin(),
                                            description.tables.entries.end());
    EXPECT_EQ(entries[101],
              "Stra\xDF"
              "e App");  // code page 1252
    EXPECT_EQ(entries[122], "com.example.Main");
    EXPECT_EQ(entries[126], "1.8");
    // vm_options are joined with spaces: an item containing a space goes in double quotes, one
    // containing a double quote goes in apostrophes, and the empty item becomes "".
    EXPECT_EQ(entries[123], "-Xmx512m \"-Dapp.title=My App\" '-Dq=say \"hi\"' \"\"");
    // Splitting the joined text must give back the original list, so the builder's quoting and
    // SplitCommandLine agree.
    EXPECT_EQ(
        SplitCommandLine(u"-Xmx512m \"-Dapp.title=My App\" '-Dq=say \"hi\"' \"\""),
        (std::vector<std::u16string>{u"-Xmx512m", u"-Dapp.title=My App", u"-Dq=say \"hi\"", u""}));
    // arguments follow the same rules; the apostrophe in it's calls for double quotes.
    EXPECT_EQ(entries[124], "--mode \"it's\"");
    // Each classpath entry becomes a kind letter (A archive, E env, S scan, D directory), then 1
    // or 0 for mandatory, then its value, with entries joined by ';'.
    EXPECT_EQ(entries[121], "A1lib\\extra.jar;E0MY_CP;S0plugins;D0classes");
    // Each search place maps to one letter (Y registry, E env:, A dir:, B fallback-dir:, S path),
    // followed by the text after the colon.
    EXPECT_EQ(entries[128], "Y;EJAVA_HOME;Ajre;BC:\\java;S");
    EXPECT_EQ(entries[10004], "lib\\native;bin");
    // Flags are stored as "1" or "0", and integers as their decimal text.
    EXPECT_EQ(entries[157], "1");
    EXPECT_EQ(entries[158], "0");
    EXPECT_EQ(entries[107], "1");
    EXPECT_EQ(entries[2001], "i");
    // Messages stay UTF-16, so the app name appears there with its original characters rather than
    // the code-page bytes held in entry 101.
    EXPECT_EQ(description.tables.messages[0].second.substr(0, 10), u"Straße App");
}

TEST(Builder, DirectoriesAndGlobsIncludeTheirFilesOneLevelDeep) {
    TempDirectory dir;
    fs::create_directories(dir.path() / "libs");
    fs::create_directories(dir.path() / "tree" / "docs");
    dir.Write("libs/b.jar", "b");
    dir.Write("libs/a.jar", "a");
    dir.Write("libs/notes.txt", "n");
    dir.Write("tree/top.txt", "t");
    dir.Write("tree/docs/guide.txt", "g");
    const Description description = LoadDescription(R"(
[[files]]
name = "lib"
source = "libs/*.jar"
[[files]]
source = "tree"
[[files]]
source = "libs/notes.txt"
)",
                                                    dir.path() / "installer.toml");
    std::vector<std::string> names;
    for (const FileInput& file : description.files) names.push_back(file.name);
    // A glob with a name puts its matches under that name, sorted (a.jar before b.jar, although b
    // was written first) and without notes.txt. A directory without a name contributes its
    // contents one level deep, and a single file keeps its own name.
    EXPECT_EQ(names, (std::vector<std::string>{"lib\\a.jar", "lib\\b.jar", "docs\\guide.txt",
                                               "top.txt", "notes.txt"}));

    // Two levels below a named directory cannot be created by the launcher.
    fs::create_directories(dir.path() / "tree" / "docs" / "deeper");
    dir.Write("tree/docs/deeper/x.txt", "x");
    // Without a name, docs\deeper\x.txt would need two directory levels.
    EXPECT_THROW(LoadDescription("[[files]]\nsource = \"tree\"\n", dir.path() / "installer.toml"),
                 DescriptionError);
    // With a name the result would be x\docs\deeper\x.txt, deeper still.
    EXPECT_THROW(LoadDescription("[[files]]\nname = \"x\"\nsource = \"tree\"\n",
                                 dir.path() / "installer.toml"),
                 DescriptionError);
}

TEST(Builder, NameListLongerThanAConfigurationValueIsKept) {
    TempDirectory dir;
    std::string toml, expected;
    // 100 names of 90 bytes: 9,100 bytes with the separators, more than any configuration
    // value holds. The launcher reads this list at its full length, so it is stored whole.
    for (int i = 0; i < 100; ++i) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%03d", i);
        // %03d gives 000 to 099, always three digits, so every name is 3 + 87 = 90 bytes and all
        // names differ.
        const std::string name = std::string(prefix) + std::string(87, 'n');
        toml += "[[files]]\nname = \"" + name + "\"\ncontent = \"x\"\n";
        expected += name + ";";
    }
    const Description description = LoadDescription(toml, dir.path() / "installer.toml");
    std::string stored;
    // Scans the raw entry list; if the id appeared twice, the later value would win.
    for (const auto& [id, value] : description.tables.entries)
        if (id == kCfgIncludedFileNames) stored = value;
    // 100 × (90 + 1) = 9100 bytes.
    EXPECT_EQ(stored.size(), 9100u);
    EXPECT_EQ(stored, expected);
}

TEST(Builder, StubMustEndWhereItsLastSectionEnds) {
    const Description contents;
    // Trailing bytes (a symbol table) would hide the block from the launcher.
    EXPECT_THROW(BuildInstaller(MakeStub({{0x400, 0x200}}, 0x700), contents), std::runtime_error);
    // The file stops at 0x500, before the section ends at 0x600.
    EXPECT_THROW(BuildInstaller(MakeStub({{0x400, 0x200}}, 0x500), contents), std::runtime_error);
    // 0x20 bytes cannot even hold the header offset at 0x3C.
    EXPECT_THROW(BuildInstaller(std::vector<uint8_t>(0x20, 0), contents), std::runtime_error);
    // The last table entry decides, even when an earlier section lies further back.
    std::vector<uint8_t> reordered = MakeStub({{0x600, 0x200}, {0x400, 0x200}}, 0x800);
    EXPECT_THROW(BuildInstaller(reordered, contents), std::runtime_error);
    // Cut to 0x600, the image ends where the last table entry ends, and that is accepted although
    // the first section's recorded range now lies past the end.
    reordered.resize(0x600);
    EXPECT_NO_THROW(BuildInstaller(reordered, contents));
}

TEST(Builder, OutputIsReproducible) {
    TempDirectory dir;
    dir.Write("app.jar", "jar bytes");
    const std::vector<uint8_t> first = BuildInstaller(
        StandardStub(), LoadDescription(kDescription, dir.path() / "installer.toml"));
    const std::vector<uint8_t> second = BuildInstaller(
        StandardStub(), LoadDescription(kDescription, dir.path() / "installer.toml"));
    // Two builds from the same inputs must be byte-identical, so the output carries no value that
    // changes between runs.
    EXPECT_EQ(first, second);
}

TEST(Builder, InspectReportsCrcStateAndTrailingBytes) {
    TempDirectory dir;
    dir.Write("app.jar", "jar bytes");
    std::vector<uint8_t> image = BuildInstaller(
        StandardStub(), LoadDescription(kDescription, dir.path() / "installer.toml"));
    InstallerReport report = ReadInstallerImage(image);
    std::string text = FormatReport(report, ReportFormat::kText, 1252);
    // Soundness must hold before the text checks mean anything; on failure the whole report is
    // printed.
    ASSERT_TRUE(ReportIsSound(report)) << text;
    EXPECT_NE(text.find("CRC check: ok"), std::string::npos) << text;
    EXPECT_NE(text.find("\"lib\\\\params.conf\": 7 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("remaining data: 4 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("language \"de\" (2 messages)"), std::string::npos) << text;
    EXPECT_NE(text.find("* app_name (101) = \"Demo App\""), std::string::npos) << text;
    // Values taken from built-in defaults are marked (default), while named settings show their
    // name next to the id.
    EXPECT_NE(text.find("    1000 (error text) = \"Error\" (default)"), std::string::npos) << text;
    EXPECT_NE(text.find("signature: none"), std::string::npos) << text;

    // Bytes behind the covered region (a signature, padding) do not change the check.
    image.insert(image.end(), {1, 2, 3, 4, 5});
    report = ReadInstallerImage(image);
    ASSERT_TRUE(ReportIsSound(report));
    // Bytes behind the covered region are counted here instead of being checked.
    EXPECT_EQ(report.bytesAfterCovered, 5u);

    // With 5 bytes appended, size − 8 lies three bytes before the covered end, inside "tail", so
    // the CRC must now fail.
    image[image.size() - 8] ^= 1;  // inside the remaining data, still covered
    report = ReadInstallerImage(image);
    EXPECT_FALSE(ReportIsSound(report));
    EXPECT_NE(FormatReport(report, ReportFormat::kText, 1252).find("CRC check: MISMATCH"),
              std::string::npos);

    // Removing 20 bytes drops the 5 appended bytes and 15 covered ones, which is reported as a
    // truncated image rather than as a mismatch.
    image.resize(image.size() - 20);  // cut into the covered region
    report = ReadInstallerImage(image);
    EXPECT_FALSE(ReportIsSound(report));
    EXPECT_NE(report.problem.find("cut short"), std::string::npos) << report.problem;

    // Only the stub: no block, said plainly.
    report = ReadInstallerImage(StandardStub());
    // A bare stub gives hasBlock false instead of an error about the block.
    EXPECT_FALSE(report.hasBlock);
    EXPECT_NE(FormatReport(report, ReportFormat::kText, 1252).find("no block appended"),
              std::string::npos);
}

TEST(Builder, InspectFindsAnAuthenticodeCertificateTable) {
    TempDirectory dir;
    dir.Write("app.jar", "jar bytes");
    std::vector<uint8_t> image = BuildInstaller(
        StandardStub(), LoadDescription(kDescription, dir.path() / "installer.toml"));
    // PE32 optional header at 0x80 + 24; data directory 4 at +96 + 32.
    Put16(image, 0x80 + 24, 0x10B);
    // The table is placed at the current end of the image, behind the block, and 16 zero bytes are
    // appended to hold it.
    const uint32_t certificate = uint32_t(image.size());
    Put32(image, 0x80 + 24 + 96 + 32, certificate);
    Put32(image, 0x80 + 24 + 96 + 36, 16);
    image.insert(image.end(), 16, 0);
    const InstallerReport report = ReadInstallerImage(image);
    // The certificate lies after the covered region, so the check still passes.
    EXPECT_TRUE(ReportIsSound(report));
    const std::string text = FormatReport(report, ReportFormat::kText, 1252);
    EXPECT_NE(text.find("Authenticode certificate table at offset " + std::to_string(certificate) +
                        ", size 16, after the block"),
              std::string::npos)
        << text;
}

TEST(Builder, StreamedFileMatchesTheBlockInMemory) {
    TempDirectory dir;
    // 3 << 20 is 3,145,728 bytes; the term i / 5000 shifts the repeating i * 7 pattern along the
    // file, so a chunk copied to the wrong place would not match.
    std::string big(3 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 5000);
    dir.Write("app.jar", big);
    dir.Write("stub.exe", std::string(reinterpret_cast<const char*>(StandardStub().data()),
                                      StandardStub().size()));
    const Description description = LoadDescription(kDescription, dir.path() / "installer.toml");
    const fs::path output = dir.path() / "setup.exe";
    // Writes the stub, block and files to disk; the result must equal the in-memory build byte for
    // byte.
    WriteInstaller(dir.path() / "stub.exe", description, output, {});
    EXPECT_EQ(ReadFileBytes(output), BuildInstaller(StandardStub(), description));
    EXPECT_TRUE(ReportIsSound(ReadInstaller(output)));

    // Extraction gives the files back.
    EXPECT_EQ(ExtractInstaller(output, dir.path() / "out", 1252), 2u);
    const std::vector<uint8_t> extracted = ReadFileBytes(dir.path() / "out" / "app.jar");
    EXPECT_EQ(std::string(extracted.begin(), extracted.end()), big);
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "lib" / "params.conf"));
}

TEST(Builder, FailedBuildLeavesTheOldInstallerAndNoTemporaryFile) {
    TempDirectory dir;
    dir.Write("app.jar", "jar bytes");
    dir.Write("stub.exe", std::string(reinterpret_cast<const char*>(StandardStub().data()),
                                      StandardStub().size()));
    dir.Write("setup.exe", "the good installer");
    Description description = LoadDescription(kDescription, dir.path() / "installer.toml");
    // Raising the recorded size by 10 makes it disagree with the 9-byte file on disk, so writing
    // fails partway through.
    description.files[0].size += 10;  // the file shrank after it was checked
    EXPECT_THROW(WriteInstaller(dir.path() / "stub.exe", description, dir.path() / "setup.exe", {}),
                 std::runtime_error);
    const std::vector<uint8_t> kept = ReadFileBytes(dir.path() / "setup.exe");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the good installer");
    std::size_t entries = 0;
    // Only non-directory entries are counted, so a leftover temporary output would make 4.
    for (const auto& entry : fs::directory_iterator(dir.path())) entries += !entry.is_directory();
    EXPECT_EQ(entries, 3u);  // app.jar, stub.exe, setup.exe

    // The output may not be one of the inputs.
    description = LoadDescription(kDescription, dir.path() / "installer.toml");
    // Writing onto the stub or onto an included file is refused, and app.jar still has its 9 bytes
    // afterwards.
    EXPECT_THROW(WriteInstaller(dir.path() / "stub.exe", description, dir.path() / "stub.exe", {}),
                 std::runtime_error);
    EXPECT_THROW(WriteInstaller(dir.path() / "stub.exe", description, dir.path() / "app.jar", {}),
                 std::runtime_error);
    EXPECT_EQ(ReadFileBytes(dir.path() / "app.jar").size(), 9u);
}

TEST(Builder, Utf8ConversionRoundTripsAndRejectsBadInput) {
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, ä, €, emoji
    const std::u16string wide = Utf8ToUtf16(text);
    // The four-byte sequence becomes a surrogate pair, two UTF-16 units, and the round trip
    // restores the original bytes.
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E4, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    // Each string is malformed UTF-8 and must make the conversion throw std::runtime_error.
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xFF", "\xE2\x82"}) {
        EXPECT_THROW(Utf8ToUtf16(bad), std::runtime_error) << bad;
    }
}

}  // namespace
}  // namespace qln::builder
