// Rules for the names of included files: the launcher creates each one below its temporary
// directory as "<dir>\<name>", so a name must be a plain relative Windows file name with at
// most one directory level.
#pragma once

#include <string>

namespace qln::builder {

// Empty when `name` (UTF-8) is acceptable, otherwise what is wrong and what to write.
std::string IncludedNameProblem(const std::string& name);

// Case-insensitive key for duplicate detection, as Windows compares file names.
std::string IncludedNameKey(const std::string& name);

}  // namespace qln::builder
