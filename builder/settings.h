// The builder's knowledge of configuration ids: named settings, how a TOML value becomes
// the stored text, which ids the launcher reads, and the texts whose printf directives the
// launcher formats.
#pragma once

#include <string>
#include <vector>

#include "config/config_ids.h"

namespace qln::builder {

enum class SettingKind {
    kText,         // a string
    kInteger,      // a decimal number
    kFlag,         // true/false, stored as "1"/"0"
    kVersion,      // a string compared byte-wise ("1.8"); a number is refused
    kCharacter,    // one character
    kCommandLine,  // array of strings, quoted so the launcher splits them back
    kList,         // array of strings, joined with ";"
    kClasspath,    // array of tables {archive|directory|env|scan = "...", mandatory = bool}
    kSearch,  // array of strings "registry", "path", "env:NAME", "dir:PATH", "fallback-dir:PATH"
};

struct SettingInfo {
    const char* name;
    ConfigId id;
    SettingKind kind;
    const char* meaning;
    const char* defaultText;  // what an absent setting means to the launcher
    std::size_t capacity;     // longest stored value in bytes the launcher reads in full
};

// Every named setting, in id order (download_sha256 beside download_url).
const std::vector<SettingInfo>& NamedSettings();
const SettingInfo* FindSettingByName(const std::string& name);
const SettingInfo* FindSettingById(ConfigId id);

// Ids of the narrow error texts (1000-1020) and of the user-interface messages.
bool IsErrorTextId(ConfigId id);
bool IsMessageId(ConfigId id);
// Narrow ids with a meaning: the named settings, 2002/2003 and the error texts.
bool LauncherReadsEntry(ConfigId id);

// Messages the launcher formats with printf; a translation must keep their directives.
bool IsFormattedMessage(ConfigId id);
// The printf conversions of a text in order ("%.2f", "%S"); "%%" is not a conversion.
std::vector<std::string> PrintfDirectives(const std::u16string& text);

// Our own id, beyond those of the block format's original table: the expected SHA-256 of
// the downloaded runtime archive (64 hex digits). Launchers that do not check it ignore it.
constexpr ConfigId kCfgDownloadSha256 = 30001;

// Longest narrow value (bytes, without terminator) and message (UTF-16 units) the launcher
// reads in full: its configuration buffers hold 8192 bytes or characters.
constexpr std::size_t kLauncherValueCapacity = 8191;

const char* KindName(SettingKind kind);

}  // namespace qln::builder
