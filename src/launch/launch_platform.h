// What assembling the VM options and starting the Java side need from the operating system,
// behind two small interfaces. The option assembly and every JNI call are written against
// them, so the same code runs in the launcher (Win32 edges in jvm_start_win.cpp) and on the
// host against a real Java runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "jvm/jni_abi.h"

namespace qln {

// Paths are byte strings in the file-API code page; out buffers hold kPathBufferSize bytes.
class OptionFiles {
  public:
    virtual ~OptionFiles() = default;

    // Relative paths against the directory of baseFile, or of the executable when null.
    virtual void ResolvePath(char* out, const char* path, const char* baseFile) = 0;
    // ";"-separated list, every piece resolved against the executable's directory.
    virtual void ResolvePathList(char* out, std::size_t capacity, const char* list) = 0;
    virtual void ResolveFullPath(char* out, const char* path, bool keepCase) = 0;
    virtual bool PathExists(const char* path) = 0;
    // Names (not paths) matching a "<dir>\*.<ext>" pattern, in the listing's own order.
    virtual std::vector<std::string> ListMatching(const char* pattern) = 0;
    // Opens for reading in text mode; null when it cannot be opened.
    virtual std::FILE* OpenText(const char* path) = 0;
    virtual std::string ModulePath() = 0;
    // The long form of ModulePath(); ModulePath() itself when there is none.
    virtual std::string LongModulePath() = 0;
};

enum class VariableLookup { Found, Empty, NotFound };

class LaunchSystem {
  public:
    virtual ~LaunchSystem() = default;

    // In place, within a buffer of kExpandBufferSize bytes.
    virtual void ExpandVariables(char* text) = 0;
    // The process environment as the system keeps it.
    virtual VariableLookup GetVariable(const char* name, std::string* value) = 0;
    // Whether the C runtime's copy of the environment holds the variable.
    virtual bool RuntimeHasVariable(const char* name) = 0;
    virtual std::string SystemTempPath() = 0;
    virtual int ProcessId() = 0;
    virtual int ConsoleOutputCodePage() = 0;
    // ANSI code page text to UTF-16.
    virtual std::u16string AnsiToWide(const std::string& text) = 0;
    // File-API code page text (ANSI or OEM) to UTF-16.
    virtual std::u16string FileApiToWide(const std::string& text) = 0;
    // UTF-16 to the file-API code page for a log line, "?" for what cannot be mapped.
    virtual std::string WideToLogText(const std::u16string& text) = 0;
};

// The process state that the start of the JVM reads; filled by the launch sequence.
struct JvmStartState {
    const char* launcherTempDir = "";
    int64_t unextractedPosition = 0;
    bool languageRestart = false;
    bool manualJre = false;
    char launcherKind = 0;
    const char* instanceSemaphoreName = nullptr;  // null when there is none
    CreateJavaVMFn createJavaVM = nullptr;        // JNI_CreateJavaVM of the loaded runtime
};

}  // namespace qln
