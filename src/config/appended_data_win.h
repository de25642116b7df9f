// Locating and reading the block appended behind the executable's last PE section
// (Win32 code only).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/handle_win.h"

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

// A read handle on the executable, closed when it goes out of scope.
using ModuleFile = UniqueHandle;

// Opens ModulePath() for reading; failure is fatal ("Error opening media file. ...").
ModuleFile OpenOwnModule();
// Moves the file position to the start of the appended block (end of the last section's
// raw data, taken from the PE headers).
void SeekAppendedData(HANDLE file);

// Readers at the current position. A short or failed read logs the system error and ends
// the process with "Internal Error: readLong" (readInt, readShort, readString, readWString).
int64_t readLong(HANDLE file);
int32_t readInt(HANDLE file);
int16_t readShort(HANDLE file);
// Length-prefixed byte string / UTF-16LE string. A negative length, an odd wide length or a
// length beyond the end of the file counts as a failed read.
std::string readString(HANDLE file);
std::u16string readWString(HANDLE file);

}  // namespace qln
