// java.exe validation against stand-in runtime homes: versions from the registry cache
// or from a hidden "-version" run, the home-to-java.exe rule and the located-runtime keys.
#include "jvm/java_exe.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/config_ids.h"
#include "config/launcher_config.h"
#include "config/paths_win.h"
#include "config/temp_dir_win.h"
#include "jvm/java_exe_win.h"
#include "jvm/jvm_cache.h"
#include "jvm/jvm_cache_win.h"
#include "search_test_support.h"
#include "standin_home.h"

namespace qln {
namespace {

// The size of every path and version buffer handed to the launcher functions here.
constexpr std::size_t kBuffer = 8192;

using search_test::ExeDirectory;
using search_test::RemoveTree;

// Resolves the path the way the launcher does. checkJavaExe returns this form of the path, and
// version cache keys are built from it.
std::string Normalised(const std::string& path) {
    std::vector<char> out(kBuffer, '\0');
    ResolveFullPath(out.data(), path.c_str(), false);
    return out.data();
}

std::string CacheKeyOf(const char* prefix, const std::string& path) {
    std::vector<char> key(kJvmCacheKeyCapacity, '\0');
    // JvmCacheKey reports failure when the key does not fit kJvmCacheKeyCapacity. The expectation
    // flags that case instead of silently using a cut key.
    EXPECT_TRUE(JvmCacheKey(key.data(), key.size(), prefix, path.c_str()));
    return key.data();
}

// A registry value as stored: its type and exact bytes.
struct StoredValue {
    // present separates a missing value from one stored empty.
    bool present = false;
    DWORD type = 0;
    std::string bytes;
};

StoredValue ReadValue(HKEY root, const std::string& key, const char* name) {
    StoredValue value;
    HKEY handle = nullptr;
    // A missing key gives present == false with no type and no bytes.
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return value;
    // A value larger than 512 bytes makes RegQueryValueExA fail with ERROR_MORE_DATA, so it reads
    // as absent.
    char data[512];
    DWORD size = sizeof data;
    if (RegQueryValueExA(handle, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data),
                         &size) == ERROR_SUCCESS) {
        value.present = true;
        // size counts the bytes returned, including a terminator the ANSI reader may have
        // appended.
        value.bytes.assign(data, size);
    }
    RegCloseKey(handle);
    return value;
}

// The number of characters a text value holds as stored, terminator included if any
// (the ANSI reader may add one of its own).
size_t StoredTextLength(HKEY root, const std::string& key, const char* name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0;
    // Widening one char at a time is only right for ASCII names, which are all that is passed
    // here.
    std::wstring wideName(name, name + std::strlen(name));
    DWORD size = 0;
    // With no data buffer the call reports only the stored size in bytes, unconverted. For
    // example, "1.8.0_40" stored without a terminator gives 16 bytes, or 8 characters.
    LONG result = RegQueryValueExW(handle, wideName.c_str(), nullptr, nullptr, nullptr, &size);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS ? size / sizeof(wchar_t) : 0;
}

// The text of a value without any terminator the reader added.
std::string ReadText(HKEY root, const std::string& key, const char* name) {
    std::string bytes = ReadValue(root, key, name).bytes;
    // Only one trailing zero is removed: the terminator the ANSI reader supplies.
    if (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    return bytes;
}

bool KeyExists(HKEY root, const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

FILETIME LastWriteTime(const std::string& path) {
    WIN32_FIND_DATAA data;
    // FindFirstFileA on the exact path reads the last write time from the directory entry without
    // opening the file.
    HANDLE find = FindFirstFileA(path.c_str(), &data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    return data.ftLastWriteTime;
}

std::string StampBytes(const FILETIME& time) {
    std::string bytes(8, '\0');
    // Low dword first, then high dword, each in x86 memory order. This gives the 8 little-endian
    // bytes of the 64-bit time, the layout the cache's REG_BINARY value holds.
    std::memcpy(&bytes[0], &time.dwLowDateTime, 4);
    std::memcpy(&bytes[4], &time.dwHighDateTime, 4);
    return bytes;
}

uint64_t Stamp(const std::string& path) {
    FILETIME time = LastWriteTime(path);
    // FILETIME counts 100-nanosecond ticks; the two halves form one 64-bit stamp, the form
    // QueryJavaVersionWithin takes.
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Moves the file's last write time one hour ahead.
void Touch(const std::string& path) {
    // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs; the file's content stays untouched.
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME time = LastWriteTime(path);
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    // 36,000,000,000 ticks of 100 ns are 3600 seconds, one hour. Adding through QuadPart carries
    // from the low into the high half.
    value.QuadPart += 36000000000ULL;
    time.dwLowDateTime = value.LowPart;
    time.dwHighDateTime = value.HighPart;
    // The null creation and access times are left unchanged; only the last write time moves.
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

// The banner files that QueryJavaVersion leaves in the temporary directory.
std::set<std::string> BannerFiles() {
    std::vector<char> temp(kBuffer, '\0');
    FindTempPath(temp.data());
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    // Collects the names in the temporary directory that start with "trw", the banner files
    // checked for leftovers.
    HANDLE find = FindFirstFileA((std::string(temp.data()) + "trw*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        names.insert(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

struct CheckResult {
    bool accepted;
    std::string path;
    std::string version;
};

class JavaExeTest : public testing::Test {
  protected:
    void SetUp() override {
        // The configuration is global. Tests set these three ids, so each test starts, and ends in
        // TearDown, with them erased.
        ResetConfig();
        // Beside the test executable, so that relative paths can reach it.
        workName_ = "JavaExe_Work_" + std::to_string(GetCurrentProcessId());
        // The work tree sits beside the test executable because relative java.exe paths resolve
        // against that directory.
        work_ = ExeDirectory() + "\\" + workName_;
        RemoveTree(work_);
        ASSERT_TRUE(standin_home::MakeDirectories(work_));
        // The snapshot lets TearDown blame only banner files left by this test.
        bannerFilesBefore_ = BannerFiles();
    }

    void TearDown() override {
        ResetConfig();
        // Each cache and located-runtime key the test registered is deleted again. Located keys
        // may land in either hive, so both are tried.
        for (const std::string& key : cacheKeys_) RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        for (const std::string& key : locatedKeys_) {
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
            RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        }
        RemoveTree(work_);
        EXPECT_EQ(BannerFiles(), bannerFilesBefore_) << "a banner file was left behind";
    }

    static void ResetConfig() {
        for (ConfigId id : {kCfgExecutableType, kCfgAllowBeta, kCfgRequireJdk}) {
            TheLauncherConfig().narrow.erase(id);
        }
    }

    std::string MakeHome(const std::string& name,
                         const standin_home::HomeOptions& options = standin_home::HomeOptions()) {
        const std::string home = work_ + "\\" + name;
        EXPECT_TRUE(standin_home::MakeJavaHome(home, options)) << home;
        return home;
    }

    // The cache key of a java.exe; removed again at the end of the test.
    std::string CacheKey(const std::string& javaExe) {
        // The key is built from the normalised path, so differently written paths to one java.exe
        // share it.
        cacheKeys_.push_back(CacheKeyOf(kJvmVersionCachePrefix, Normalised(javaExe)));
        return cacheKeys_.back();
    }

    std::string LocatedKey(const std::string& javaExe) {
        // Located-runtime keys use the path exactly as given, without normalising it.
        locatedKeys_.push_back(CacheKeyOf(kLocatedJvmsPrefix, javaExe));
        return locatedKeys_.back();
    }

    CheckResult Check(const std::string& javaExe, const char* minimum = "1.5",
                      const char* maximum = "") {
        // The key is registered before the check so TearDown deletes whatever entry the check
        // writes.
        CacheKey(javaExe);
        std::vector<char> path(kBuffer, '\0');
        std::vector<char> version(kBuffer, '\0');
        // The path goes in a writable kBuffer buffer because checkJavaExe writes back the path it
        // settled on, for example the normalised form or javaw.exe.
        std::strcpy(path.data(), javaExe.c_str());
        bool accepted = checkJavaExe(path.data(), version.data(), minimum, maximum, false);
        return {accepted, path.data(), version.data()};
    }

    std::string workName_;
    std::string work_;
    std::vector<std::string> cacheKeys_;
    std::vector<std::string> locatedKeys_;
    std::set<std::string> bannerFilesBefore_;
};

size_t Runs(const std::string& home) { return standin_home::ReadRuns(home + "\\bin").size(); }

// Fails for the first fragment that does not follow the previous one in the log text.
void ExpectLoggedInOrder(const std::string& text, const std::vector<std::string>& fragments) {
    size_t from = 0;
    for (const std::string& fragment : fragments) {
        const size_t at = text.find(fragment, from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "not logged (in this order): " << fragment << "\nlog:\n" << text;
            return;
        }
        // Searching resumes after the end of the last match, so fragments must appear in order and
        // must not overlap.
        from = at + fragment.size();
    }
}

TEST_F(JavaExeTest, VersionIsRunOnceThenTakenFromTheCacheUntilTheFileChanges) {
    const std::string home = MakeHome("jre");
    const std::string javaExe = home + "\\bin\\java.exe";
    // Registering the key first lets the test read the stored values by name.
    const std::string key = CacheKey(javaExe);

    CheckResult first = Check(javaExe);
    EXPECT_TRUE(first.accepted);
    EXPECT_EQ(first.path, Normalised(javaExe));
    EXPECT_EQ(first.version, "1.8.0_40");
    EXPECT_EQ(Runs(home), 1u);

    // The layout every launcher sharing the cache relies on.
    StoredValue stamp = ReadValue(HKEY_CURRENT_USER, key, "LastWriteTime");
    EXPECT_EQ(stamp.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(stamp.bytes, StampBytes(LastWriteTime(javaExe)));
    StoredValue version = ReadValue(HKEY_CURRENT_USER, key, "Version");
    EXPECT_EQ(version.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, key, "Version"), "1.8.0_40");
    // The wide size of 8 characters is exactly "1.8.0_40", so the value is stored with no
    // terminating zero.
    EXPECT_EQ(StoredTextLength(HKEY_CURRENT_USER, key, "Version"), 8u) << "no terminating zero";

    CheckResult second = Check(javaExe);
    EXPECT_TRUE(second.accepted);
    EXPECT_EQ(second.version, "1.8.0_40");
    EXPECT_EQ(Runs(home), 1u) << "a cached version must not start the runtime";

    // Without the cache the runtime runs; the switch is back on for the next check.
    std::vector<char> path(kBuffer, '\0');
    std::strcpy(path.data(), javaExe.c_str());
    EXPECT_TRUE(CheckJavaExeWith(path.data(), "1.5", "", false, false));
    EXPECT_EQ(Runs(home), 2u);
    // The run from the uncached check refreshed the entry, so this check is answered from the
    // cache and the count stays at 2.
    EXPECT_TRUE(Check(javaExe).accepted);
    EXPECT_EQ(Runs(home), 2u);

    // The moved write time no longer matches the stored stamp. The next check must run the runtime
    // again and store the new stamp.
    Touch(javaExe);
    EXPECT_TRUE(Check(javaExe).accepted);
    EXPECT_EQ(Runs(home), 3u);
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, key, "LastWriteTime").bytes,
              StampBytes(LastWriteTime(javaExe)));
}

TEST_F(JavaExeTest, EveryDecisionIsLogged) {
    const std::string javaExe = MakeHome("logged") + "\\bin\\java.exe";
    const std::string normalised = Normalised(javaExe);
    {
        search_test::LogTail log;
        // No entry exists yet, so the version comes from a run, which logs its exit code.
        EXPECT_TRUE(Check(javaExe, "1.5", "1.9").accepted);
        ExpectLoggedInOrder(log.Text(),
                            {"checkJavaExe (" + javaExe + ", [out], 1.5, 1.9, 0)", "file exists",
                             "Exit Code 0", "Java version: 1.8.0_40",
                             "got version from execution 1.8.0_40", "checkJavaExe returning 1"});
    }
    {
        search_test::LogTail log;
        // The normalised path reaches the entry the first check wrote, so the version comes from
        // the registry without a run. 1.8.0_40 is below the minimum 1.9.
        EXPECT_FALSE(Check(normalised, "1.9", "").accepted);
        ExpectLoggedInOrder(log.Text(),
                            {"checkJavaExe (" + normalised + ", [out], 1.9, , 0)", "file exists",
                             "got version from registry 1.8.0_40", "checkJavaExe returning 0"});
        EXPECT_FALSE(log.Contains("Exit Code"));
    }
    {
        search_test::LogTail log;
        EXPECT_FALSE(Check(work_ + "\\missing\\java.exe").accepted);
        ExpectLoggedInOrder(log.Text(), {"file doesn't exist", "checkJavaExe returning 0"});
    }
}

TEST_F(JavaExeTest, CachedVersionIsTestedAgainstTheBounds) {
    const std::string javaExe = MakeHome("jre") + "\\bin\\java.exe";
    // A bound of "1.8" on both sides still admits 1.8.0_40, while a minimum of 1.9 or a maximum of
    // 1.7 rejects it.
    EXPECT_TRUE(Check(javaExe, "1.8", "1.8").accepted);
    EXPECT_FALSE(Check(javaExe, "1.9").accepted);
    EXPECT_FALSE(Check(javaExe, "1.5", "1.7").accepted);
}

TEST_F(JavaExeTest, RuntimeThatCannotRunIsRememberedAsVersion100) {
    standin_home::HomeOptions failing;
    // Two ways to fail: exiting with code 3, or crashing.
    failing.exitCode = 3;
    standin_home::HomeOptions crashing;
    crashing.crash = true;
    const struct {
        const char* name;
        standin_home::HomeOptions options;
    } cases[] = {{"failing", failing}, {"crashing", crashing}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = MakeHome(c.name, c.options);
        const std::string javaExe = home + "\\bin\\java.exe";
        const std::string key = CacheKey(javaExe);

        EXPECT_FALSE(Check(javaExe).accepted);
        // A runtime that cannot report is cached as "1.0.0" together with its stamp, which the
        // default minimum 1.5 rejects.
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, key, "Version"), "1.0.0");
        EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, key, "LastWriteTime").bytes,
                  StampBytes(LastWriteTime(javaExe)));

        CheckResult again = Check(javaExe);
        EXPECT_FALSE(again.accepted);
        EXPECT_EQ(again.version, "1.0.0");
        // The second check finds the stamp unchanged and rejects the runtime by its cached "1.0.0"
        // without starting it.
        EXPECT_EQ(Runs(home), 1u) << "rejected by its cached version without a run";
    }
}

TEST_F(JavaExeTest, BannerRulesOnARealRun) {
    const struct {
        const char* name;
        const char* banner;
        bool accepted;
        const char* version;
    } cases[] = {
        {"notice", "Picked up _JAVA_OPTIONS: -Xmx512m\r\njava version \"1.8.0_40\"\r\n", false, ""},
        {"openjdk", "openjdk version \"11.0.2\" 2019-01-15\r\nOpenJDK Runtime\r\n", true,
         "11.0.2\" 2019-01-1"},
        {"silent", "", false, ""},
        {"unquoted", "java version 1.8.0\r\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin_home::HomeOptions options;
        options.banner = c.banner;
        const std::string home = MakeHome(c.name, options);
        if (c.banner[0] == 0) {
            // MakeHome writes the default banner for an empty one: empty the file again.
            ASSERT_TRUE(standin_home::WriteFileBytes(home + "\\bin\\banner.txt", ""));
        }
        const std::string javaExe = home + "\\bin\\java.exe";
        const std::string key = CacheKey(javaExe);

        // The maximum is "11.0.2", so a banner yielding that version is still in range.
        CheckResult result = Check(javaExe, "1.5", "11.0.2");
        EXPECT_EQ(result.accepted, c.accepted);
        EXPECT_EQ(result.version, c.version);
        // A run that exited with 0 but gave no version is not cached: it runs again.
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, key), c.accepted);
        Check(javaExe, "1.5", "11.0.2");
        // An accepted runtime runs once and is then answered from the cache. An uncached rejection
        // starts it again for the second check.
        EXPECT_EQ(Runs(home), c.accepted ? 1u : 2u);
    }
}

TEST_F(JavaExeTest, HangingRuntimeIsTerminatedAndNotCached) {
    standin_home::HomeOptions options;
    // A 30-second delay is far beyond the 500 ms the query below allows.
    options.delayMs = 30000;
    const std::string home = MakeHome("hanging", options);
    const std::string javaExe = Normalised(home + "\\bin\\java.exe");
    const std::string key = CacheKey(javaExe);

    // "stale" shows that a failed query empties the version buffer.
    char version[kBuffer] = "stale";
    search_test::LogTail log;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(QueryJavaVersionWithin(javaExe.c_str(), Stamp(javaExe), version, 500));
    // Finishing well under the 30-second delay shows the child was terminated, not waited out.
    EXPECT_LT(GetTickCount() - start, 15000u);
    EXPECT_STREQ(version, "");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key));
    EXPECT_EQ(Runs(home), 1u);
    // 259 is STILL_ACTIVE, the exit code Windows reports for a process that has not ended.
    ExpectLoggedInOrder(log.Text(), {"Exit Code 259", "Terminating process"});
    // TearDown checks that the banner file is gone although the child held it open.
}

TEST_F(JavaExeTest, MissingFileOrUnstartableProgramIsRejected) {
    CheckResult missing = Check(work_ + "\\nowhere\\bin\\java.exe");
    EXPECT_FALSE(missing.accepted);
    EXPECT_EQ(missing.version, "");

    // A file that exists but is no program: CreateProcess fails, nothing is cached.
    const std::string fake = work_ + "\\fake\\bin\\java.exe";
    // The file exists, so the check passes the existence test and reaches CreateProcess, which
    // fails on non-program content.
    ASSERT_TRUE(standin_home::WriteFileBytes(fake, "not a program"));
    const std::string key = CacheKey(fake);
    search_test::LogTail log;
    EXPECT_FALSE(Check(fake).accepted);
    ExpectLoggedInOrder(log.Text(), {"Could not create process ", " -version > ", "(error ",
                                     "couldn't get version", "checkJavaExe returning 0"});
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key));
}

TEST_F(JavaExeTest, GuiLauncherDemandsJavaw) {
    // With executable type "1" the check swaps java.exe for javaw.exe beside it and rejects a home
    // without one.
    TheLauncherConfig().narrow[kCfgExecutableType] = "1";

    CheckResult withJavaw = Check(MakeHome("withjavaw") + "\\bin\\java.exe");
    EXPECT_TRUE(withJavaw.accepted);
    EXPECT_EQ(withJavaw.path, Normalised(work_ + "\\withjavaw\\bin\\javaw.exe"));

    standin_home::HomeOptions noJavaw;
    noJavaw.withJavaw = false;
    EXPECT_FALSE(Check(MakeHome("nojavaw", noJavaw) + "\\bin\\java.exe").accepted);

    // A console launcher keeps java.exe.
    TheLauncherConfig().narrow[kCfgExecutableType] = "0";
    // The same home as above, which has no javaw.exe, is accepted once the type is "0".
    CheckResult console = Check(work_ + "\\nojavaw\\bin\\java.exe");
    EXPECT_TRUE(console.accepted);
    EXPECT_EQ(console.path, Normalised(work_ + "\\nojavaw\\bin\\java.exe"));
}

TEST_F(JavaExeTest, JavaExeFromHome) {
    standin_home::HomeOptions jdk;
    jdk.jdk = true;
    const std::string jdkHome = MakeHome("jdk", jdk);
    const std::string jreHome = MakeHome("jre");
    const std::string emptyHome = work_ + "\\empty";
    const struct {
        const char* requireJdk;
        std::string home;
        bool formed;
        std::string javaExe;
    } cases[] = {
        {"0", jdkHome, true, jdkHome + "\\jre\\bin\\java.exe"},  // jre\bin preferred
        {"0", jreHome, true, jreHome + "\\bin\\java.exe"},
        {"0", emptyHome, true, emptyHome + "\\bin\\java.exe"},  // existence left to the check
        {"1", jdkHome, true, jdkHome + "\\jre\\bin\\java.exe"},
        {"1", jreHome, false, jreHome + "\\jre\\bin\\java.exe"},  // no lib\tools.jar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home + " requireJdk=" + c.requireJdk);
        // The require-JDK setting is read at each call, so setting it per case changes the rule.
        TheLauncherConfig().narrow[kCfgRequireJdk] = c.requireJdk;
        std::vector<char> javaExe(kBuffer, '\0');
        EXPECT_EQ(JavaExeFromHome(javaExe.data(), c.home.c_str()), c.formed);
        // The path is written even when no path is formed, as in the last case.
        EXPECT_EQ(javaExe.data(), c.javaExe);
    }
    // Forming a path from a home only inspects files; it never starts the runtime.
    EXPECT_EQ(Runs(jreHome), 0u);

    // A home too long for the buffer forms no cut-off path.
    std::vector<char> javaExe(kBuffer, '\0');
    // kBuffer - 10 characters plus "\\jre\\bin\\java.exe", 17 characters, exceed kBuffer, so the
    // call refuses instead of cutting the path.
    EXPECT_FALSE(JavaExeFromHome(javaExe.data(), std::string(kBuffer - 10, 'a').c_str()));
}

TEST_F(JavaExeTest, RelativeAndDifferentlyWrittenPathsShareOneCacheEntry) {
    const std::string home = MakeHome("Rel");
    const std::string full = Normalised(home + "\\bin\\java.exe");
    std::string lower = full;
    CharLowerBuffA(&lower[0], static_cast<DWORD>(lower.size()));
    // The assertion establishes that normalising lower-cases the path. The comparisons below rely
    // on that.
    ASSERT_EQ(full, lower);

    // Relative to the launcher's (here: the test executable's) directory.
    CheckResult relative = Check(workName_ + "\\REL\\Bin\\..\\bin\\\\Java.EXE");
    EXPECT_TRUE(relative.accepted);
    EXPECT_EQ(relative.path, full);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, CacheKeyOf(kJvmVersionCachePrefix, full)));

    std::string upper = home + "\\BIN\\JAVA.EXE";
    EXPECT_TRUE(Check(upper).accepted);
    // The upper-case spelling reaches the cache entry the relative check wrote, so the runtime ran
    // only once.
    EXPECT_EQ(Runs(home), 1u);
}

TEST_F(JavaExeTest, CacheEntryWithShortStampIsIgnoredAndRewritten) {
    const std::string home = MakeHome("jre");
    const std::string javaExe = Normalised(home + "\\bin\\java.exe");
    const std::string key = CacheKey(javaExe);
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    const std::string stamp = StampBytes(LastWriteTime(javaExe));
    RegSetValueExA(handle, "LastWriteTime", 0, REG_BINARY,
                   reinterpret_cast<const BYTE*>(stamp.data()), 4);
    RegSetValueExA(handle, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("9.9"), 3);
    RegCloseKey(handle);

    CheckResult result = Check(javaExe);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.version, "1.8.0_40");
    EXPECT_EQ(Runs(home), 1u);
    // The rewritten entry holds the full 8-byte stamp and the version from the run.
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, key, "LastWriteTime").bytes, stamp);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, key, "Version"), "1.8.0_40");
}

TEST_F(JavaExeTest, ReadCachedVersionTrustsOnlyTheExactStamp) {
    const std::string path = Normalised(work_ + "\\cacheonly\\bin\\java.exe");
    CacheKey(path);
    // Every byte of the stamp differs, so the stored value shows the byte order.
    const uint64_t stamp = 0x0123456789abcdefULL;
    WriteCachedVersion(path.c_str(), stamp, "1.7.0_80");

    char version[kBuffer];
    EXPECT_TRUE(ReadCachedVersion(path.c_str(), stamp, version));
    EXPECT_STREQ(version, "1.7.0_80");
    // A stamp one tick later, one with its top bit flipped, and zero all fail to match, so the
    // cached version is refused.
    for (uint64_t other : {stamp + 1, stamp ^ (1ULL << 63), uint64_t{0}}) {
        EXPECT_FALSE(ReadCachedVersion(path.c_str(), other, version));
    }
    EXPECT_EQ(
        ReadValue(HKEY_CURRENT_USER, CacheKeyOf(kJvmVersionCachePrefix, path), "LastWriteTime")
            .bytes,
        std::string("\xef\xcd\xab\x89\x67\x45\x23\x01", 8));
}

TEST_F(JavaExeTest, LocatedRuntimeIsRememberedUnderTheMachineOrElseTheUser) {
    // Kept exactly as picked: not normalised.
    const std::string picked = work_ + "\\Picked\\bin\\java.exe";
    const std::string key = LocatedKey(picked);
    // The machine hive is writable in this run, so the path is remembered there and the user hive
    // stays untouched.
    RememberLocatedJvm(picked.c_str());
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key));

    // Root may write HKEY_LOCAL_MACHINE under Wine, and Wine does not check the access
    // rights of a key handle: an invalid machine hive stands in for a user without
    // administrative rights.
    const std::string other = work_ + "\\Other\\bin\\java.exe";
    const std::string otherKey = LocatedKey(other);
    // The write under the null machine root fails, so the path falls back to the user hive.
    RememberLocatedJvmUnder(nullptr, HKEY_CURRENT_USER, other.c_str());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, otherKey));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, otherKey));
}

}  // namespace
}  // namespace qln
