/*
 * Windows tests for finding the data a builder appends after this executable's image and for
 * reading the block stored there. ModulePath and OpenOwnModule name and open the running program.
 * AppendedDataStart works out the end of the image from the file's bytes, while SeekAppendedData
 * moves an open handle to the same point. A test installer is made by cutting the test program at
 * that point and appending a WriteBlock block. The read functions then take its fields one after
 * another, so they must follow the layout in order.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/appended_data_win.h"
#include "config/block_format.h"

namespace qln {
namespace {

std::vector<uint8_t> ReadWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Moving by zero from FILE_CURRENT reports the position without changing it.
int64_t Position(HANDLE file) {
    LARGE_INTEGER zero, position;
    zero.QuadPart = 0;
    SetFilePointerEx(file, zero, &position, FILE_CURRENT);
    return position.QuadPart;
}

// A file removed when the test ends.
class ScratchFile {
  public:
    explicit ScratchFile(const std::vector<uint8_t>& bytes) {
        char directory[MAX_PATH];
        GetTempPathA(sizeof directory, directory);
        // With 0 as the unique number, GetTempFileNameA creates a new empty file with a unique
        // name, which the stream then overwrites.
        GetTempFileNameA(directory, "qbk", 0, path_);
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~ScratchFile() { DeleteFileA(path_); }
    const char* path() const { return path_; }

  private:
    char path_[MAX_PATH];
};

struct OpenedFile {
    explicit OpenedFile(const char* path)
        : file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr)) {}
    ModuleFile file;
};

TEST(ModulePath, NamesThisExecutableWithCollapsedBackslashes) {
    const char* path = ModulePath();
    // Comparing pointers checks that the same buffer is returned on every call.
    EXPECT_EQ(path, ModulePath()) << "the same buffer on every call";
    char expected[MAX_PATH];
    GetModuleFileNameA(nullptr, expected, sizeof expected);
    const std::string text = path;
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(_stricmp(text.c_str() + text.size() - 4, ".exe"), 0) << text;
    // The search starts at index 2 so that the leading pair of a UNC path does not count.
    EXPECT_EQ(text.find("\\\\", 2), std::string::npos) << text;
    EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << text;
    EXPECT_EQ(std::strchr(path, '?'), nullptr) << text;
    // Its own handle reads the same bytes as the module file.
    ModuleFile own = OpenOwnModule();
    char mz[2] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(own.Get(), mz, 2, &got, nullptr));
    // Every PE file begins with the bytes "MZ".
    EXPECT_EQ(std::string(mz, 2), "MZ");
}

TEST(ModulePath, CollapseBackslashesOnNarrowPaths) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"C:\\\\a\\\\\\b.exe", "C:\\a\\b.exe"},
        {"\\\\server\\\\share\\\\x.exe", "\\\\server\\share\\x.exe"},
        {"Z:\\plain\\x.exe", "Z:\\plain\\x.exe"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.in);
        CollapseBackslashes(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(SeekAppendedData, StopsWhereTheLastSectionsRawDataEnds) {
    // This test program itself: not stripped, so data follows its last section.
    const std::vector<uint8_t> image = ReadWholeFile(ModulePath());
    uint64_t expected = 0;
    // The offset is worked out from the file's bytes, then compared with where SeekAppendedData
    // leaves a real handle.
    ASSERT_TRUE(AppendedDataStart(image, expected));
    ModuleFile own = OpenOwnModule();
    SeekAppendedData(own.Get());
    EXPECT_EQ(uint64_t(Position(own.Get())), expected);
}

TEST(Readers, ReadABuiltInstallerFile) {
    // The image part of this program followed by a block, as the builder lays it out.
    std::vector<uint8_t> image = ReadWholeFile(ModulePath());
    uint64_t start = 0;
    ASSERT_TRUE(AppendedDataStart(image, start));
    // Drops whatever already follows the image so that the fresh block starts exactly at the
    // computed offset.
    image.resize(std::size_t(start));
    BlockContents contents;
    contents.entries = {{101, "Demo"}, {2002, "1"}};
    contents.messages = {{20013, u"Wizard \u00e9"}};
    contents.files = {{"a.txt", {1, 2, 3}}};
    const std::vector<uint8_t> block = WriteBlock(contents);
    image.insert(image.end(), block.begin(), block.end());
    ScratchFile installer(image);

    OpenedFile opened(installer.path());
    HANDLE file = opened.file.Get();
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SeekAppendedData(file);
    // The header has the magic, a 1, an int not checked here, and a length equal to the block size
    // less the header. Then come 2 entries as id and string, 1 message, a zero table count, and
    // the 3-byte file.
    EXPECT_EQ(uint32_t(readInt(file)), kBlockMagic);
    EXPECT_EQ(readInt(file), 1);
    readInt(file);
    EXPECT_EQ(readLong(file), int64_t(block.size() - kBlockHeaderSize));
    EXPECT_EQ(readInt(file), 2);
    EXPECT_EQ(readInt(file), 101);
    EXPECT_EQ(readString(file), "Demo");
    EXPECT_EQ(readInt(file), 2002);
    EXPECT_EQ(readString(file), "1");
    EXPECT_EQ(readInt(file), 1);
    EXPECT_EQ(readInt(file), 20013);
    EXPECT_EQ(readWString(file), u"Wizard \u00e9");
    EXPECT_EQ(readInt(file), 0);  // no language tables
    EXPECT_EQ(readLong(file), 3);
    // Bytes 1 and 2 masked with 0x88 are 0x89 and 0x8A, read little-endian as 0x8A89.
    EXPECT_EQ(readShort(file), int16_t(0x8A89));  // 1 ^ 0x88, 2 ^ 0x88
}

}  // namespace
}  // namespace qln
