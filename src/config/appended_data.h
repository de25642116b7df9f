// Locating and reading the block appended behind the executable's last PE section.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qln {

// The executable's path (narrow, backslashes collapsed); the same buffer on every call.
const char* ModulePath();
// Drops every backslash that directly follows a kept one, after the first two characters.
// Works on the file-API code page's wide form; leaves the text alone when the conversion
// back would lose characters.
void CollapseBackslashes(char* path);

// Reads the configuration and message tables into TheLauncherConfig(), with the included
// files' offset; called once by the entry point. chooseLocale runs between the default
// messages and the language tables and names the locale whose tables apply. Returns the
// executable type (configuration id 107).
int LoadLauncherConfig(const std::function<std::string()>& chooseLocale);

// Owns a read handle on the executable (a Win32 HANDLE, kept as void* so that this
// header needs no <windows.h>). Closes it when destroyed; movable, not copyable.
class ModuleFile {
  public:
    explicit ModuleFile(void* handle) : handle_(handle) {}
    ModuleFile(ModuleFile&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    ModuleFile& operator=(ModuleFile&& other) noexcept;
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;
    ~ModuleFile() { Close(); }

    void* get() const { return handle_; }
    void Close();

  private:
    void* handle_;
};

// Opens ModulePath() for reading; failure is fatal ("Error opening media file. ...").
ModuleFile OpenOwnModule();
// Moves the file position to the start of the appended block (end of the last section's
// raw data, taken from the PE headers).
void SeekAppendedData(void* file);

// Readers at the current position. A short or failed read logs the system error and ends
// the process with "Internal Error: readLong" (readInt, readShort, readString, readWString).
int64_t readLong(void* file);
int32_t readInt(void* file);
int16_t readShort(void* file);
// Length-prefixed byte string / UTF-16LE string. A negative length, an odd wide length or a
// length beyond the end of the file counts as a failed read.
std::string readString(void* file);
std::u16string readWString(void* file);

}  // namespace qln
