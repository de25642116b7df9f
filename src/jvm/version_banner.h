// Reading the version out of the banner that "java -version" writes to standard error.
#pragma once

#include <cstddef>

namespace qln {

// The first banner line is read into a buffer of this size: at most 99 bytes of it.
constexpr std::size_t kBannerLineCapacity = 100;

// firstLine: the banner's first line as read in text mode (line feed included when it
// fitted). The line must begin with `java version "` or `openjdk version "`; the version
// is the rest of the line without its line end and without the byte before it (the
// closing quote of the one-line banner, or the last byte of whatever follows the quote,
// such as a release date). Returns false when there is no such prefix or the version
// would be empty; version (capacity bytes) is then "".
bool ParseVersionBanner(const char* firstLine, char* version, std::size_t capacity);

}  // namespace qln
