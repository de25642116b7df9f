// The texts that error reports show: the message followed by the log file's path.
#pragma once

#include <cstddef>
#include <string>

namespace qln {

// Shown texts are limited to 8192 bytes / wide characters including the terminator;
// longer ones are cut at the end (the stored texts are far shorter).
constexpr std::size_t kErrorTextCapacity = 8192;

// "%s\n\nLog: %s" with text and log path, or the text alone when there is no log path.
std::string ComposeErrorText(const char* text, const char* logPath);
// The same for a wide text; the log path is already converted to UTF-16.
std::u16string ComposeErrorTextW(const char16_t* text, const std::u16string* logPath);

}  // namespace qln
