// Archives of real tar writers (GNU tar in its own and in ustar format, bsdtar, Python's
// tarfile), gzip-compressed, read through zlib and written to disk: each gives back the
// tree it was made from, long paths included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "jre/gz_stream.h"
#include "jre/tar_reader.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

// Creates entries below a host directory; the reader's "\" separators become "/".
class HostTarget : public TarTarget {
  public:
    explicit HostTarget(fs::path root) : root_(std::move(root)) {}

    // mkdir's result is not checked, so a directory that already exists passes silently; 0755 lets
    // the owner write and everyone read and search.
    void MakeDirectory(const char* path) override { mkdir(HostPath(path).c_str(), 0755); }

    std::unique_ptr<TarOutputFile> CreateOutputFile(const char* path) override {
        // "wb" truncates any existing file at that path, and a failed open returns null so the
        // caller sees the failure.
        FILE* file = std::fopen(HostPath(path).c_str(), "wb");
        if (file == nullptr) return nullptr;
        return std::make_unique<File>(file);
    }

  private:
    // File owns its FILE*. Close clears the pointer so the destructor does not close it again, and
    // a File destroyed without Close still closes its stream.
    class File : public TarOutputFile {
      public:
        explicit File(FILE* file) : file_(file) {}
        ~File() override {
            if (file_) std::fclose(file_);
        }
        bool Write(const char* data, std::size_t size) override {
            // A short write or a set error flag gives false, and a zero-byte write gives true.
            return std::fwrite(data, 1, size, file_) == size && !std::ferror(file_);
        }
        bool Close() override {
            // fclose flushes buffered data, so its result reports write errors that Write could
            // not see.
            bool closed = std::fclose(file_) == 0;
            file_ = nullptr;
            return closed;
        }

      private:
        FILE* file_;
    };

    // The path is taken by value so its separators can be rewritten in place; for example,
    // "bin\client\jvm.dll" becomes root/"bin/client/jvm.dll".
    std::string HostPath(std::string path) const {
        for (char& c : path) {
            if (c == '\\') c = '/';
        }
        return (root_ / path).string();
    }

    fs::path root_;
};

// Relative path -> size and CRC-32 of every regular file; directories map to "<dir>".
std::map<std::string, std::string> TreeOf(const fs::path& root) {
    // std::map keeps the paths sorted, so two trees compare with operator== whatever order the
    // iterator visits them in.
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        std::string relative = fs::relative(entry.path(), root).generic_string();
        // Links are dropped before the other checks, because is_directory and is_regular_file
        // follow links. The link in the source and whatever extraction makes for it never take
        // part in the comparison.
        if (entry.is_symlink()) continue;
        if (entry.is_directory()) {
            tree[relative] = "<dir>";
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string data(std::istreambuf_iterator<char>(in), {});
            // CRC seeded with 0, so the empty lib/empty.properties maps to "0 bytes, crc 0".
            unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                      static_cast<uInt>(data.size()));
            tree[relative] = std::to_string(data.size()) + " bytes, crc " + std::to_string(crc);
        }
    }
    return tree;
}

void WriteFile(const fs::path& path, const std::string& content) {
    // The parents are made first so deep files need no separate directory calls; the temporary
    // stream is closed at the end of the statement.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

bool HasProgram(const char* name) {
    // `command -v` exits 0 only when the shell finds the name, and its output is discarded.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class TarWriters : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the six X in place, so the pattern must be a writable array; each test
        // gets its own directory.
        char pattern[] = "/tmp/qln_tar_writers.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work_ = pattern;
    }
    // Sources, archives and extracted trees all sit under work_, so one call removes them all.
    void TearDown() override { fs::remove_all(work_); }

    // A runtime-like tree; `unsplittable` adds a file name longer than the name field,
    // which plain ustar cannot store.
    fs::path MakeTree(const std::string& name, bool unsplittable) {
        fs::path root = work_ / name;
        std::string binary;
        // Bytes that change along the file, so a shifted or misplaced block changes the CRC.
        for (int i = 0; i < 100000; ++i) binary += static_cast<char>((i * 131) ^ (i >> 7));
        WriteFile(root / "bin" / "java.exe", binary);
        // 32768 bytes is a whole number of 512-byte tar blocks, 513 is one byte past a block, and
        // empty.properties has none.
        WriteFile(root / "bin" / "client" / "jvm.dll", binary.substr(0, 32768));
        WriteFile(root / "lib" / "rt.jar", binary.substr(0, 513));
        WriteFile(root / "lib" / "empty.properties", "");
        fs::create_directories(root / "lib" / "empty-directory");
        // The directory part is 93 characters; with "./" and "/santuario.md" it reaches 108, past
        // ustar's 100-byte name field. The 110 'n' file name is 114 characters, too long for the
        // name field whatever split is chosen.
        const std::string deep =
            "legal/java.xml.crypto.with.a.rather.long.module.name/"
            "and-a-directory-that-makes-the-path-long";
        WriteFile(root / deep / "santuario.md", "under a ustar prefix or a long name");
        if (unsplittable) {
            WriteFile(root / deep / (std::string(110, 'n') + ".txt"), "only by long name");
        }
        // The relative target stays inside bin; TreeOf skips links, so only the writers' handling
        // of them is exercised.
        fs::create_symlink("java.exe", root / "bin" / "java-link");
        return root;
    }

    std::map<std::string, std::string> Extract(const fs::path& archive) {
        // Each archive extracts into its own directory, named after the archive.
        fs::path target = work_ / ("out-" + archive.filename().string());
        fs::create_directories(target);
        GzTarStream stream(archive.c_str());
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(stream.Opened());
        HostTarget host(target);
        EXPECT_EQ(UntarStream(stream, host, nullptr).status, UntarStatus::kSucceeded) << archive;
        return TreeOf(target);
    }

    fs::path work_;
};

TEST_F(TarWriters, EveryWriterGivesBackTheSameTree) {
    struct Writer {
        const char* program;
        const char* command;  // %1$s archive, %2$s source directory
        bool unsplittable;
    };
    // %1$s and %2$s are positional, so the Python command can place both paths as argv while the
    // tar commands use them in their own order; the single quotes keep each path one shell word.
    const Writer writers[] = {
        {"tar", "tar --format=gnu -czf '%1$s' -C '%2$s' .", true},
        {"tar", "tar --format=ustar -czf '%1$s' -C '%2$s' .", false},
        {"bsdtar", "bsdtar -czf '%1$s' -C '%2$s' .", true},
        {"python3",
         "/usr/bin/python3 -c 'import sys, tarfile\n"
         "with tarfile.open(sys.argv[1], \"w:gz\") as t: t.add(sys.argv[2], arcname=\"jre\")' "
         "'%1$s' '%2$s'",
         true},
    };
    int index = 0;
    for (const Writer& writer : writers) {
        // A missing program counts as a failure, not a skip, and the loop goes on to the other
        // writers.
        if (!HasProgram(writer.program)) {
            ADD_FAILURE() << writer.program << " is not installed";
            continue;
        }
        fs::path source = MakeTree("src" + std::to_string(index), writer.unsplittable);
        // index is advanced only after both names use it, so the first writer gets src0 and
        // archive0.tar.gz.
        fs::path archive = work_ / ("archive" + std::to_string(index++) + ".tar.gz");
        char command[1024];
        std::snprintf(command, sizeof command, writer.command, archive.c_str(), source.c_str());
        ASSERT_EQ(std::system(command), 0) << command;

        std::map<std::string, std::string> extracted = Extract(archive);
        // Python's archive holds the tree under "jre/".
        fs::path root = work_ / ("out-" + archive.filename().string());
        // For the other writers the tree lies at the root of the output directory.
        if (extracted.count("jre")) extracted = TreeOf(root / "jre");
        EXPECT_EQ(extracted, TreeOf(source)) << command;
        // operator[] inserts an empty value when the file is missing, so a lost long name shows up
        // here as "" against the expected 17 bytes of "only by long name".
        if (writer.unsplittable) {
            EXPECT_EQ(
                extracted["legal/java.xml.crypto.with.a.rather.long.module.name/"
                          "and-a-directory-that-makes-the-path-long/" +
                          std::string(110, 'n') + ".txt"],
                "17 bytes, crc " + std::to_string(crc32(
                                       0, reinterpret_cast<const Bytef*>("only by long name"), 17)))
                << command;
        }
    }
}

}  // namespace
}  // namespace qln
