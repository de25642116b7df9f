// Byte-wise version comparisons of Java version strings (never parsed into numbers).
#pragma once

namespace qln {

bool VersionInRange(const char* version, const char* minimum, const char* maximum, bool allowBeta);
bool VersionPrefixInRange(const char* version, const char* minimum, const char* maximum);

}  // namespace qln
