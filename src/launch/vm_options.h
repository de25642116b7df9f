// The complete VM option list: the launcher's system properties, the configured options,
// "-J" arguments, the locale options, the options files and, last, the class path.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "jvm/jni_abi.h"
#include "launch/launch_platform.h"

namespace qln {

constexpr std::size_t kClasspathBufferSize = 40960;
constexpr std::size_t kOptionLineBufferSize = 8192;
// Options files may include further files. An include of a file that is already being read
// (same full path, compared without regard to case) is skipped, so a file that includes
// itself, directly or through others, is read once. The nesting also stops at this depth
// (the default options file counts as the first level), which bounds what no path
// comparison can catch, such as links or network names of one file.
constexpr int kMaxOptionsFileDepth = 16;

// A byte string in a fixed buffer that never grows past its capacity: text that does not
// fit is not appended at all, so a cut-off path never reaches the class path.
class BoundedText {
  public:
    explicit BoundedText(std::size_t capacity) : capacity_(capacity) {}
    bool Append(const std::string& text);
    bool EndsWith(char c) const { return !text_.empty() && text_.back() == c; }
    const std::string& Text() const { return text_; }

  private:
    std::size_t capacity_;
    std::string text_;
};

// Option strings and the init-argument array handed to the JVM. They must outlive the JVM's
// creation; the launcher keeps them for the life of the process.
struct VmOptionStore {
    std::vector<std::unique_ptr<char[]>> strings;
    std::vector<JavaVMOption> records;

    char* Keep(const std::string& text);
    char* Keep(std::unique_ptr<char[]> text);
};

class VmOptionAssembly {
  public:
    VmOptionAssembly(OptionFiles& files, LaunchSystem& system, const char* launcherTempDir,
                     VmOptionStore& store)
        : files_(files), system_(system), launcherTempDir_(launcherTempDir), store_(store) {}

    // Fills args (its options live in the store). Fatal conditions end the process.
    void BuildVmInitArgs(const std::vector<std::u16string>& arguments,
                         const char* const* systemProperties, JavaVMInitArgs* args);

    // Sources 2 to 4: configured options, "-J" arguments, locale options.
    void CollectVmOptions(const std::vector<std::u16string>& arguments);
    // item must stay valid for the life of the process (the store keeps it).
    void AddOptionLine(const char* baseFile, char* item);
    // Reads and closes file (nothing when null); path is the base of nested includes.
    void ReadOptionsFile(const char* path, std::FILE* file);
    std::FILE* OpenDefaultOptionsFile();
    void AppendConfiguredClasspath(BoundedText& classpath);
    bool AppendArchives(BoundedText& classpath, const char* directory, const char* extension);
    std::string AssembleClasspath();

    const std::vector<char*>& Options() const { return options_; }

  private:
    void IncludeOptionsFile(const char* baseFile, const char* path);
    // identity: the file's full path, by which includes of a file being read are found.
    void ReadOptionsFile(const char* path, std::FILE* file, const char* identity);
    void AppendEntry(BoundedText& classpath, const std::string& entry);
    bool AppendEnvironmentEntry(BoundedText& classpath, const char* name, bool mandatory);

    OptionFiles& files_;
    LaunchSystem& system_;
    const char* launcherTempDir_;
    VmOptionStore& store_;
    std::vector<char*> options_;
    const char* replacement_ = nullptr;
    const char* prefix_ = nullptr;
    const char* suffix_ = nullptr;
    std::vector<std::string> openFiles_;  // resolved paths of the files being read, outermost first
    std::string defaultFilePath_;         // the options file beside the executable, once opened
};

// The text of a "-J" or locale argument as a byte string: each UTF-16 unit up to 255 becomes
// one byte (the C runtime's default conversion); a unit above 255, which that conversion
// cannot carry, becomes "?".
std::string ArgumentToOptionBytes(const std::u16string& text);

}  // namespace qln
