// The one splitter of ";"-separated lists (search sequence, path lists, included-file names,
// runtime directories). Callers that treat empty fields differently filter the fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qln {

// Every field, empty ones included: "a;;b" gives "a", "", "b"; "" gives one empty field.
std::vector<std::string> SplitFields(std::string_view list, char separator = ';');

// The non-empty fields only: runs of separators count as one, "" gives none.
std::vector<std::string> SplitList(std::string_view list, char separator = ';');

}  // namespace qln
