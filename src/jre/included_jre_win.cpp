// The Win32 side of the included runtime: the gz archive, the files and directories of
// "jre", the progress bar, and the JVM library of the result. The header loop itself is
// portable (jre/tar_reader.cpp).
#include "jre/included_jre_win.h"

#include <cstdio>
#include <memory>
#include <string>

#include "config/config_ids.h"
#include "config/launcher_config.h"
#include "config/paths.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "jre/dialogs.h"
#include "jre/gz_stream.h"
#include "jre/tar_reader.h"
#include "jvm/jvm_load_win.h"
#include "jvm/pack200.h"

namespace qln {

namespace {

constexpr char kArchiveName[] = "jre.tar.gz";
constexpr char kJreDirName[] = "jre";
constexpr char kCorruptedText[] =
    "The bundled JRE is corrupted. If you downloaded the setup file please download it again.";
constexpr char kUnusableText[] =
    "Could not use bundled JRE. Please send this log file to your software vendor:";

class OutputFile : public TarOutputFile {
  public:
    explicit OutputFile(FILE* file) : file_(file) {}
    ~OutputFile() override {
        if (file_ != nullptr) fclose(file_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Write(const char* data, std::size_t size) override {
        return fwrite(data, 1, size, file_) == size && !ferror(file_);
    }
    bool Close() override {
        bool closed = fclose(file_) == 0;
        file_ = nullptr;
        return closed;
    }

  private:
    FILE* file_;
};

// Entries go below the target directory by full relative path, so the current directory
// stays where it is: a fatal end inside the extraction can still remove the temporary
// directory, and a target that cannot be entered never sends entries elsewhere.
class DirectoryTarget : public TarTarget {
  public:
    explicit DirectoryTarget(const char* directory) : directory_(directory) {}

    void MakeDirectory(const char* path) override {
        std::string full;
        if (Join(path, full)) CreateDirectoryA(full.c_str(), nullptr);
    }

    std::unique_ptr<TarOutputFile> CreateOutputFile(const char* path) override {
        std::string full;
        if (!Join(path, full)) return nullptr;
        FILE* file = fopen(full.c_str(), "wb");
        if (file == nullptr) return nullptr;
        return std::make_unique<OutputFile>(file);
    }

  private:
    bool Join(const char* path, std::string& full) const {
        full = directory_ + "\\" + path;
        return full.size() < static_cast<std::size_t>(kPathBufferSize);
    }

    std::string directory_;
};

// The progress dialog's bar through the extraction band.
class DialogProgress : public TarProgress {
  public:
    DialogProgress(void* dialog, std::int64_t expectedSize)
        : dialog_(dialog), expectedSize_(expectedSize) {}

    unsigned long Ticks() override { return GetTickCount(); }
    void Show(std::int64_t position) override {
        SetProgressPosition(dialog_, ExtractionProgressPosition(position, expectedSize_));
    }

  private:
    void* dialog_;
    std::int64_t expectedSize_;
};

// Runs the header loop with the archive open; it is closed again before any fatal end,
// so that the temporary directory can be removed.
UntarResult ExtractArchive(const char* archivePath, const char* targetDir, HWND dialog,
                           std::int64_t expectedSize, bool& opened) {
    GzTarStream stream(archivePath);
    opened = stream.Opened();
    if (!opened) return UntarResult();
    DirectoryTarget target(targetDir);
    DialogProgress progress(dialog, expectedSize);
    return UntarStream(stream, target, dialog != nullptr ? &progress : nullptr);
}

// With a dialog the bar moves through the unpack band meanwhile, paced by the time the
// extraction took (jreExtractMillis); leaving this scope stops it.
void UnpackIncludedJre(HWND window, unsigned long jreExtractMillis) {
    LogMessage("JRE is packed");
    std::unique_ptr<UnpackProgressAnimation> animation;
    if (window != nullptr) {
        animation = std::make_unique<UnpackProgressAnimation>(window, jreExtractMillis);
    }
    UnpackJreArchives(kJreDirName);
    UnpackJreArchives("jre\\jre");
}

}  // namespace

bool UntarGz(const char* archivePath, const char* targetDir, HWND dialog,
             std::int64_t expectedSize) {
    bool opened = false;
    UntarResult result = ExtractArchive(archivePath, targetDir, dialog, expectedSize, opened);
    if (!opened) {
        LogError("Could not open gz-file");
        return false;
    }
    if (result.status == UntarStatus::kOutputNotCreated) {
        std::string text = "Could not open file " + result.path + "\n";
        FatalError(text.c_str());
    }
    bool succeeded = result.status == UntarStatus::kSucceeded;
    if (succeeded) {
        LogMessage("untaring JRE was successful");
    } else {
        LogError("untaring JRE was unsuccessful");
    }
    return succeeded;
}

void ExtractIncludedJre(HWND window, const LaunchOptions& options, RunState& run) {
    DWORD start = GetTickCount();
    LogMessage("extracting JRE");
    if (!CreateDirectoryA(kJreDirName, nullptr)) LogError("Could not create JRE dir");
    if (!UntarGz(kArchiveName, kJreDirName, window, GetConfigInt(kCfgIncludedJreSize))) {
        LogError("Could not untar JRE");
        FatalError(kCorruptedText);
    }
    DeleteFileA(kArchiveName);
    const unsigned long jreExtractMillis = GetTickCount() - start;
    if (GetConfigInt(kCfgJrePacked) != 0) UnpackIncludedJre(window, jreExtractMillis);
    LoadIncludedJre(options, run);
}

void LoadIncludedJre(const LaunchOptions& options, RunState& run) {
    char directory[kPathBufferSize];
    DWORD length = GetFullPathNameA(kJreDirName, sizeof directory, directory, nullptr);
    if (length == 0 || length >= sizeof directory) directory[0] = '\0';
    LogMessage("JRE dir: %s", directory);
    if (directory[0] != '\0' && LoadDLL(false, directory, false, run)) return;
    LogError("Could not load bundled JRE. Trying to find another JRE.");
    if (LoadDLL(false, nullptr, false, run)) return;
    LogError("Could not find another JRE.");
    FatalError(kUnusableText);
}

}  // namespace qln
