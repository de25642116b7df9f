// The search for an installed runtime. Nothing that fails here is an error: a missing
// file, variable, key or a rejected runtime only moves the search on.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/expand.h"
#include "config/launcher_config.h"
#include "config/paths_win.h"
#include "diag/log.h"
#include "jvm/java_exe.h"
#include "jvm/jvm_cache.h"
#include "jvm/jvm_search.h"
#include "jvm/pack200.h"
#include "jvm/path_env.h"
#include "jvm/version_rules.h"
#include "platform/win/registry_key_win.h"

namespace qln {

namespace {

// Both JavaSoft keys are read under HKEY_LOCAL_MACHINE only; each holds a CurrentVersion value and
// one subkey per version whose JavaHome value names the runtime directory.
constexpr const char* kJdkKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
constexpr const char* kJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
// Read under either hive; its value, named by the configured group, lists installation
// directories, and each is tried as "<directory>\jre".
constexpr const char* kInstallationsKey = "SOFTWARE\\fernhollow\\quillon\\installations";
// Capacity of the CurrentVersion buffers; ReadText treats a longer value as unreadable, so the
// version then counts as absent.
constexpr DWORD kCurrentVersionCapacity = 100;

using Buffer = std::vector<char>;

// Zero-filled buffer of kSearchBufferSize bytes, the size that every java.exe, version and
// found-name output in this search is assumed to have.
Buffer MakeBuffer() { return Buffer(kSearchBufferSize, '\0'); }

void CopyText(char* out, const char* text) { FormatBounded(out, kSearchBufferSize, "%s", text); }

// A registry key opened for reading, with the reads the search needs.
class RegistryKey {
  public:
    bool OpenForReading(HKEY root, const char* path) { return key_.Open(root, path, KEY_READ); }

    // Reads a text value into a buffer of `capacity` bytes; the stored bytes need not
    // carry a terminator. A value that does not fit counts as unreadable.
    bool ReadText(const char* name, char* out, DWORD capacity) const {
        DWORD type = 0;
        DWORD size = capacity;
        out[0] = '\0';
        // A value larger than capacity fails here with ERROR_MORE_DATA, as does any other read
        // error; both clear the output.
        if (RegQueryValueExA(key_.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(out),
                             &size) != ERROR_SUCCESS) {
            out[0] = '\0';
            return false;
        }
        // Data that filled the buffer exactly is kept only if its last byte is already a
        // terminator. With capacity 100, 100 bytes ending in '9' are rejected, while 40 bytes get
        // a terminator at out[40].
        if (size < capacity) {
            out[size] = '\0';
        } else if (out[capacity - 1] != '\0') {
            out[0] = '\0';
            return false;
        }
        return true;
    }

    std::vector<std::string> SubkeyNames() const {
        std::vector<std::string> names;
        Buffer name = MakeBuffer();
        Buffer keyClass = MakeBuffer();
        for (DWORD index = 0;; ++index) {
            DWORD nameSize = kSearchBufferSize;
            DWORD classSize = kSearchBufferSize;
            LONG result = RegEnumKeyExA(key_.Get(), index, name.data(), &nameSize, nullptr,
                                        keyClass.data(), &classSize, nullptr);
            // A name or class too long for its buffer skips just that subkey, because continue
            // still advances the index.
            if (result == ERROR_MORE_DATA) continue;
            // ERROR_NO_MORE_ITEMS, like any other failure, ends the enumeration with the names
            // gathered so far.
            if (result != ERROR_SUCCESS) break;
            names.emplace_back(name.data(), nameSize);
        }
        return names;
    }

  private:
    OwnedRegistryKey key_;
};

HKEY RootOf(RegistryHive hive) {
    return hive == RegistryHive::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// A non-zero setting makes FindJavaSoftJvm skip the JRE key for both CurrentVersion and
// enumeration, so only JDK entries remain.
bool JdkRequired() { return GetConfigInt(kCfgRequireJdk) != 0; }

// The main pass: every entry expanded and tested by its letter.
int SearchMainPass(const std::vector<SearchEntry>& entries, const char* minimum,
                   const char* maximum, char* javaExe, char* foundName, const RunState& run) {
    // Each entry is copied into this buffer afresh, so expansion never carries over from one entry
    // to the next.
    Buffer value(kExpandBufferSize, '\0');
    for (const SearchEntry& entry : entries) {
        FormatBounded(value.data(), value.size(), "%s", entry.value.c_str());
        ExpandVariables(value.data(), run.LauncherTempDir.path, run.JreHome);
        LogMessage("Testing location %s (type %c)", value.data(), entry.type);
        int foundBy = kFoundNothing;
        // A, B and R name directories, which get a version check. E names an environment variable
        // that holds a runtime home. S searches PATH and ignores the entry's text. Any other
        // letter is skipped.
        switch (entry.type) {
            case 'A':
            case 'B':
            case 'R':
                if (CheckLocation(javaExe, value.data(), minimum, maximum, false)) {
                    foundBy = kFoundAtLocation;
                }
                break;
            case 'E':
                if (FindEnvJvm(javaExe, value.data(), minimum, maximum)) {
                    foundBy = kFoundInEnvironment;
                }
                break;
            case 'S':
                if (FindJavaOnPath(javaExe, minimum, maximum)) foundBy = kFoundOnPath;
                break;
            case 'Y':
                // The registry leaves the found name untouched.
                if (FindRegistryJvm(javaExe, minimum, maximum)) return kFoundInRegistry;
                break;
            default:
                break;
        }
        // The found name is the expanded entry text, so for an E entry it is the variable's name,
        // not its value.
        if (foundBy != kFoundNothing) {
            CopyText(foundName, value.data());
            return foundBy;
        }
    }
    return kFoundNothing;
}

// The fallback pass: relative locations (and every B entry) as written, accepted without
// a version check as soon as their java.exe exists.
int SearchFallbackPass(const std::vector<SearchEntry>& entries, const char* minimum,
                       const char* maximum, char* javaExe, char* foundName) {
    for (const SearchEntry& entry : entries) {
        if (!TakesPartInFallbackPass(entry)) continue;
        LogMessage("Testing relative location %s", entry.value.c_str());
        // The result is not consulted: with acceptUnchecked it is always true, so only whether the
        // derived java.exe exists decides. Entries are used unexpanded, as written.
        CheckLocation(javaExe, entry.value.c_str(), minimum, maximum, true);
        if (PathExists(javaExe)) {
            LogMessage("%s exists", javaExe);
            CopyText(foundName, entry.value.c_str());
            return kFoundAtLocation;
        }
    }
    return kFoundNothing;
}

bool SearchLocationFile(const char* suffix, const char* hasLine, const char* usingLine,
                        const char* minimum, const char* maximum, char* javaExe, char* foundName) {
    Buffer line = MakeBuffer();
    // A missing, unreadable or empty file skips this place without any log line.
    if (!ReadLocationFile(line.data(), suffix)) return false;
    // hasLine is a format with one %s, which receives the file's line.
    LogMessage(hasLine, line.data());
    // The line must pass the version check; on success the line itself, not the java.exe, becomes
    // the found name.
    if (!CheckLocation(javaExe, line.data(), minimum, maximum, false)) return false;
    LogMessage("%s", usingLine);
    CopyText(foundName, line.data());
    return true;
}

// CurrentVersion of a JavaSoft key, or "" when unreadable or out of range.
void ReadCurrentVersion(const char* keyPath, char* version, const char* minimum,
                        const char* maximum) {
    // version must hold kCurrentVersionCapacity bytes. An open or read failure, or a version
    // outside minimum..maximum, each leave it as "".
    RegistryKey key;
    if (!key.OpenForReading(HKEY_LOCAL_MACHINE, keyPath) ||
        !key.ReadText("CurrentVersion", version, kCurrentVersionCapacity) ||
        !VersionPrefixInRange(version, minimum, maximum)) {
        version[0] = '\0';
    }
}

// The runtime registered under <keyPath>\<versionName>, validated without pre-releases.
bool TryJavaSoftVersion(const char* keyPath, const char* versionName, char* javaExe, char* version,
                        const char* minimum, const char* maximum) {
    Buffer subkey = MakeBuffer();
    Buffer home = MakeBuffer();
    // The subkey path is the key plus the version name, e.g. "SOFTWARE\JavaSoft\Java Runtime
    // Environment\1.8" for version "1.8".
    if (!FormatBounded(subkey.data(), subkey.size(), "%s\\%s", keyPath, versionName)) {
        return false;
    }
    RegistryKey key;
    // JavaHome is the runtime directory; java.exe is derived from it before the check.
    if (!key.OpenForReading(HKEY_LOCAL_MACHINE, subkey.data()) ||
        !key.ReadText("JavaHome", home.data(), kSearchBufferSize)) {
        return false;
    }
    return JavaExeFromHome(javaExe, home.data()) &&
           checkJavaExe(javaExe, version, minimum, maximum, false);
}

// Every version subkey in range, tried from the greatest (byte-wise) to the smallest.
bool TryEnumeratedVersions(const char* keyPath, char* javaExe, char* version, const char* minimum,
                           const char* maximum) {
    std::vector<std::string> inRange;
    {
        // The block closes the parent key before TryJavaSoftVersion opens any version subkey.
        RegistryKey key;
        if (!key.OpenForReading(HKEY_LOCAL_MACHINE, keyPath)) return false;
        for (const std::string& name : key.SubkeyNames()) {
            // Only names whose prefix lies within minimum..maximum are kept; the others are never
            // opened.
            if (VersionPrefixInRange(name.c_str(), minimum, maximum)) inRange.push_back(name);
        }
    }
    for (const std::string& name : GreatestVersionFirst(inRange)) {
        if (TryJavaSoftVersion(keyPath, name.c_str(), javaExe, version, minimum, maximum)) {
            return true;
        }
    }
    return false;
}

// The located runtime of one hive with the greatest version; of equal versions the first
// enumerated stays.
bool FindLocatedJvmIn(HKEY root, char* javaExe, char* version, const char* minimum,
                      const char* maximum) {
    std::vector<std::string> names;
    {
        // All names are taken before any candidate is examined, and the key closes at the end of
        // this block.
        RegistryKey key;
        if (!key.OpenForReading(root, kLocatedJvmsPrefix)) return false;
        names = key.SubkeyNames();
    }
    bool found = false;
    Buffer candidate = MakeBuffer();
    Buffer candidateVersion = MakeBuffer();
    for (const std::string& name : names) {
        if (!FormatBounded(candidate.data(), candidate.size(), "%s", name.c_str())) continue;
        // Subkey names carry the path with '/' in place of '\' (see JvmCacheKey); this turns them
        // back, e.g. "C:/jre/bin/java.exe" becomes "C:\jre\bin\java.exe".
        ReplaceChar(candidate.data(), '/', '\\');
        if (!checkJavaExe(candidate.data(), candidateVersion.data(), minimum, maximum, true)) {
            continue;
        }
        // version is read only once found is true, so whatever it holds on entry never influences
        // the choice.
        if (!found || CompareByteWise(candidateVersion.data(), version) > 0) {
            CopyText(javaExe, candidate.data());
            CopyText(version, candidateVersion.data());
            found = true;
        }
    }
    return found;
}

}  // namespace

// The base directory comes from configuration and is made a full path before the suffix is
// appended, e.g. "C:\base" plus the preferred suffix gives "C:\base\.quillon\pref_jre.cfg".
bool ReadLocationFile(char* line, const char* suffix) {
    Buffer base = MakeBuffer();
    Buffer fullBase = MakeBuffer();
    Buffer path = MakeBuffer();
    line[0] = '\0';
    GetConfigString(kCfgLocationBaseDir, base.data(), base.size());
    ResolveFullPath(fullBase.data(), base.data(), true);
    if (!FormatBounded(path.data(), path.size(), "%s%s", fullBase.data(), suffix)) return false;

    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.data(), "r"), &std::fclose);
    if (!file) return false;
    // Only the first line is read, at most kSearchBufferSize - 1 characters; an empty file yields
    // false and "".
    if (std::fgets(line, kSearchBufferSize, file.get()) == nullptr) {
        line[0] = '\0';
        return false;
    }
    StripLineEnd(line);
    return true;
}

bool CheckLocation(char* javaExe, const char* location, const char* minimum, const char* maximum,
                   bool acceptUnchecked) {
    Buffer directory = MakeBuffer();
    ResolveFullPath(directory.data(), location, false);
    // Restoring comes before java.exe is derived, so the runtime is examined in its unpacked
    // state.
    UnpackJreArchives(directory.data());
    bool formed = JavaExeFromHome(javaExe, directory.data());
    // With acceptUnchecked the result is true even when no java.exe path could be formed, so such
    // callers must test javaExe themselves, as the fallback pass does with PathExists.
    if (acceptUnchecked) return true;
    return formed && CheckJavaExeWith(javaExe, minimum, maximum, true, true);
}

bool FindEnvJvm(char* javaExe, const char* variableName, const char* minimum, const char* maximum) {
    Buffer home = MakeBuffer();
    DWORD length = GetEnvironmentVariableA(variableName, home.data(), kSearchBufferSize);
    // GetEnvironmentVariableA returns 0 for an unset or empty variable, and returns the needed
    // size when the buffer is too small. A value of 8192 or more characters is therefore rejected
    // rather than cut.
    if (length == 0 || length >= kSearchBufferSize) return false;
    ReplaceChar(home.data(), '/', '\\');
    return JavaExeFromHome(javaExe, home.data()) &&
           CheckJavaExeWith(javaExe, minimum, maximum, false, true);
}

namespace {

// The whole PATH value of the process, however long.
std::string PathValue() {
    // Asked with no buffer, the call returns the size including the terminator; given a buffer, it
    // returns the length without it. Needed 120 and length 119 yields 119 characters, while a
    // length of 120 or more means PATH grew and the loop retries.
    DWORD needed = GetEnvironmentVariableA("PATH", nullptr, 0);
    while (needed > 0) {
        std::vector<char> value(needed);
        DWORD length = GetEnvironmentVariableA("PATH", value.data(), needed);
        if (length < needed) return std::string(value.data(), length);
        needed = length;  // PATH grew in between
    }
    return std::string();
}

bool IsFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    // A directory named java.exe on PATH is not a candidate.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// Only the entries of PATH: the system's search would try the installer's folder and the
// current directory first, where anyone can have put a java.exe.
bool FindJavaOnPath(char* javaExe, const char* minimum, const char* maximum) {
    javaExe[0] = '\0';
    // The first candidate that is an existing file decides: its check result is returned, and
    // later PATH entries are not tried.
    for (const std::string& candidate : PathSearchCandidates(PathValue(), "java.exe")) {
        // Too-long candidates are passed over, which also guarantees that the copy below fits with
        // its terminator.
        if (candidate.size() >= static_cast<std::size_t>(kSearchBufferSize) ||
            !IsFile(candidate.c_str()))
            continue;
        std::memcpy(javaExe, candidate.c_str(), candidate.size() + 1);
        return CheckJavaExeWith(javaExe, minimum, maximum, false, true);
    }
    return false;
}

bool FindInstallationJvm(RegistryHive hive, const char* minimum, const char* maximum,
                         char* javaExe) {
    Buffer group = MakeBuffer();
    // An empty group setting turns this place off.
    GetConfigString(kCfgEarlierInstallValue, group.data(), group.size());
    if (group[0] == '\0') return false;

    Buffer directories = MakeBuffer();
    {
        RegistryKey key;
        // The value named by the group lists the installation directories; a missing key, a
        // missing value or an empty list ends the search here.
        if (!key.OpenForReading(RootOf(hive), kInstallationsKey) ||
            !key.ReadText(group.data(), directories.data(), kSearchBufferSize) ||
            directories[0] == '\0') {
            return false;
        }
    }
    LogMessage("found installations: %s", directories.data());
    Buffer home = MakeBuffer();
    // Directories are tried in list order; one whose "\jre" path does not fit is skipped.
    for (const std::string& directory : SplitList(directories.data())) {
        if (!FormatBounded(home.data(), home.size(), "%s\\jre", directory.c_str())) continue;
        if (JavaExeFromHome(javaExe, home.data()) &&
            CheckJavaExeWith(javaExe, minimum, maximum, false, true)) {
            return true;
        }
    }
    return false;
}

bool FindJavaSoftJvm(char* javaExe, char* version, const char* minimum, const char* maximum) {
    char jdkVersion[kCurrentVersionCapacity];
    char jreVersion[kCurrentVersionCapacity];
    // The JDK's CurrentVersion is always read, the JRE's only when a JDK is not required.
    // JdkCurrentVersionWins picks which of the two versions is tried directly.
    ReadCurrentVersion(kJdkKey, jdkVersion, minimum, maximum);
    jreVersion[0] = '\0';
    if (!JdkRequired()) ReadCurrentVersion(kJreKey, jreVersion, minimum, maximum);

    bool useJdk = JdkCurrentVersionWins(jdkVersion, jreVersion);
    const char* chosenKey = useJdk ? kJdkKey : kJreKey;
    const char* chosenVersion = useJdk ? jdkVersion : jreVersion;
    // An empty version names no subkey of its own.
    if (chosenVersion[0] != '\0' &&
        TryJavaSoftVersion(chosenKey, chosenVersion, javaExe, version, minimum, maximum)) {
        return true;
    }
    // When the current version fails, every in-range JRE version is tried (unless a JDK is
    // required), and then every in-range JDK version.
    if (!JdkRequired() && TryEnumeratedVersions(kJreKey, javaExe, version, minimum, maximum)) {
        return true;
    }
    return TryEnumeratedVersions(kJdkKey, javaExe, version, minimum, maximum);
}

bool FindLocatedJvm(char* javaExe, char* version, const char* minimum, const char* maximum) {
    Buffer userExe = MakeBuffer();
    Buffer userVersion = MakeBuffer();
    Buffer machineExe = MakeBuffer();
    Buffer machineVersion = MakeBuffer();
    // Both hives are searched in full. When both yield a runtime, MachineLocatedJvmWins compares
    // their versions; otherwise the hive that found one is used.
    bool user =
        FindLocatedJvmIn(HKEY_CURRENT_USER, userExe.data(), userVersion.data(), minimum, maximum);
    bool machine = FindLocatedJvmIn(HKEY_LOCAL_MACHINE, machineExe.data(), machineVersion.data(),
                                    minimum, maximum);
    if (!user && !machine) return false;
    bool takeMachine =
        machine && (!user || MachineLocatedJvmWins(userVersion.data(), machineVersion.data()));
    CopyText(javaExe, takeMachine ? machineExe.data() : userExe.data());
    CopyText(version, takeMachine ? machineVersion.data() : userVersion.data());
    return true;
}

bool FindRegistryJvm(char* javaExe, const char* minimum, const char* maximum) {
    Buffer sunExe = MakeBuffer();
    Buffer sunVersion = MakeBuffer();
    Buffer locatedExe = MakeBuffer();
    Buffer locatedVersion = MakeBuffer();
    // The JavaSoft registration and the located runtimes are both searched; their versions serve
    // only the choice made by LocatedJvmWins, since only javaExe is returned.
    bool sun = FindJavaSoftJvm(sunExe.data(), sunVersion.data(), minimum, maximum);
    if (sun) LogMessage("found sun %s %s", sunExe.data(), sunVersion.data());
    bool located = FindLocatedJvm(locatedExe.data(), locatedVersion.data(), minimum, maximum);
    if (located) LogMessage("found located %s %s", locatedExe.data(), locatedVersion.data());
    if (!sun && !located) return false;
    bool takeLocated =
        located && (!sun || LocatedJvmWins(sunVersion.data(), locatedVersion.data()));
    CopyText(javaExe, takeLocated ? locatedExe.data() : sunExe.data());
    return true;
}

// Order: the preferred location file, the main pass, the installer location file, the fallback
// pass, earlier installations under the user hive and then the machine hive, and finally two
// environment variables. The first success ends the search, and registry results leave foundName
// untouched.
int SearchJvm(char* javaExe, char* foundName, const RunState& run) {
    LogMessage("Searching for a JVM");
    Buffer sequence = MakeBuffer();
    Buffer minimum = MakeBuffer();
    Buffer maximum = MakeBuffer();
    GetConfigString(kCfgSearchSequence, sequence.data(), sequence.size());
    GetConfigString(kCfgMinJavaVersion, minimum.data(), minimum.size());
    GetConfigString(kCfgMaxJavaVersion, maximum.data(), maximum.size());
    const std::vector<SearchEntry> entries = ParseSearchSequence(sequence.data());

    if (SearchLocationFile(kPreferredLocationFile, "Has preferred location %s",
                           "Using preferred location", minimum.data(), maximum.data(), javaExe,
                           foundName)) {
        return kFoundAtLocation;
    }
    int foundBy = SearchMainPass(entries, minimum.data(), maximum.data(), javaExe, foundName, run);
    if (foundBy != kFoundNothing) return foundBy;
    if (SearchLocationFile(kInstallerLocationFile, "Has installer location %s",
                           "Using installer location", minimum.data(), maximum.data(), javaExe,
                           foundName)) {
        return kFoundAtLocation;
    }
    foundBy = SearchFallbackPass(entries, minimum.data(), maximum.data(), javaExe, foundName);
    if (foundBy != kFoundNothing) return foundBy;

    if (FindInstallationJvm(RegistryHive::kCurrentUser, minimum.data(), maximum.data(), javaExe)) {
        LogMessage("found JRE from previous installation (user) %s", javaExe);
        return kFoundInRegistry;
    }
    if (FindInstallationJvm(RegistryHive::kLocalMachine, minimum.data(), maximum.data(), javaExe)) {
        LogMessage("found JRE from previous installation (machine) %s", javaExe);
        return kFoundInRegistry;
    }

    LogMessage("Search sequence finished");
    // These two are tried after every configured place; the found name becomes the variable's
    // name, not its value.
    for (const char* variable : {"TARROW_JAVA_HOME", "QUILLON_JAVA_HOME"}) {
        if (FindEnvJvm(javaExe, variable, minimum.data(), maximum.data())) {
            CopyText(foundName, variable);
            return kFoundInEnvironment;
        }
    }
    return kFoundNothing;
}

}  // namespace qln
