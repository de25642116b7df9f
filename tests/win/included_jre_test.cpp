// Extraction of a gz-compressed tar archive into a directory on disk, as the launcher does
// with "jre.tar.gz" inside its temporary directory (the current directory, on drive C:).
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../unit/tar_builder.h"
#include "jre/included_jre_win.h"
#include "res/resource.h"
#include "scratch_tree.h"
#include "search_test_support.h"

namespace qln {
namespace {

using tar_builder::Archive;

// Returns "<missing>" for a file that cannot be opened. This keeps an absent file distinct from an
// empty one when a test compares against "" or "sentinel".
std::string ReadWhole(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    // The loop reads 4096-byte chunks until ReadFile fails or reports zero bytes, which marks the
    // end of the file.
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        content.append(buffer, got);
    }
    CloseHandle(file);
    return content;
}

bool WriteWhole(const std::string& path, const std::string& content) {
    // CREATE_ALWAYS truncates an existing file, so a rewrite leaves no old bytes behind.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok =
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    CloseHandle(file);
    return ok;
}

bool WriteGz(const std::string& path, const std::string& content) {
    gzFile file = gzopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // gzwrite returns the number of uncompressed bytes it took.
    bool ok = gzwrite(file, content.data(), static_cast<unsigned>(content.size())) ==
              static_cast<int>(content.size());
    // gzclose runs before the test of ok, so the file is closed even after a short write. Its Z_OK
    // result also counts, because closing flushes the compressed data and the trailer.
    return gzclose(file) == Z_OK && ok;
}

// Names below `directory` (recursively, "\"-separated, directories with a trailing "\").
std::vector<std::string> Listing(const std::string& directory, const std::string& prefix = "") {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((directory + "\\*").c_str(), &data);
    // A directory that does not exist yields an empty listing.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A directory is listed with a trailing backslash, followed by its children carrying
            // the same prefix, for example "bin\\" and then "bin\\client\\".
            names.push_back(prefix + name + "\\");
            for (const std::string& child : Listing(directory + "\\" + name, prefix + name + "\\"))
                names.push_back(child);
        } else {
            names.push_back(prefix + name);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // The final sort puts the merged child entries in order with their siblings. This gives the
    // fixed order the tests compare against.
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch directory on drive C: that is the current directory during the test, as the
// launcher's temporary directory is during the extraction.
class UntarGzTest : public testing::Test {
  protected:
    void SetUp() override {
        // The saved directory is restored in TearDown before RemoveTree. Windows does not remove a
        // directory that is the process's current directory.
        GetCurrentDirectoryA(sizeof savedDirectory_, savedDirectory_);
        tag_ = "qln_untar_" + std::to_string(GetCurrentProcessId());
        root_ = "C:\\" + tag_;
        // Leftovers from an earlier run with the same process id are cleared first, because
        // CreateDirectoryA fails on an existing directory.
        scratch_tree::RemoveTree(root_);
        ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
        ASSERT_TRUE(SetCurrentDirectoryA(root_.c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryA(savedDirectory_);
        scratch_tree::RemoveTree(root_);
    }

    // Writes "jre.tar.gz" and extracts it into a fresh "jre".
    bool Untar(const std::string& tar, HWND dialog = nullptr, std::int64_t expected = 0) {
        // Each call starts from an empty "jre". The relative names "jre.tar.gz" and "jre" resolve
        // against the current directory, which is root_.
        scratch_tree::RemoveTree(root_ + "\\jre");
        EXPECT_TRUE(WriteGz(root_ + "\\jre.tar.gz", tar));
        EXPECT_TRUE(CreateDirectoryA("jre", nullptr));
        return UntarGz("jre.tar.gz", "jre", dialog, expected);
    }

    char savedDirectory_[MAX_PATH] = {};
    std::string tag_;
    std::string root_;
};

TEST_F(UntarGzTest, WritesDirectoriesAndFilesBelowTheTarget) {
    std::string big(100000, '\0');
    // Mixing i * 31 with i >> 9 keeps the pattern from repeating every 256 bytes. A block written
    // at the wrong offset then changes the content. The 100000 bytes span many 512-byte tar
    // blocks.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + (i >> 9));
    Archive archive;
    archive.Directory("bin/")
        .Directory("bin/client/")
        .File("bin/java.exe", big)
        .File("bin/client/jvm.dll", "jvm")
        .File("empty.txt", "")
        .Directory("lib/")
        .LongName("lib/" + std::string(120, 'l') + ".jar")
        .File("cut-name", "long")
        .End();
    // LogTail captures the log lines written from here on.
    search_test::LogTail log;
    ASSERT_TRUE(Untar(archive.Bytes()));
    EXPECT_EQ(ReadWhole("jre\\bin\\java.exe"), big);
    EXPECT_EQ(ReadWhole("jre\\bin\\client\\jvm.dll"), "jvm");
    EXPECT_EQ(ReadWhole("jre\\empty.txt"), "");
    const std::string longName = "lib\\" + std::string(120, 'l') + ".jar";
    EXPECT_EQ(ReadWhole("jre\\" + longName), "long");
    EXPECT_EQ(Listing("jre"),
              (std::vector<std::string>{"bin\\", "bin\\client\\", "bin\\client\\jvm.dll",
                                        "bin\\java.exe", "empty.txt", "lib\\", longName}));
    EXPECT_TRUE(log.Contains("extracting bin\\java.exe (size 100000)"));
    EXPECT_TRUE(log.Contains("untaring JRE was successful"));
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    // The extraction must leave the current directory as it found it.
    EXPECT_EQ(std::string(current), root_) << "the current directory stays";
}

TEST_F(UntarGzTest, ReportsAMissingOrDamagedArchive) {
    search_test::LogTail log;
    // The absent archive fails at the gzip open, before any tar parsing.
    EXPECT_FALSE(UntarGz("absent.tar.gz", "jre", nullptr, 0));
    EXPECT_TRUE(log.Contains("Could not open gz-file"));

    std::string whole = Archive().File("a", std::string(5000, 'a')).End().Bytes();
    // The archive keeps its 512-byte header and 3000 of the declared 5000 data bytes. The gzip
    // stream itself is whole, so the failure comes from the tar size check, logged as the count
    // read and then the count declared.
    EXPECT_FALSE(Untar(whole.substr(0, 512 + 3000)));
    EXPECT_TRUE(log.Contains("sizes don't match: 3000, 5000"));
    EXPECT_TRUE(log.Contains("untaring JRE was unsuccessful"));

    // A gzip stream cut short is a read error of zlib.
    std::string gz;
    ASSERT_TRUE(WriteGz(root_ + "\\whole.gz", Archive().File("a", "1").End().Bytes()));
    gz = ReadWhole(root_ + "\\whole.gz");
    // Halving the compressed file ends the gzip stream in the middle of its data.
    ASSERT_TRUE(WriteWhole(root_ + "\\cut.tar.gz", gz.substr(0, gz.size() / 2)));
    EXPECT_FALSE(UntarGz("cut.tar.gz", "jre", nullptr, 0));

    // A damaged CRC-32 in the gzip trailer, behind the archive's closing blocks.
    std::string badCrc = gz;
    // The gzip trailer holds the CRC-32 and then the uncompressed size, 4 bytes each. size - 8 is
    // therefore the first CRC byte, and flipping one bit makes the check fail when gzread reaches
    // the end.
    badCrc[badCrc.size() - 8] ^= 0x01;
    ASSERT_TRUE(WriteWhole(root_ + "\\crc.tar.gz", badCrc));
    EXPECT_FALSE(UntarGz("crc.tar.gz", "jre", nullptr, 0));
    EXPECT_TRUE(log.Contains("gzread failed"));
}

// Entries that would land outside "jre" end the extraction as a damaged archive; nothing
// is written outside, neither beside the archive nor at the drive's root.
TEST_F(UntarGzTest, NamesOutsideTheTargetWriteNothing) {
    const std::string sentinel = tag_ + "_sentinel";
    const std::string besideArchive = root_ + "\\" + sentinel;  // ../S, a/../../S, C:S
    const std::string atDriveRoot = "C:\\" + sentinel;          // /S, C:/S
    ASSERT_TRUE(WriteWhole(besideArchive, "sentinel"));
    ASSERT_TRUE(WriteWhole(atDriveRoot, "sentinel"));
    // Each name leaves "jre" differently: parent steps, a parent step hidden behind a
    // subdirectory, a rooted path, a drive-relative name and a drive-absolute name.
    const std::string hostile[] = {"../" + sentinel, "a/../../" + sentinel, "/" + sentinel,
                                   "C:" + sentinel, "C:/" + sentinel};
    for (const std::string& name : hostile) {
        for (bool asDirectory : {false, true}) {
            Archive archive;
            // The entries before the hostile one are written and "last.txt" after it is not. This
            // shows the extraction stops at the hostile entry.
            archive.Directory("a/").File("first.txt", "1");
            if (asDirectory) {
                archive.Directory(name + "_dir");
            } else {
                archive.File(name, "evil");
            }
            archive.File("last.txt", "2").End();
            search_test::LogTail log;
            EXPECT_FALSE(Untar(archive.Bytes())) << name;
            EXPECT_TRUE(log.Contains("entry name outside the target directory")) << name;
            EXPECT_EQ(ReadWhole(besideArchive), "sentinel") << name;
            EXPECT_EQ(ReadWhole(atDriveRoot), "sentinel") << name;
            EXPECT_EQ(GetFileAttributesA((besideArchive + "_dir").c_str()), INVALID_FILE_ATTRIBUTES)
                << name;
            EXPECT_EQ(GetFileAttributesA((atDriveRoot + "_dir").c_str()), INVALID_FILE_ATTRIBUTES)
                << name;
            // The listing shows "a" and "first.txt" extracted while "last.txt" is absent. Nothing
            // new appears beside the archive besides the sentinel.
            EXPECT_EQ(Listing(root_), (std::vector<std::string>{"jre.tar.gz", "jre\\", "jre\\a\\",
                                                                "jre\\first.txt", sentinel}))
                << name;
        }
    }
    // The sentinel beside the archive goes away with root_ in TearDown; the one at the drive root
    // must be deleted here.
    DeleteFileA(atDriveRoot.c_str());
}

// Positions reach the bar as posted messages.
int BarPosition(HWND bar) {
    // Drains this thread's posted messages so that every position sent during the extraction
    // reaches the bar before it is read.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
}

// The bar of a progress dialog moves through 100..200 by the share of the archive read.
TEST_F(UntarGzTest, MovesTheProgressBarThroughTheExtractionBand) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    // The progress class must be registered before CreateWindowExA can create a PROGRESS_CLASSA
    // window.
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // The bar is a child of the dialog handed to UntarGz and carries the control id
    // IDC_PROGRESS_BAR.
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 100, 10, dialog,
                               reinterpret_cast<HMENU>(IDC_PROGRESS_BAR), nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    // PBM_SETRANGE takes 16-bit bounds; 0..400 contains the 100..200 band.
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 400));

    std::string tar =
        Archive().File("big", std::string(300000, 'b')).File("last", "x").End().Bytes();
    // The bar is set to 1 before each run, so any position of 100 or more afterwards was set by
    // that run.
    SendMessageA(bar, PBM_SETPOS, 1, 0);
    ASSERT_TRUE(Untar(tar, dialog, static_cast<std::int64_t>(tar.size())));
    int position = BarPosition(bar);
    EXPECT_GE(position, 199);  // the last refresh: "last", past all but the closing blocks
    EXPECT_LE(position, 200);

    SendMessageA(bar, PBM_SETPOS, 1, 0);
    ASSERT_TRUE(Untar(tar, dialog, 0));  // without an expected size the bar rests at 100
    EXPECT_EQ(BarPosition(bar), 100);

    SendMessageA(bar, PBM_SETPOS, 1, 0);
    ASSERT_TRUE(Untar(tar, dialog, 100));  // an expected size too small stops at 200
    // An expected size of 100 bytes is far below what is read, yet the position stays at the
    // band's end.
    EXPECT_EQ(BarPosition(bar), 200);
    DestroyWindow(dialog);
}

}  // namespace
}  // namespace qln
