// Temporary names, the launcher directory, clean-up and the file-system side of the path
// utilities, against the real file system.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which they need
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/appended_data_win.h"
#include "config/paths_win.h"
#include "config/temp_dir_win.h"

namespace qln {
namespace {

// Exercises the launcher's temporary-name, directory-emptying, access-control and path-resolution
// functions on the real file system. Each fixture test gets a fresh directory under the system
// temporary path, named by process ID, and UseTempPath may point TMP and TEMP at it. TearDown
// restores both variables and deletes the whole tree with wide calls. The small helpers check
// attributes, write files and lower-case text, so that Windows paths, which ignore case, compare
// equal. ReadDacl, WellKnownSid and ProcessUserSid turn the launcher directory's access list into
// SID strings to compare with the expected accounts.
bool IsDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A missing path and a directory both give false, so EXPECT_FALSE(IsFile(...)) also passes once a
// file has been deleted.
bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Binary mode writes the text without newline translation. A failed ASSERT here returns from this
// helper only, not from the calling test.
void WriteFileText(const std::string& path, const char* text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text, file);
    std::fclose(file);
}

std::string Lower(std::string text) {
    // Lower-cases in place over the whole length. An empty string passes a length of 0, so nothing
    // is touched.
    CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// A private directory under the system temporary path, removed with everything in it.
class ScratchDirectory : public testing::Test {
  protected:
    // The process ID in the name keeps test processes running at the same time apart.
    // CreateDirectoryA fails if the directory already exists, which stops the test at once.
    void SetUp() override {
        char temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
        root_ = std::string(temp) + "qln_temp_dir_test_" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
        // The variables are saved before any test changes them, so TearDown can put back the
        // values the process started with.
        savedTmp_ = Environment("TMP");
        savedTemp_ = Environment("TEMP");
    }
    void TearDown() override {
        RestoreEnvironment("TMP", savedTmp_);
        RestoreEnvironment("TEMP", savedTemp_);
        RemoveTree(root_);
    }

    // Adds exactly one backslash and no check, so Path("flat\\") keeps its trailing separator.
    std::string Path(const char* relative) const { return root_ + "\\" + relative; }

    // Points the process's temporary path at dir (GetTempPathA reads TMP first).
    void UseTempPath(const std::string& dir) {
        // Both are set so the result does not depend on which of the two variables the process
        // already had.
        SetEnvironmentVariableA("TMP", dir.c_str());
        SetEnvironmentVariableA("TEMP", dir.c_str());
    }

    std::string root_;

  private:
    static std::string Environment(const char* name) {
        char value[MAX_PATH + 1];
        DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
        // GetEnvironmentVariableA returns 0 when the variable is unset, and the required size when
        // the buffer is too small. Both cases give an empty string here.
        return length > 0 && length < sizeof value ? value : std::string();
    }
    static void RestoreEnvironment(const char* name, const std::string& value) {
        // An empty saved value deletes the variable rather than setting it to an empty string.
        SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
    }
    // Wide calls, so that names outside the ANSI code page are removed as well.
    static void RemoveTree(const std::string& dir) {
        // Each char is widened on its own, which keeps ASCII paths such as the scratch root
        // unchanged.
        RemoveTreeW(std::wstring(dir.begin(), dir.end()));
    }
    static void RemoveTreeW(const std::wstring& dir) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = data.cFileName;
                // Skipping the two dot entries keeps the recursion from climbing back into the
                // directory itself or its parent.
                if (name == L"." || name == L"..") continue;
                std::wstring child = dir + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTreeW(child);
                } else {
                    DeleteFileW(child.c_str());
                }
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        // Removal runs only after the children are gone, because RemoveDirectoryW succeeds only on
        // an empty directory.
        RemoveDirectoryW(dir.c_str());
    }

    std::string savedTmp_;
    std::string savedTemp_;
};

using EmptyDirectoryTest = ScratchDirectory;

TEST_F(EmptyDirectoryTest, DescendsOneLevelOnly) {
    // tree/file.txt, tree/sub/inner.txt, tree/sub/empty/, tree/deep/nested/leaf.txt
    const std::string tree = Path("tree");
    ASSERT_TRUE(CreateDirectoryA(tree.c_str(), nullptr));
    WriteFileText(tree + "\\file.txt", "x");
    ASSERT_TRUE(CreateDirectoryA((tree + "\\sub").c_str(), nullptr));
    WriteFileText(tree + "\\sub\\inner.txt", "y");
    ASSERT_TRUE(CreateDirectoryA((tree + "\\sub\\empty").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((tree + "\\deep").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((tree + "\\deep\\nested").c_str(), nullptr));
    WriteFileText(tree + "\\deep\\nested\\leaf.txt", "z");

    // Trace: file.txt goes; sub loses inner.txt and empty/ and is then removed. deep holds nested,
    // which still holds leaf.txt, so neither nested nor deep can go.
    EmptyDirectory(tree.c_str(), true);

    EXPECT_TRUE(IsDirectory(tree));  // the directory itself is the caller's to remove
    EXPECT_FALSE(IsFile(tree + "\\file.txt"));
    EXPECT_FALSE(IsDirectory(tree + "\\sub"));  // files and empty directories inside go
    // Two levels down nothing is deleted, so "deep" cannot be removed.
    EXPECT_TRUE(IsFile(tree + "\\deep\\nested\\leaf.txt"));
    EXPECT_TRUE(IsDirectory(tree + "\\deep"));
}

// The fatal exit's form: an extracted runtime lies several levels deep.
TEST_F(EmptyDirectoryTest, TreeFormEmptiesEveryLevel) {
    const std::string tree = Path("whole");
    ASSERT_TRUE(CreateDirectoryA(tree.c_str(), nullptr));
    std::string directory = tree;
    for (const char* level : {"\\jre", "\\lib", "\\server", "\\deeper"}) {
        directory += level;
        ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr));
        WriteFileText(directory + "\\file.txt", "x");
    }
    WriteFileText(tree + "\\top.txt", "y");

    // Each of the four nested levels holds a file, so nothing can be removed unless every level is
    // emptied from the bottom up.
    EmptyDirectoryTree(tree.c_str());

    EXPECT_TRUE(IsDirectory(tree));
    EXPECT_FALSE(IsDirectory(tree + "\\jre"));
    EXPECT_FALSE(IsFile(tree + "\\top.txt"));
}

TEST_F(EmptyDirectoryTest, WithoutRecursionKeepsNonEmptySubdirectories) {
    const std::string tree = Path("flat\\");  // a trailing backslash is accepted
    ASSERT_TRUE(CreateDirectoryA(tree.c_str(), nullptr));
    WriteFileText(tree + "a.txt", "x");
    ASSERT_TRUE(CreateDirectoryA((tree + "full").c_str(), nullptr));
    WriteFileText(tree + "full\\b.txt", "y");
    ASSERT_TRUE(CreateDirectoryA((tree + "empty").c_str(), nullptr));

    // Without recursion, files and empty subdirectories go, while full keeps b.txt and so stays.
    EmptyDirectory(tree.c_str(), false);

    EXPECT_FALSE(IsFile(tree + "a.txt"));
    EXPECT_FALSE(IsDirectory(tree + "empty"));
    EXPECT_TRUE(IsFile(tree + "full\\b.txt"));
}

TEST_F(EmptyDirectoryTest, IgnoresEmptyAndDotPrefixedPaths) {
    // Work one level inside the scratch directory, so that every tried path, "..\\" too,
    // names something inside it even if the guard failed.
    ASSERT_TRUE(CreateDirectoryA(Path("child").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(Path("child\\inner").c_str(), nullptr));
    WriteFileText(Path("keep.txt"), "x");
    WriteFileText(Path("child\\keep.txt"), "x");
    WriteFileText(Path("child\\inner\\keep.txt"), "x");
    char previous[MAX_PATH + 1];
    ASSERT_GT(GetCurrentDirectoryA(sizeof previous, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(Path("child").c_str()));

    // With the current directory set to child, "." and ".\\" name child, ".\\inner" names inner,
    // and ".." names the scratch root. Since every keep.txt survives, each of these paths, and the
    // empty one, was left alone.
    for (const char* path : {"", ".", ".\\", ".\\inner", "..", "..\\child"}) {
        EmptyDirectory(path, true);
    }
    // The current directory is process-wide, so it is restored before the checks, which could
    // otherwise end the test early and leave it changed.
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(IsFile(Path("keep.txt")));
    EXPECT_TRUE(IsFile(Path("child\\keep.txt")));
    EXPECT_TRUE(IsFile(Path("child\\inner\\keep.txt")));
}

using TempNameTest = ScratchDirectory;

TEST_F(TempNameTest, FindTempPathCreatesTheDirectoryAndEndsWithBackslash) {
    const std::string missing = Path("not_yet");
    UseTempPath(missing);
    char buffer[kPathBufferSize];
    // The temporary path points at a directory that does not exist yet. FindTempPath must create
    // it and return it with a trailing backslash.
    FindTempPath(buffer);
    EXPECT_EQ(Lower(buffer), Lower(missing + "\\"));
    EXPECT_TRUE(IsDirectory(missing));
}

TEST_F(TempNameTest, FindTempPathFallsBackWhenTheAnsiFormLosesCharacters) {
    // A CJK character has no form in the Western ANSI code page, so the narrow path holds "?".
    std::wstring wide(root_.begin(), root_.end());
    // Appends a single CJK character as the last directory name, which exists only in the wide
    // form.
    wide += L"\\\x4E2D";
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
    SetEnvironmentVariableW(L"TMP", wide.c_str());
    SetEnvironmentVariableW(L"TEMP", wide.c_str());
    char buffer[kPathBufferSize];
    FindTempPath(buffer);
    char windowsDirectory[MAX_PATH + 1];
    GetWindowsDirectoryA(windowsDirectory, sizeof windowsDirectory);
    // Instead of a path holding "?", the result must be the Windows directory's temp subdirectory,
    // with no "?" anywhere.
    EXPECT_EQ(Lower(buffer), Lower(std::string(windowsDirectory) + "\\temp\\"));
    EXPECT_EQ(std::strchr(buffer, '?'), nullptr);
}

TEST_F(TempNameTest, MakeTempFileNameLeavesAnEmptyFileInTheTempPath) {
    UseTempPath(root_);
    char first[kPathBufferSize];
    char second[kPathBufferSize];
    MakeTempFileName(first);
    // Each call must leave a distinct, existing file whose name starts with "trw" directly in the
    // temporary path.
    MakeTempFileName(second);
    EXPECT_STRNE(first, second);
    for (const char* name : {first, second}) {
        std::string text = name;
        EXPECT_EQ(Lower(text).rfind(Lower(root_ + "\\trw"), 0), 0u) << text;
        EXPECT_TRUE(IsFile(text)) << text;
    }
}

TEST_F(TempNameTest, CreateLauncherTempDirMakesAFreshDirectoryBesideTheTempName) {
    UseTempPath(root_);
    TempDirectory LauncherTempDir;
    // createdHere must be set, and the path must start with root\trw and contain ".tmp_dir".
    CreateLauncherTempDir(LauncherTempDir);
    EXPECT_TRUE(LauncherTempDir.createdHere);
    std::string dir = LauncherTempDir.path;
    EXPECT_TRUE(IsDirectory(dir)) << dir;
    EXPECT_EQ(Lower(dir).rfind(Lower(root_ + "\\trw"), 0), 0u) << dir;
    EXPECT_NE(dir.find(".tmp_dir"), std::string::npos) << dir;
}

// The SID of a well-known account as text.
std::string WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    // Any failure gives an empty string, which then matches no SID in the comparisons.
    if (!CreateWellKnownSid(type, nullptr, sid, &size)) return "";
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "";
    std::string result = text;
    // The string from ConvertSidToStringSidA is allocated by the system and must be freed with
    // LocalFree.
    LocalFree(text);
    return result;
}

std::string ProcessUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
    // The TOKEN_USER record and the SID it points to both land in this buffer, so the token can be
    // closed before the SID is converted.
    BYTE buffer[512];
    DWORD size = 0;
    BOOL ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    char* text = nullptr;
    if (!ok || !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        return "";
    }
    std::string result = text;
    LocalFree(text);
    return result;
}

// Whether the DACL of path is protected, and the SIDs its allowing entries name.
bool ReadDacl(const std::string& path, bool& isProtected, std::vector<std::string>& sids) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // The dacl pointer points into descriptor, so only descriptor is freed, once the loop has
    // finished with the entries.
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    sids.clear();
    // A null DACL leaves the list empty instead of dereferencing it.
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) continue;
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
            // Entries of any other type are listed under a placeholder that matches no expected
            // SID, so they fail the membership check.
            sids.push_back("not an allowing entry");
            continue;
        }
        char* text = nullptr;
        if (ConvertSidToStringSidA(&ace->SidStart, &text)) {
            sids.push_back(text);
            LocalFree(text);
        }
    }
    LocalFree(descriptor);
    return true;
}

// Wine keeps no security descriptor of a file: it maps the DACL to the Unix permission bits
// and reports owner, SYSTEM and (for world bits) Everyone back. Protection and inheritance
// can only be read on Windows.
bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Looks only for this export in ntdll, without calling it.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Another local user must not be able to add files: the directory grants access to the user,
// SYSTEM and the Administrators only, inherits nothing from the (possibly shared) temporary
// directory, and hands the same entries to what is created inside.
TEST_F(TempNameTest, CreateLauncherTempDirGrantsAccessToTheUserSystemAndAdministratorsOnly) {
    UseTempPath(root_);
    TempDirectory dir;
    CreateLauncherTempDir(dir);
    ASSERT_TRUE(dir.createdHere);
    const std::string user = ProcessUserSid();
    const std::vector<std::string> expected = {user, WellKnownSid(WinLocalSystemSid),
                                               WellKnownSid(WinBuiltinAdministratorsSid)};
    bool isProtected = false;
    std::vector<std::string> sids;
    ASSERT_TRUE(ReadDacl(dir.path, isProtected, sids));
    // These membership checks hold on both systems. The order, the exact list and protection are
    // checked only on Windows.
    EXPECT_NE(std::find(sids.begin(), sids.end(), user), sids.end());
    for (const std::string& sid : sids) {
        EXPECT_NE(std::find(expected.begin(), expected.end(), sid), expected.end()) << sid;
    }
    if (RunningUnderWine()) return;

    EXPECT_TRUE(isProtected);
    // The entries must be exactly user, SYSTEM and Administrators, in that order.
    EXPECT_EQ(sids, expected);
    const std::string inner = std::string(dir.path) + "\\lib";
    ASSERT_TRUE(CreateDirectoryA(inner.c_str(), nullptr));
    ASSERT_TRUE(ReadDacl(inner, isProtected, sids));
    // A subdirectory made with default security must carry the same three entries, which shows
    // they are handed on to what is created inside.
    EXPECT_EQ(sids, expected);
}

TEST_F(TempNameTest, CommunicationNameUsesTheTempPath) {
    UseTempPath(root_);
    char buffer[kPathBufferSize];
    MakeTempCommunicationName(buffer, 7);
    // The number passed in appears in the name after "trw_p", directly in the temporary path.
    EXPECT_EQ(Lower(buffer), Lower(root_ + "\\trw_p7.tmp"));
}

using PathExistsTest = ScratchDirectory;

TEST_F(PathExistsTest, FindsFilesDirectoriesAndDriveRoots) {
    WriteFileText(Path("present.txt"), "x");
    EXPECT_TRUE(PathExists(Path("present.txt").c_str()));
    EXPECT_TRUE(PathExists(root_.c_str()));
    EXPECT_FALSE(PathExists(Path("absent.txt").c_str()));
    // Drive roots, including forms with trailing "." parts, must be found. This assumes drive C:
    // exists.
    for (const char* root : {"c:\\", "C:\\.", "c:\\.\\."}) {
        EXPECT_TRUE(PathExists(root)) << root;
    }
}

TEST_F(PathExistsTest, YieldsTheLastWriteTime) {
    const std::string file = Path("timed.txt");
    WriteFileText(file, "x");
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME stamp;
    stamp.dwHighDateTime = 0x01D00000;  // a fixed moment in 2014
    stamp.dwLowDateTime = 0x12345678;
    ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &stamp));
    CloseHandle(handle);

    // Starting from 1 shows that PathExists writes the time. A missing path must reset it to 0.
    uint64_t time = 1;
    EXPECT_TRUE(PathExists(file.c_str(), &time));
    // The 64-bit value is the high word shifted left by 32 bits, OR-ed with the low word.
    EXPECT_EQ(time, (uint64_t{0x01D00000} << 32) | 0x12345678);

    time = 1;
    EXPECT_FALSE(PathExists(Path("absent.txt").c_str(), &time));
    EXPECT_EQ(time, 0u);
}

TEST(ResolvePathTest, RelativePathsFollowTheBaseFileOrTheExecutable) {
    char out[kPathBufferSize];
    // The source literal holds two backslashes after lib, and the result holds one. The relative
    // part is joined to the base file's directory, C:\inst\dir\.
    ResolvePath(out, "lib\\\\a.jar", "C:\\inst\\dir\\setup.exe");
    EXPECT_STREQ(out, "C:\\inst\\dir\\lib\\a.jar");

    ResolvePath(out, "D:\\abs\\b.jar", "C:\\inst\\setup.exe");
    EXPECT_STREQ(out, "D:\\abs\\b.jar");

    std::string module = ModulePath();
    std::string moduleDirectory = module.substr(0, module.rfind('\\') + 1);
    // A null base makes relative paths start from the executable's directory.
    ResolvePath(out, "x.cfg", nullptr);
    EXPECT_EQ(std::string(out), moduleDirectory + "x.cfg");

    // In place: the output buffer may be the input.
    std::snprintf(out, sizeof out, "%s", "y.cfg");
    ResolvePath(out, out, "C:\\base\\f.txt");
    EXPECT_STREQ(out, "C:\\base\\y.cfg");
}

TEST(ResolvePathTest, ListResolvesEveryEntryAgainstTheExecutable) {
    std::string module = ModulePath();
    std::string dir = module.substr(0, module.rfind('\\') + 1);
    char out[kPathBufferSize];
    // Empty entries and leading or trailing semicolons are dropped. The relative a.jar gets the
    // executable's directory, the absolute entry stays as given, and the rest are joined by single
    // semicolons.
    ResolvePathList(out, ";a.jar;;C:\\b.jar;");
    EXPECT_EQ(std::string(out), dir + "a.jar;C:\\b.jar");
}

TEST(ResolveFullPathTest, NormalisesAndLowerCasesUnlessAskedToKeepCase) {
    char out[kPathBufferSize];
    // "Dir\..\." collapses away, and with false the whole result, drive letter included, is
    // lower-cased.
    ResolveFullPath(out, "C:\\Some\\Dir\\..\\.\\File.TXT", false);
    EXPECT_STREQ(out, "c:\\some\\file.txt");

    ResolveFullPath(out, "C:\\Some\\Dir\\..\\File.TXT", true);
    EXPECT_STREQ(out, "C:\\Some\\File.TXT");

    // Relative paths start from the executable's directory.
    std::string module = ModulePath();
    std::string dir = module.substr(0, module.rfind('\\') + 1);
    ResolveFullPath(out, "Sub\\..\\Name.Ext", false);
    EXPECT_EQ(std::string(out), Lower(dir + "name.ext"));
}

}  // namespace
}  // namespace qln
