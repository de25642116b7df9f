// The tar header loop over archives in memory: what is created, what is skipped, and
// which archives count as damaged.
#include "jre/tar_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diag/log_capture.h"
#include "jre/tar_memory.h"
#include "tar_builder.h"

namespace qln {
namespace {

using tar_builder::Archive;
using tar_builder::HeaderFields;
using tar_builder::Named;

// Keeps created directories and file contents in memory instead of on disk; paths arrive with
// backslashes, as the expectations show.
class MemoryTarget : public TarTarget {
  public:
    // A file in a directory that no entry created cannot be opened (as on disk).
    bool requireDirectories = false;
    // Once set, every write to any open file fails.
    bool failWrites = false;
    // Once set, every close reports failure, although the written content stays in files.
    bool failClose = false;

    // In call order, with duplicates kept, so tests can check both order and count.
    std::vector<std::string> directories;
    std::map<std::string, std::string> files;

    void MakeDirectory(const char* path) override { directories.push_back(path); }

    std::unique_ptr<TarOutputFile> CreateOutputFile(const char* path) override {
        std::string name = path;
        std::string::size_type slash = name.rfind('\\');
        if (requireDirectories && slash != std::string::npos &&
            std::find(directories.begin(), directories.end(), name.substr(0, slash + 1)) ==
                directories.end()) {
            return nullptr;
        }
        // Opening a path again empties what an earlier entry wrote; the File writes straight into
        // this map value, and map references stay valid as other keys are added.
        files[name].clear();
        return std::make_unique<File>(*this, files[name]);
    }

  private:
    // Holds references to its owner and to the map value, so it must not outlive the MemoryTarget.
    class File : public TarOutputFile {
      public:
        File(MemoryTarget& owner, std::string& content) : owner_(owner), content_(content) {}
        bool Write(const char* data, std::size_t size) override {
            if (owner_.failWrites) return false;
            content_.append(data, size);
            return true;
        }
        bool Close() override { return !owner_.failClose; }

      private:
        MemoryTarget& owner_;
        std::string& content_;
    };
};

// A clock that moves `step` milliseconds per reading.
class RecordingProgress : public TarProgress {
  public:
    explicit RecordingProgress(unsigned long step) : step_(step) {}
    // Every call moves the clock, so the elapsed time the reader sees depends on how often it
    // calls Ticks.
    unsigned long Ticks() override { return now_ += step_; }
    void Show(std::int64_t position) override { shown.push_back(position); }
    std::vector<std::int64_t> shown;

  private:
    unsigned long now_ = 100000;
    unsigned long step_;
};

// Clears the captured log first, so that CapturedLogContains sees only this run's messages.
UntarResult Untar(const std::string& bytes, MemoryTarget& target, TarProgress* progress = nullptr) {
    ClearCapturedLog();
    MemoryTarStream stream(bytes.data(), bytes.size());
    return UntarStream(stream, target, progress);
}

std::string Data(std::size_t size, char seed) {
    std::string data(size, '\0');
    // Each byte depends on its position (seed + 7i, wrapping in char), so a shifted or misplaced
    // copy is noticed.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 7);
    return data;
}

// A 12-byte size field: the text, then NULs.
std::string Field(const std::string& text) {
    std::string field = text;
    field.resize(12, '\0');
    return field;
}

TEST(ParseTarSize, FollowsTheFieldScan) {
    struct Case {
        std::string field;
        std::int64_t size;
    };
    // By these cases, leading blanks are skipped and digits are read until a blank or NUL. All
    // twelve characters are read when there is no terminator: 777777777777 octal is 8^12 - 1 =
    // 68719476735. A NUL first gives 0. '8' and '9' take octal place value as well, so "18" is 1*8
    // + 8 = 16 and "000000017509" is 1000*8 + 9 = 8009.
    const Case cases[] = {
        {Field("00000001750"), 1000},  // leading zeros
        {"        1750", 1000},        // leading blanks, no terminator
        {Field("     1750 "), 1000},
        {"0 0 1750 777", 1000},  // a blank after a digit ends the number
        {Field(std::string("1750\0"
                           "7777777",
                           12)),
         1000},
        {"000000000000", 0},
        {"            ", 0},
        {Field(std::string("\0"
                           "0000001750",
                           11)),
         0},
        {"777777777777", 68719476735LL},  // all twelve characters count
        {Field("18"), 8 + 8},             // "8" is taken as a digit as well
        {"000000017509", 1000 * 8 + 9},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.field.size(), 12u);
        EXPECT_EQ(ParseTarSize(c.field.data()), c.size) << "field: " << c.field;
    }
    // A minus sign gives a negative result; the badSize case below shows extraction rejecting this
    // as an invalid size field.
    EXPECT_LT(ParseTarSize(Field("-").data()), 0);
}

TEST(TarEntryPath, KeepsEveryPathInsideTheTarget) {
    struct Case {
        const char* archivePath;
        const char* outputPath;  // null: refused
    };
    // Slashes become backslashes one for one, and ".." is allowed only as a whole component that
    // never climbs above the start, so a/../b is kept and a/../../x is refused. Absolute paths,
    // drive letters, any colon, components of three dots or of dots and blanks, and the empty path
    // are refused. Names that only begin or end with ".." are kept.
    const Case cases[] = {
        {"bin/java.exe", "bin\\java.exe"},
        {"./bin/java.exe", ".\\bin\\java.exe"},
        {"lib/", "lib\\"},
        {"a/../b", "a\\..\\b"},
        {"a//b", "a\\\\b"},
        {"a\\b", "a\\b"},
        {"..a/b..", "..a\\b.."},
        {"", nullptr},
        {"../x", nullptr},
        {"..", nullptr},
        {"a/../../x", nullptr},
        {"./../x", nullptr},
        {"a/b/../../../x", nullptr},
        {"/x", nullptr},
        {"\\x", nullptr},
        {"//server/share/x", nullptr},
        {"C:x", nullptr},
        {"C:/x", nullptr},
        {"bin/java.exe:stream", nullptr},
        {"a/.../x", nullptr},
        {"a/. ./x", nullptr},
        {"a/.. /x", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        bool accepted = TarEntryPath(c.archivePath, out);
        EXPECT_EQ(accepted, c.outputPath != nullptr) << "path: " << c.archivePath;
        if (accepted && c.outputPath) {
            EXPECT_EQ(out, c.outputPath);
        }
    }
    std::string out;
    // An embedded NUL is refused even though the std::string carries its full length.
    EXPECT_FALSE(TarEntryPath(std::string("a\0b", 3), out));
    // kTarMaxEntryName is the longest accepted path; one more character is refused.
    EXPECT_TRUE(TarEntryPath(std::string(kTarMaxEntryName, 'a'), out));
    EXPECT_FALSE(TarEntryPath(std::string(kTarMaxEntryName + 1, 'a'), out));
}

TEST(TarHeaderName, UsesThePrefixOnlyInPosixHeaders) {
    HeaderFields fields;
    // A 100-character name has no terminating NUL, so the reader must stop at the field width; the
    // prefix is joined to it with '/'.
    fields.name = std::string(100, 'n');  // fills the field: no terminator
    fields.prefix = "some/dir";
    std::string posix = tar_builder::Header(fields, 0);
    EXPECT_EQ(TarHeaderName(posix.data()), "some/dir/" + std::string(100, 'n'));

    // Old GNU headers keep access and change times where POSIX has the prefix.
    fields.magic = std::string("ustar  \0", 8);
    // Digits in the old GNU time area would form a bogus directory if they were read as a prefix.
    fields.prefix = "14751234567";
    std::string gnu = tar_builder::Header(fields, 0);
    EXPECT_EQ(TarHeaderName(gnu.data()), std::string(100, 'n'));
}

TEST(ParsePaxRecords, ReadsThePathAndRejectsMalformedRecords) {
    // The path value contains blanks and '=', and only the first '=' separates key from value. The
    // xattr value holds a newline, yet it still parses, because the record's length prefix bounds
    // it.
    std::string records = Archive::PaxRecord("mtime", "1700000000.5") +
                          Archive::PaxRecord("path", "dir/long name=with equals") +
                          Archive::PaxRecord("SCHILY.xattr.user.x", std::string("a\nb", 3));
    PaxRecords parsed;
    ASSERT_TRUE(ParsePaxRecords(records.data(), records.size(), parsed));
    EXPECT_TRUE(parsed.hasPath);
    EXPECT_EQ(parsed.path, "dir/long name=with equals");
    EXPECT_FALSE(parsed.sparse);

    // NUL padding after the last record, as in a data block, is accepted; parsed is reused, and
    // its path is replaced.
    std::string padded = Archive::PaxRecord("path", "p") + std::string(20, '\0');
    ASSERT_TRUE(ParsePaxRecords(padded.data(), padded.size(), parsed));
    EXPECT_EQ(parsed.path, "p");

    PaxRecords sparse;
    std::string sparseRecords = Archive::PaxRecord("GNU.sparse.major", "1");
    ASSERT_TRUE(ParsePaxRecords(sparseRecords.data(), sparseRecords.size(), sparse));
    EXPECT_TRUE(sparse.sparse);

    PaxRecords empty;
    // An empty path value leaves hasPath false.
    std::string emptyPath = Archive::PaxRecord("path", "");
    ASSERT_TRUE(ParsePaxRecords(emptyPath.data(), emptyPath.size(), empty));
    EXPECT_FALSE(empty.hasPath);

    // Each string is rejected as a whole; for example "8 path=x\n" is 9 bytes, so a length of 8
    // ends on 'x' instead of on the newline.
    const std::string malformed[] = {
        "30 path=x\n",            // length beyond the data
        "8 path=x\n",             // length short of the newline
        "10 path=xy",             // no newline
        "9 pathxy\n",             // no "="
        "0 path=x\n",             //
        "x path=x\n",             // no length
        "10path=xy\n",            // no blank after the length
        "99999999999999999999 ",  // length overflowing
    };
    for (const std::string& text : malformed) {
        PaxRecords ignored;
        EXPECT_FALSE(ParsePaxRecords(text.data(), text.size(), ignored)) << text;
    }
}

// Maps extracted bytes onto positions 100 to 200 in proportion: 500 of 1000 gives 100 + 50 = 150,
// and 999 gives 199, so the result rounds down. A count past the expected total is capped at 200,
// and a zero or negative total gives the band start.
TEST(ExtractionProgressPosition, CoversTheSecondBand) {
    EXPECT_EQ(ExtractionProgressPosition(0, 1000), 100);
    EXPECT_EQ(ExtractionProgressPosition(500, 1000), 150);
    EXPECT_EQ(ExtractionProgressPosition(999, 1000), 199);
    EXPECT_EQ(ExtractionProgressPosition(1000, 1000), 200);
    EXPECT_EQ(ExtractionProgressPosition(37273600 * 3LL, 37273600), 200);  // expected too small
    EXPECT_EQ(ExtractionProgressPosition(500, 0), 100);                    // no scale known
    EXPECT_EQ(ExtractionProgressPosition(500, -1), 100);
}

TEST(UntarStream, ExtractsDirectoriesAndFilesOfAStandardArchive) {
    // Sizes at, just below and just above the 512-byte block edge, plus larger ones, test the data
    // padding.
    const std::size_t sizes[] = {0, 1, 511, 512, 513, 32768, 70000};
    Archive archive;
    archive.Directory("jre/").Directory("jre/bin/");
    std::map<std::string, std::string> expected;
    for (std::size_t size : sizes) {
        std::string name = "jre/bin/file" + std::to_string(size);
        std::string data = Data(size, static_cast<char>(size));
        archive.File(name, data);
        expected["jre\\bin\\file" + std::to_string(size)] = data;
    }
    archive.End();

    MemoryTarget target;
    // With requireDirectories, each directory entry must come before the files inside it.
    target.requireDirectories = true;
    UntarResult result = Untar(archive.Bytes(), target);
    EXPECT_EQ(result.status, UntarStatus::kSucceeded);
    // Directories are created with a trailing backslash, in archive order.
    EXPECT_EQ(target.directories, (std::vector<std::string>{"jre\\", "jre\\bin\\"}));
    EXPECT_EQ(target.files, expected);
    EXPECT_TRUE(CapturedLogContains("extracting jre\\bin\\file70000 (size 70000)"));
}

TEST(UntarStream, EndsAtTheFirstZeroBlockOrAtTheEndOfTheStream) {
    // Whatever follows the first zero block is never read.
    std::string afterEnd = Archive().File("a", "1").End().Bytes() + std::string(512, 'x');
    // A writer that leaves the closing blocks out.
    std::string noEndBlocks = Archive().File("a", "1").Bytes();
    // noEndBlocks stops right at a block boundary after the file's data, and that also counts as a
    // normal end.
    for (const std::string& bytes : {afterEnd, noEndBlocks}) {
        MemoryTarget target;
        EXPECT_EQ(Untar(bytes, target).status, UntarStatus::kSucceeded);
        EXPECT_EQ(target.files.at("a"), "1");
    }
}

TEST(UntarStream, ArchivesWithoutFileOrWithDamageFail) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    std::string oneFile = Archive().File("a", "1").Bytes();
    HeaderFields negative = Named("a");
    negative.sizeField = Field("-1");
    std::string badSize = Archive().Entry(negative).End().Bytes();
    // A zero block ends the archive only after a file has been seen; before that, as in "only a
    // directory", it is logged as lacking magic. A header cut short after a file (300 or 499
    // bytes) is an unexpected end, whereas a stream ending on a block boundary succeeds.
    const Case cases[] = {
        {"empty stream", "", "unexpected eof"},
        {"only a directory", Archive().Directory("d/").End().Bytes(), "no magic number"},
        {"not a tar archive", std::string(1024, 'x'), "no magic number"},
        {"cut inside a header", oneFile + Archive().File("b", "2").Bytes().substr(0, 300),
         "unexpected eof"},
        {"header read of 499 bytes", oneFile + std::string(499, '\0'), "unexpected eof"},
        {"damaged header after a file", oneFile + std::string(512, 'x'), "no magic number"},
        {"negative size", badSize, "invalid size field"},
    };
    for (const Case& c : cases) {
        MemoryTarget target;
        EXPECT_EQ(Untar(c.bytes, target).status, UntarStatus::kCorrupted) << c.what;
        EXPECT_TRUE(CapturedLogContains(c.logged)) << c.what;
    }
}

TEST(UntarStream, ReportsAReadErrorInAHeader) {
    std::string bytes = Archive().File("a", "1").File("b", "2").End().Bytes();
    MemoryTarStream stream(bytes.data(), bytes.size());
    // Reads fail from offset 1024 on, where b's header begins (a's header at 0, its data at 512),
    // so b is never created.
    stream.FailReadsFrom(1024);
    MemoryTarget target;
    ClearCapturedLog();
    EXPECT_EQ(UntarStream(stream, target, nullptr).status, UntarStatus::kCorrupted);
    EXPECT_TRUE(CapturedLogContains("gzread failed"));
    EXPECT_EQ(target.files.count("b"), 0u);
}

// What follows the closing blocks is read to the end, so that a damaged gzip trailer is
// reported by the stream.
TEST(UntarStream, AReadErrorAfterTheEndFails) {
    // Eight kilobytes of NUL bytes follow the closing blocks; the failure lies 100 bytes before
    // the end, inside that tail, and still fails the run.
    std::string bytes = Archive().File("a", "1").End().Bytes() + std::string(8192, '\0');
    MemoryTarStream stream(bytes.data(), bytes.size());
    stream.FailReadsFrom(bytes.size() - 100);
    MemoryTarget target;
    ClearCapturedLog();
    EXPECT_EQ(UntarStream(stream, target, nullptr).status, UntarStatus::kCorrupted);
    EXPECT_TRUE(CapturedLogContains("gzread failed"));
}

TEST(UntarStream, SkipsEveryOtherEntryTypeWithItsData) {
    // The unknown, 'X' and global pax entries carry 700 bytes, which is two blocks; these must be
    // skipped by size instead of being read as headers.
    std::string junk = Data(700, 'j');  // data blocks that look like nothing
    HeaderFields symlink = Named("link-to-a");
    symlink.type = '2';
    HeaderFields hardLink = Named("hard");
    hardLink.type = '1';
    HeaderFields fifo = Named("fifo");
    fifo.type = '6';
    HeaderFields unknown = Named("unknown");
    unknown.type = 'Z';
    HeaderFields solaris = Named("solaris");
    solaris.type = 'X';
    Archive archive;
    archive.File("a", "1")
        .Entry(symlink)
        .Entry(hardLink)
        .Entry(fifo)
        .Entry(unknown, junk)
        .Entry(solaris, junk)
        .Pax(Archive::PaxRecord("comment", junk), 'g')
        .File("b", "2")
        .End();

    MemoryTarget target;
    EXPECT_EQ(Untar(archive.Bytes(), target).status, UntarStatus::kSucceeded);
    EXPECT_EQ(target.files, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    EXPECT_TRUE(target.directories.empty());
    EXPECT_TRUE(CapturedLogContains("skipping link-to-a"));
}

TEST(UntarStream, SkipsSparseFilesItCannotRead) {
    // Old GNU form: the sparse map continues in one extension block before the data.
    HeaderFields oldSparse = Named("sparse-old");
    oldSparse.type = 'S';
    oldSparse.magic = std::string("ustar  \0", 8);
    std::string header = tar_builder::Header(oldSparse, 600);
    // Byte 482 is the old GNU extended-sparse flag, so one extension block follows the header;
    // that block is not zero and has no magic, so the run would fail if it were read as a header.
    header[482] = 1;
    std::string extension(512, '\0');
    extension[0] = '7';
    Archive archive;
    // Raw is used because the extension block sits between header and data, which Entry cannot
    // build; the data is 600 bytes, padded to two blocks.
    archive.Raw(header + extension + tar_builder::Padded(Data(600, 's')));
    // pax form: a regular-file entry whose data is a sparse map, not the file.
    archive
        .Pax(Archive::PaxRecord("GNU.sparse.major", "1") +
             Archive::PaxRecord("GNU.sparse.name", "sparse-pax"))
        .File("GNUSparseFile.0/sparse-pax", Data(900, 'm'))
        .File("after", "ok")
        .End();

    MemoryTarget target;
    EXPECT_EQ(Untar(archive.Bytes(), target).status, UntarStatus::kSucceeded);
    EXPECT_EQ(target.files, (std::map<std::string, std::string>{{"after", "ok"}}));
}

TEST(UntarStream, PlacesLongPathsOfAllThreeMechanisms) {
    // dir is 60 + 1 + 60 = 121 characters, which fits the 155-character prefix, while the full
    // path of 246 characters exceeds the 100-character name field.
    const std::string dir = std::string(60, 'd') + "/" + std::string(60, 'e');
    const std::string leaf = std::string(120, 'f') + ".txt";
    HeaderFields prefixed = Named("name-in-field.txt");
    prefixed.prefix = dir;
    HeaderFields cut = Named((dir + "/" + leaf).substr(0, 100));  // what the name field holds
    Archive archive;
    archive.Entry(prefixed, "prefix")
        .LongName(dir + "/" + leaf)
        .Entry(cut, "gnu")
        .Pax(Archive::PaxRecord("path", dir + "/pax/" + leaf))
        .Entry(cut, "pax")
        .LongName("from-long-name")  // the pax path wins over a GNU long name
        .Pax(Archive::PaxRecord("path", "from-pax"))
        .File("cut", "both")
        .File("plain", "own name")  // extension entries describe only the next entry
        .End();

    MemoryTarget target;
    ASSERT_EQ(Untar(archive.Bytes(), target).status, UntarStatus::kSucceeded);
    // Every separator in the output becomes a backslash, including the one joining prefix and
    // name.
    std::string winDir = std::string(60, 'd') + "\\" + std::string(60, 'e');
    EXPECT_EQ(target.files, (std::map<std::string, std::string>{
                                {winDir + "\\name-in-field.txt", "prefix"},
                                {winDir + "\\" + leaf, "gnu"},
                                {winDir + "\\pax\\" + leaf, "pax"},
                                {"from-pax", "both"},
                                {"plain", "own name"},
                            }));
}

TEST(UntarStream, ALongNameOfASkippedEntryDoesNotReachTheNext) {
    HeaderFields symlink = Named("short");
    symlink.type = '2';
    Archive archive;
    // The long name and the pax path are both used up by the skipped symlinks that follow them, so
    // "own" keeps its own name.
    archive.LongName("long/name/of/a/link")
        .Entry(symlink)
        .Pax(Archive::PaxRecord("path", "pax/name/of/a/link"))
        .Entry(symlink)
        .File("own", "x")
        .End();
    MemoryTarget target;
    ASSERT_EQ(Untar(archive.Bytes(), target).status, UntarStatus::kSucceeded);
    EXPECT_EQ(target.files, (std::map<std::string, std::string>{{"own", "x"}}));
}

TEST(UntarStream, RefusesNamesOutsideTheTarget) {
    const char* hostile[] = {"../x", "a/../../x", "/x", "C:x", "C:/x"};
    // Each bad name is tried through the name field, a GNU long name, a pax path and a directory
    // entry. Extraction stops with kCorrupted at the bad entry, and only the earlier "first"
    // exists.
    for (const char* name : hostile) {
        Archive plain, longName, pax, directory;
        plain.File("first", "1").File(name, "evil").End();
        longName.File("first", "1").LongName(name).File("cut", "evil").End();
        pax.File("first", "1").Pax(Archive::PaxRecord("path", name)).File("cut", "evil").End();
        directory.File("first", "1").Directory(name).End();
        for (const Archive* archive : {&plain, &longName, &pax, &directory}) {
            MemoryTarget target;
            EXPECT_EQ(Untar(archive->Bytes(), target).status, UntarStatus::kCorrupted) << name;
            EXPECT_EQ(target.files, (std::map<std::string, std::string>{{"first", "1"}})) << name;
            EXPECT_TRUE(target.directories.empty()) << name;
            EXPECT_TRUE(CapturedLogContains("entry name outside the target directory")) << name;
        }
    }
    // A bad prefix is refused even with a plain name; for example "a/../.." joined with "x" climbs
    // one level above the target.
    for (const char* prefix : {"..", "a/../..", "/etc", "C:"}) {
        HeaderFields fields = Named("x");
        fields.prefix = prefix;
        MemoryTarget target;
        EXPECT_EQ(Untar(Archive().Entry(fields, "evil").End().Bytes(), target).status,
                  UntarStatus::kCorrupted)
            << prefix;
        EXPECT_TRUE(target.files.empty());
    }
}

TEST(UntarStream, RefusesOversizedExtensionEntries) {
    HeaderFields longName = Named("././@LongLink");
    longName.type = 'L';
    // One byte more than the longest entry name plus its NUL; the pax size likewise exceeds
    // kTarMaxExtendedHeader by one byte. Neither entry carries data, so the size field alone is at
    // stake.
    longName.sizeField = tar_builder::OctalSize(kTarMaxEntryName + 2);
    HeaderFields pax = Named("PaxHeader/x");
    pax.type = 'x';
    pax.sizeField = tar_builder::OctalSize(kTarMaxExtendedHeader + 1);
    for (const HeaderFields& fields : {longName, pax}) {
        Archive archive;
        archive.File("a", "1").Entry(fields).File("b", "2").End();
        MemoryTarget target;
        EXPECT_EQ(Untar(archive.Bytes(), target).status, UntarStatus::kCorrupted);
        EXPECT_EQ(target.files.count("b"), 0u);
    }
    Archive malformed;
    // "12 path=x\n" is only 10 bytes, so its length runs past the data.
    malformed.File("a", "1").Pax("12 path=x\n").File("b", "2").End();
    MemoryTarget target;
    EXPECT_EQ(Untar(malformed.Bytes(), target).status, UntarStatus::kCorrupted);
    EXPECT_TRUE(CapturedLogContains("malformed extended header"));
}

TEST(UntarStream, TakesAnOldRegularEntryWithTrailingSlashForADirectory) {
    HeaderFields oldDirectory = Named("dir/");
    // Type NUL is the old regular-file type: with a trailing slash it is taken as a directory,
    // without one as a file. Type '7' is extracted as a regular file too.
    oldDirectory.type = '\0';
    HeaderFields oldFile = Named("dir/file");
    oldFile.type = '\0';
    HeaderFields contiguous = Named("dir/contiguous");
    contiguous.type = '7';
    Archive archive;
    archive.Entry(oldDirectory).Entry(oldFile, "old").Entry(contiguous, "7").End();
    MemoryTarget target;
    target.requireDirectories = true;
    ASSERT_EQ(Untar(archive.Bytes(), target).status, UntarStatus::kSucceeded);
    EXPECT_EQ(target.directories, std::vector<std::string>{"dir\\"});
    EXPECT_EQ(target.files,
              (std::map<std::string, std::string>{{"dir\\file", "old"}, {"dir\\contiguous", "7"}}));
}

TEST(UntarStream, AFileInAnUnlistedDirectoryCannotBeCreated) {
    Archive archive;
    archive.Directory("bin/").File("bin/java.exe", "x").File("lib/rt.jar", "y").End();
    MemoryTarget target;
    target.requireDirectories = true;
    UntarResult result = Untar(archive.Bytes(), target);
    // A failure to open an output file has its own status and reports the path; bin\java.exe was
    // created before lib\rt.jar failed.
    EXPECT_EQ(result.status, UntarStatus::kOutputNotCreated);
    EXPECT_EQ(result.path, "lib\\rt.jar");
    EXPECT_TRUE(CapturedLogContains("Could not open file lib\\rt.jar"));
}

TEST(UntarStream, TruncatedDataFails) {
    std::string whole = Archive().File("a", Data(1000, 'a')).Bytes();
    MemoryTarget target;
    // One header plus 600 of the 1000 data bytes, so the copy reaches the end of the stream early.
    EXPECT_EQ(Untar(whole.substr(0, 512 + 600), target).status, UntarStatus::kCorrupted);
    EXPECT_TRUE(CapturedLogContains("sizes don't match: 600, 1000"));
    EXPECT_TRUE(CapturedLogContains("extract file failed"));
    EXPECT_EQ(target.files.at("a").size(), 600u);  // the partial file stays
}

TEST(UntarStream, WriteAndCloseFailuresFail) {
    std::string bytes = Archive().File("a", "1").End().Bytes();
    for (int failure = 0; failure < 2; ++failure) {
        MemoryTarget target;
        (failure == 0 ? target.failWrites : target.failClose) = true;
        EXPECT_EQ(Untar(bytes, target).status, UntarStatus::kCorrupted);
        EXPECT_TRUE(CapturedLogContains("stream error"));
    }
}

TEST(UntarStream, ShowsProgressAtEachFileAndAtMostEveryIntervalWhileCopying) {
    const std::size_t chunks = 6;
    std::string big = Data(chunks * kTarCopyChunkSize, 'b');
    // small's header is at 0 and its data at 512, big's header is at 1024 and its data at 1536;
    // the shown positions are stream offsets.
    std::string bytes = Archive().File("small", "s").File("big", big).End().Bytes();

    // The clock moves 150 ms per chunk: a refresh after every second chunk.
    RecordingProgress progress(150);
    MemoryTarget target;
    ASSERT_EQ(Untar(bytes, target, &progress).status, UntarStatus::kSucceeded);
    // Chunks 2, 4 and 6 of big get no refresh, and the end of big adds none.
    std::vector<std::int64_t> expected = {
        512,   // start of "small"
        513,   // its only chunk: the first always refreshes
        1536,  // start of "big"
        1536 + 1 * kTarCopyChunkSize,
        1536 + 3 * kTarCopyChunkSize,
        1536 + 5 * kTarCopyChunkSize,
    };
    EXPECT_EQ(progress.shown, expected);
}

}  // namespace
}  // namespace qln
