// Builder of launcher executables: reads the installer description (TOML), appends the
// configuration block to the launcher stub, and describes existing executables.
// Errors are reported as std::runtime_error with a message for the user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/block_format.h"

namespace qln::builder {

// Reads the TOML description; file sources are relative to `baseDirectory`. Adds the
// built-in default texts and the included-file entries 2002/2003 unless the TOML sets them.
BlockContents LoadDescription(const std::string& tomlText,
                              const std::filesystem::path& baseDirectory);

// The stub followed by the block. The stub must end exactly where its last section's raw
// data ends (the launcher looks for the block there).
std::vector<uint8_t> BuildInstaller(const std::vector<uint8_t>& stub,
                                    const BlockContents& contents);

// A readable description of an executable's block; false when it cannot be read fully.
bool InspectInstaller(const std::vector<uint8_t>& image, std::string& report);

// Built-in English texts: narrow error texts 1000-1020 and wide messages 20001-20020, the
// latter naming `applicationName`.
std::vector<std::pair<ConfigId, std::string>> DefaultErrorTexts();
std::vector<std::pair<ConfigId, std::u16string>> DefaultMessages(
    const std::u16string& applicationName);

// UTF-8 to UTF-16 and back; invalid input throws.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace qln::builder
