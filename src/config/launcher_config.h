// LauncherConfig: the narrow settings and the wide (already localized) messages of the
// appended block. Filled once at start-up, read-only afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "config/config_ids.h"

namespace qln {

constexpr std::size_t kConfigBufferSize = 8192;  // bytes or wide characters

struct LauncherConfig {
    std::map<ConfigId, std::string> narrow;
    std::map<ConfigId, std::u16string> wide;
    // Absolute file offset of the included files (section 4 of the block).
    int64_t includedFilesOffset = 0;
};

// The process-wide configuration. Its first use also hands its texts to error reporting
// (diag/errors.h), which lies below the configuration and cannot read it itself.
LauncherConfig& TheLauncherConfig();

// Copies the narrow value (truncated to capacity - 1 bytes) with its terminator; "" if absent.
void GetConfigString(ConfigId id, char* buffer, std::size_t capacity);
// The whole narrow value up to its first NUL, however long; "" if absent. For values the
// launcher writes itself, such as the included-file list, which no buffer may cut.
std::string GetConfigText(ConfigId id);
// The C runtime's decimal rule (leading blanks, sign, digits); 0 when absent or not numeric.
int GetConfigInt(ConfigId id);
// The same rule on a text: leading white space, optional sign, decimal digits up to the first
// other character; 0 without digits. Values beyond the int range saturate at INT_MIN/INT_MAX.
int ParseConfigInt(const char* text);
// Copies the wide message with its terminator (at most capacity units); "" if absent.
void GetLocalizedMessage(ConfigId id, char16_t* buffer, std::size_t capacity = kConfigBufferSize);
#if defined(_WIN32)
inline void GetLocalizedMessage(ConfigId id, wchar_t* buffer,
                                std::size_t capacity = kConfigBufferSize) {
    GetLocalizedMessage(id, reinterpret_cast<char16_t*>(buffer), capacity);
}
#endif

}  // namespace qln
