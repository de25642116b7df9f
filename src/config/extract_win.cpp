// Copies the included files of the appended block into LauncherTempDir.
#include "config/extract_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/appended_data_win.h"
#include "config/block_format.h"
#include "config/config_ids.h"
#include "config/included_files.h"
#include "config/launcher_config.h"
#include "config/paths.h"
#include "config/temp_dir_win.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "diag/phase_timer.h"
#include "platform/win/file_win.h"
#include "platform/win/handle_win.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

// Large reads and writes: each call is a round trip through the system (under Wine, a
// server request to look up the file's descriptor); one buffer serves every file.
constexpr DWORD kExtractChunkSize = 1024 * 1024;

// Writes all of data, repeating partial writes. False (error logged) on failure.
bool WriteWholeChunk(HANDLE target, const unsigned char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        // A write that reports success without progress would otherwise loop forever.
        if (!WriteFile(target, data, size, &written, nullptr) || written == 0) {
            LogError("WriteFile failed %d %d", static_cast<int>(size),
                     static_cast<int>(GetLastError()));
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Reads one record (64-bit size, then the masked content) and writes it to targetPath.
ExtractResult ExtractOneFile(HANDLE source, const char* targetPath,
                             std::vector<unsigned char>& chunk) {
    int64_t size = readLong(source);
    LogMessage("extracting %s (size: %I64d)", targetPath, size);
    // A negative size would make the next record's size come from content bytes.
    if (size < 0) {
        LogError("negative file size");
        return ExtractResult::kReadFailed;
    }
    if (size == 0) return ExtractResult::kOk;

    UniqueHandle target(CreateFileA(targetPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!target.Valid()) FatalConfigError(kErrInternal, kInternalIncludedFileNotCreated);

    int64_t done = 0;
    while (done < size) {
        int64_t remaining = size - done;
        DWORD wanted =
            remaining < kExtractChunkSize ? static_cast<DWORD>(remaining) : kExtractChunkSize;
        DWORD got = 0;
        if (!ReadFile(source, chunk.data(), wanted, &got, nullptr) || got == 0) {
            LogError("ReadFile failed %d %d %I64d", static_cast<int>(got),
                     static_cast<int>(GetLastError()), done);
            return ExtractResult::kReadFailed;
        }
        ScrambleBytes(chunk.data(), got);  // unscrambles the stored content
        if (!WriteWholeChunk(target.Get(), chunk.data(), got)) return ExtractResult::kWriteFailed;
        done += got;
    }
    return ExtractResult::kOk;
}

// Creates the one directory level that a name such as "lib\x.jar" needs.
void CreateFirstDirectoryLevel(const char* tempDir, const char* targetPath, const char* name) {
    const char* backslash = std::strchr(name, '\\');
    if (backslash == nullptr) return;
    std::size_t directoryLength =
        std::strlen(tempDir) + 1 + static_cast<std::size_t>(backslash - name);
    std::string directory(targetPath, directoryLength);
    LogMessage("creating directory %s", directory.c_str());
    if (!CreateDirectoryA(directory.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        LogError("failed to create directory %s", directory.c_str());
    }
}

}  // namespace

bool ReadIncludedFileNames(std::vector<std::string>& names) {
    std::string problem;
    if (SelectIncludedFileNames(GetConfigText(kCfgIncludedFileNames),
                                GetConfigInt(kCfgIncludedFileCount), names, problem)) {
        return true;
    }
    LogError("invalid included file list: %s", problem.c_str());
    return false;
}

ExtractResult ExtractIncludedFiles(bool createDirectory, TempDirectory& dir,
                                   uint32_t& unextractedPosition) {
    LogMessage("extracting files");
    int count = GetConfigInt(kCfgIncludedFileCount);
    LogMessage("Included files: %d", count);
    // Every name is checked before anything is created: a name that climbs out of the
    // directory, or a list cut short, would write other files than the block describes.
    std::vector<std::string> names;
    if (!ReadIncludedFileNames(names)) return ExtractResult::kReadFailed;
    if (count == 0) {
        if (createDirectory) dir = TempDirectory();
        return ExtractResult::kOk;
    }
    if (createDirectory) CreateLauncherTempDir(dir);

    ModuleFile file = OpenOwnModule();
    HANDLE source = file.Get();
    SetFilePosition(source, TheLauncherConfig().includedFilesOffset);

    std::vector<char> target(kPathBufferSize);
    std::vector<unsigned char> chunk(kExtractChunkSize);
    PhaseTimer timer("extraction");
    for (const std::string& name : names) {
        int length = std::snprintf(target.data(), target.size(), "%s\\%s", dir.path, name.c_str());
        // A cut-off target would be a different file: treat it as one that cannot be created.
        if (length < 0 || length >= static_cast<int>(target.size())) {
            FatalConfigError(kErrInternal, kInternalIncludedFileNotCreated);
        }
        CreateFirstDirectoryLevel(dir.path, target.data(), name.c_str());
        ExtractResult result = ExtractOneFile(source, target.data(), chunk);
        if (result != ExtractResult::kOk) {
            LogError("Failed to extract %s", target.data());
            return result;
        }
    }
    unextractedPosition = static_cast<uint32_t>(CurrentFilePosition(source));
    file.Reset();
    LogMessage("extracting files done");
    return ExtractResult::kOk;
}

}  // namespace qln
