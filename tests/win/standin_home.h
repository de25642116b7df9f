// Builds stand-in Java runtime homes for Win32 tests from the stand-in
// programs of tests/standin (java.exe, javaw.exe, jvm.dll, unpack200.exe).
//
// The stand-ins are found in the directory named by the environment variable
// QLN_STANDIN_DIR, otherwise in "standin" beside the test executable (the
// build puts test executables in <build>/tests and the stand-ins in
// <build>/tests/standin).
//
// Layout of a home (JRE):  bin\java.exe, bin\javaw.exe, bin\<sub>\jvm.dll,
//   bin\unpack200.exe, lib\rt.jar and lib\jsse.jar (or their packed forms).
// jreBin: a JRE home that also carries a complete runtime under jre\.
// JDK layout: bin\java.exe and bin\javaw.exe of its own (no jvm.dll), the
//   runtime under jre\ as above, and lib\tools.jar.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace standin_home {

// Header of our packed archive form; unpack200.exe strips it.
constexpr char kPackHeader[] = "QLNPACK1";

// Archives of a runtime that may be shipped packed, relative to its directory.
inline const std::vector<std::string>& PackableArchives() {
    static const std::vector<std::string> archives = {
        "lib\\rt.jar",     "lib\\jfxrt.jar",           "lib\\charsets.jar", "lib\\plugin.jar",
        "lib\\deploy.jar", "lib\\ext\\localedata.jar", "lib\\jsse.jar"};
    return archives;
}

struct HomeOptions {
    std::string version = "1.8.0_40";
    bool jdk = false;
    std::vector<std::string> jvmSubdirs = {"client"};
    bool withJavaw = true;
    bool withUnpack200 = true;
    bool jreBin = false;       // JRE home with a second complete runtime in "jre"
    bool toolsJar = false;     // lib\tools.jar in the home (a JDK gets it anyway)
    bool packed = false;       // all packable archives as ".pack", jsse.jar absent
    std::string banner;        // "-version" output; empty: a banner naming `version`
    int exitCode = 0;          // exit code of java.exe / javaw.exe
    int delayMs = 0;           // sleep of java.exe before it answers
    bool crash = false;        // java.exe dies with an access violation
    std::string jvmScript;     // script.txt beside each jvm.dll (see standin_script.h)
    bool jvmNeedsBin = false;  // jvm.dll imports bin\qlnstandinrt.dll: loads only with bin on PATH
};

inline std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

inline std::string StandinDir() {
    char value[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableA("QLN_STANDIN_DIR", value, sizeof(value));
    if (length > 0 && length < sizeof(value)) return value;
    char exe[MAX_PATH * 2];
    DWORD exeLength = GetModuleFileNameA(nullptr, exe, sizeof(exe));
    return Directory(std::string(exe, exeLength)) + "\\standin";
}

inline bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Creates the directory and its missing parents.
inline bool MakeDirectories(const std::string& path) {
    if (path.empty() || Exists(path)) return true;
    std::string parent = Directory(path);
    if (!parent.empty() && parent != path && !MakeDirectories(parent)) return false;
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    if (!MakeDirectories(Directory(path))) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(file);
    return ok;
}

inline std::string ReadFileBytes(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char chunk[16384];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

inline bool CopyStandin(const std::string& name, const std::string& target) {
    return MakeDirectories(Directory(target)) &&
           CopyFileA((StandinDir() + "\\" + name).c_str(), target.c_str(), FALSE);
}

// Our packed form of an archive.
inline std::string Pack(const std::string& data) { return std::string(kPackHeader, 8) + data; }

// Content of the stand-in archive `relative` (e.g. "lib\\rt.jar").
inline std::string ArchiveContent(const std::string& relative) {
    return "PK\x03\x04 stand-in archive " + relative;
}

inline std::string DefaultBanner(const std::string& version) {
    return "java version \"" + version + "\"\r\n" + "Stand-in Runtime Environment (build " +
           version + "-b01)\r\n" + "Stand-in Client VM (build 25.0-b01, mixed mode)\r\n";
}

// java.exe (and javaw.exe) with its behaviour files in `bin`.
inline bool MakeLauncherBin(const std::string& bin, const HomeOptions& options) {
    bool ok = CopyStandin("java.exe", bin + "\\java.exe");
    if (options.withJavaw) ok = ok && CopyStandin("javaw.exe", bin + "\\javaw.exe");
    const std::string banner =
        options.banner.empty() ? DefaultBanner(options.version) : options.banner;
    ok = ok && WriteFileBytes(bin + "\\banner.txt", banner);
    if (options.exitCode != 0) {
        ok = ok && WriteFileBytes(bin + "\\exitcode.txt", std::to_string(options.exitCode));
    }
    if (options.delayMs != 0) {
        ok = ok && WriteFileBytes(bin + "\\delay_ms.txt", std::to_string(options.delayMs));
    }
    if (options.crash) ok = ok && WriteFileBytes(bin + "\\crash.txt", "crash");
    return ok;
}

// A complete runtime directory: launcher bin, jvm.dll per sub-directory, archives.
inline bool MakeRuntimeDir(const std::string& dir, const HomeOptions& options) {
    const std::string bin = dir + "\\bin";
    bool ok = MakeLauncherBin(bin, options);
    const char* jvm = options.jvmNeedsBin ? "jvm_bindep.dll" : "jvm.dll";
    if (options.jvmNeedsBin) ok = ok && CopyStandin("qlnstandinrt.dll", bin + "\\qlnstandinrt.dll");
    for (const std::string& sub : options.jvmSubdirs) {
        ok = ok && CopyStandin(jvm, bin + "\\" + sub + "\\jvm.dll");
        if (!options.jvmScript.empty()) {
            ok = ok && WriteFileBytes(bin + "\\" + sub + "\\script.txt", options.jvmScript);
        }
    }
    if (options.withUnpack200) ok = ok && CopyStandin("unpack200.exe", bin + "\\unpack200.exe");
    for (const std::string& archive : PackableArchives()) {
        if (options.packed) {
            ok =
                ok && WriteFileBytes(dir + "\\" + archive + ".pack", Pack(ArchiveContent(archive)));
        } else if (archive == "lib\\rt.jar" || archive == "lib\\jsse.jar") {
            ok = ok && WriteFileBytes(dir + "\\" + archive, ArchiveContent(archive));
        }
    }
    return ok;
}

// Builds a runtime home at `home`; returns false when any file could not be made.
inline bool MakeJavaHome(const std::string& home, const HomeOptions& options = HomeOptions()) {
    if (!MakeDirectories(home)) return false;
    if (!options.jdk) {
        bool ok = MakeRuntimeDir(home, options);
        if (options.jreBin) ok = ok && MakeRuntimeDir(home + "\\jre", options);
        if (options.toolsJar) ok = ok && WriteFileBytes(home + "\\lib\\tools.jar", "PK tools");
        return ok;
    }
    return MakeLauncherBin(home + "\\bin", options) && MakeRuntimeDir(home + "\\jre", options) &&
           WriteFileBytes(home + "\\lib\\tools.jar", "PK tools");
}

// Lines of runs.log in `bin` ("<pid> <command line>"), one per run of a stand-in there.
inline std::vector<std::string> ReadRuns(const std::string& bin) {
    std::vector<std::string> lines;
    std::string text = ReadFileBytes(bin + "\\runs.log");
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace standin_home
