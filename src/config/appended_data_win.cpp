// Win32 edge of the appended block: the module path, the own-file handle, the PE walk to the
// block start, the fatal readers and loading of the configuration tables.
#include "config/appended_data_win.h"

#include <windows.h>

#include <cstring>
#include <memory>

#include "config/block_format.h"
#include "config/launcher_config.h"
#include "config/module_path.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "platform/win/file_win.h"
#include "util/code_page_win.h"

namespace qln {

namespace {

constexpr DWORD kPathCapacity = 8192;
constexpr const char* kAsciiPathMessage =
    "Error opening media file. Please move this file to an ascii-only path like c:\\";

// Wide to narrow in the file-API code page into `narrow` (capacity bytes). False when the
// conversion fails or the text does not fit; `lossy` tells whether "?" had to be used.
bool ToFileApiNarrow(const wchar_t* wide, char* narrow, std::size_t capacity, bool& lossy) {
    std::string converted = FromUtf16(wide, FileApiCodePage(), &lossy);
    if (converted.empty() && wide[0] != L'\0') return false;
    if (converted.size() >= capacity) return false;
    std::memcpy(narrow, converted.c_str(), converted.size() + 1);
    return true;
}

// A usable narrow path: representable without "?" and naming an ".exe".
bool AcceptNarrowPath(const wchar_t* wide, char* out) {
    bool lossy = false;
    return ToFileApiNarrow(wide, out, kPathCapacity, lossy) && !lossy && HasExeSuffix(out);
}

using GetLongPathNameWFunction = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

// The executable's wide path as the system reports it; the own file is opened through it.
const wchar_t* ModulePathWide() {
    static wchar_t path[kPathCapacity];
    if (path[0] == L'\0') {
        DWORD length = GetModuleFileNameW(nullptr, path, kPathCapacity);
        path[length < kPathCapacity ? length : kPathCapacity - 1] = L'\0';
    }
    return path;
}

// The narrow path: the long form, or the short (8.3) form where the long one has characters
// outside the code page. False when neither can be written in it.
bool ComputeModulePath(char* out) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto getLongPathName =
        kernel ? reinterpret_cast<GetLongPathNameWFunction>(
                     reinterpret_cast<void*>(GetProcAddress(kernel, "GetLongPathNameW")))
               : nullptr;
    std::unique_ptr<wchar_t[]> longName(new wchar_t[kPathCapacity]);
    DWORD length =
        getLongPathName ? getLongPathName(ModulePathWide(), longName.get(), kPathCapacity) : 0;
    if (length == 0 || length >= kPathCapacity) std::wcscpy(longName.get(), ModulePathWide());

    if (AcceptNarrowPath(longName.get(), out)) return true;
    LogMessage("module path has characters outside the code page; trying its short form");
    std::unique_ptr<wchar_t[]> shortName(new wchar_t[kPathCapacity]);
    length = GetShortPathNameW(longName.get(), shortName.get(), kPathCapacity);
    if (length > 0 && length < kPathCapacity && AcceptNarrowPath(shortName.get(), out)) return true;
    out[0] = '\0';
    return false;
}

// Reads the module file through the portable block reader and keeps what the failure log
// lines need (system error code and bytes read of the last read). The file size and the
// position are asked for once, when a length first has to be checked, and then followed
// by counting; nothing else moves the handle while a source reads from it.
class HandleSource : public ByteSource {
  public:
    explicit HandleSource(HANDLE file) : file_(file) {}

    bool Read(void* buffer, std::size_t count) override {
        DWORD got = 0;
        BOOL ok = ReadFile(file_, buffer, DWORD(count), &got, nullptr);
        lastError_ = GetLastError();
        bytesRead_ = got;
        position_ += got;
        return ok && got == count;
    }

    uint64_t Remaining() const override {
        if (!extentKnown_) {
            LARGE_INTEGER size, position, zero;
            zero.QuadPart = 0;
            if (!GetFileSizeEx(file_, &size) ||
                !SetFilePointerEx(file_, zero, &position, FILE_CURRENT)) {
                return 0;
            }
            size_ = size.QuadPart;
            position_ = position.QuadPart;
            extentKnown_ = true;
        }
        return size_ > position_ ? uint64_t(size_ - position_) : 0;
    }

    DWORD lastError() const { return lastError_; }
    DWORD bytesRead() const { return bytesRead_; }

  private:
    HANDLE file_;
    DWORD lastError_ = 0;
    DWORD bytesRead_ = 0;
    mutable bool extentKnown_ = false;
    mutable int64_t size_ = 0;
    mutable int64_t position_ = 0;  // meaningful once extentKnown_ is set
};

// Turns a reader failure into its log line and the fatal message.
void FailOnReadError(BlockError error, const HandleSource& source) {
    if (error == BlockError::kNone) return;
    switch (error) {
        case BlockError::kReadInt:
            LogMessage("error %d %d\n", int(source.lastError()), int(source.bytesRead()));
            break;
        case BlockError::kReadLong:
        case BlockError::kReadShort:
            LogMessage("error %d\n", int(source.lastError()));
            break;
        default:
            break;
    }
    FatalError(BlockErrorText(error));
}

// The PE walk uses 32-bit file offsets, zero-extended.
void SetPosition(HANDLE file, uint32_t offset) { SetFilePosition(file, offset); }

}  // namespace

// ---- Module path ----

const char* ModulePath() {
    static char path[kPathCapacity];
    static bool computed = false;
    if (!computed) {
        computed = true;
        if (!ComputeModulePath(path)) {
            // Any narrow form would name another file or none; the block could still be
            // read through the wide path, but every later use of the path would go wrong.
            LogError("the executable's path cannot be written in the code page");
            FatalError(kAsciiPathMessage);
        }
        CollapseBackslashes(path);
    }
    return path;
}

void CollapseBackslashes(char* path) {
    const std::u16string wide = ToUtf16(path, FileApiCodePage());
    if (wide.empty()) return;
    const std::u16string collapsed = CollapseBackslashRuns(wide);

    std::unique_ptr<char[]> narrow(new char[kPathCapacity]);
    bool lossy = false;
    if (!ToFileApiNarrow(reinterpret_cast<const wchar_t*>(collapsed.c_str()), narrow.get(),
                         kPathCapacity, lossy) ||
        lossy) {
        return;
    }
    // Only backslashes were removed, so the result never outgrows the caller's text; check
    // anyway rather than trust the code page.
    if (std::strlen(narrow.get()) <= std::strlen(path)) std::strcpy(path, narrow.get());
}

// ---- File access ----

ModuleFile OpenOwnModule() {
    // The narrow path is checked first: it must be usable before the file is trusted.
    const char* narrowPath = ModulePath();
    HANDLE file = CreateFileW(ModulePathWide(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogError("Could not open %s", narrowPath);
        FatalError(kAsciiPathMessage);
    }
    return ModuleFile(file);
}

void SeekAppendedData(HANDLE file) {
    SetPosition(file, 0x3C);
    const uint32_t peHeader = uint32_t(readInt(file));
    SetPosition(file, peHeader + 6);
    const int sectionCount = readShort(file);
    LogMessage("number of sections: %d", sectionCount);
    SetPosition(file, peHeader + 20);
    const int optionalHeaderSize = readShort(file);
    LogMessage("size of optional headers: %d", optionalHeaderSize);
    const uint32_t table = LastSectionHeaderOffset(peHeader, sectionCount, optionalHeaderSize);
    LogMessage("resSectionTableStart: %d", int(table));
    SetPosition(file, table + 16);
    const uint32_t rawDataSize = uint32_t(readInt(file));
    const uint32_t rawDataOffset = uint32_t(readInt(file));
    LogMessage("rawDataSize: %d, rawDataOffset: %d", int(rawDataSize), int(rawDataOffset));
    SetPosition(file, rawDataOffset + rawDataSize);
}

int64_t readLong(HANDLE file) {
    HandleSource source(file);
    int64_t value = 0;
    FailOnReadError(BlockReader(source).ReadLong(value), source);
    return value;
}

int32_t readInt(HANDLE file) {
    HandleSource source(file);
    int32_t value = 0;
    FailOnReadError(BlockReader(source).ReadInt(value), source);
    return value;
}

int16_t readShort(HANDLE file) {
    HandleSource source(file);
    int16_t value = 0;
    FailOnReadError(BlockReader(source).ReadShort(value), source);
    return value;
}

std::string readString(HANDLE file) {
    HandleSource source(file);
    std::string value;
    FailOnReadError(BlockReader(source).ReadString(value), source);
    return value;
}

std::u16string readWString(HANDLE file) {
    HandleSource source(file);
    std::u16string value;
    FailOnReadError(BlockReader(source).ReadWString(value), source);
    return value;
}

// ---- Configuration ----

int LoadLauncherConfig(const std::function<std::string()>& chooseLocale) {
    ModuleFile file = OpenOwnModule();
    SeekAppendedData(file.Get());

    HandleSource source(file.Get());
    BlockReader reader(source);
    LauncherConfig& config = TheLauncherConfig();
    BlockHeader header;  // flag, CRC and length are read again by the integrity check
    FailOnReadError(reader.ReadHeader(header), source);
    FailOnReadError(reader.ReadEntryTable(config.narrow), source);
    FailOnReadError(reader.ReadMessageTable(config.wide), source);

    const std::string locale = chooseLocale();
    FailOnReadError(reader.ReadLanguageTables(locale, config.wide), source);

    config.includedFilesOffset = CurrentFilePosition(file.Get());
    file.Reset();
    return GetConfigInt(kCfgExecutableType);
}

}  // namespace qln
