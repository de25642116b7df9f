/*
 * Splits a separated list into strings: SplitFields steps from separator to separator and keeps
 * every field, and SplitList keeps only the non-empty fields of that result.
 */
#include "util/split.h"

namespace qln {

std::vector<std::string> SplitFields(std::string_view list, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t end = list.find(separator, start);
        if (end == std::string_view::npos) {
            fields.emplace_back(list.substr(start));
            return fields;
        }
        fields.emplace_back(list.substr(start, end - start));
        // A trailing separator leaves start at the list's end, so the next pass adds one empty
        // field: "a;" gives "a", "".
        start = end + 1;
    }
}

std::vector<std::string> SplitList(std::string_view list, char separator) {
    std::vector<std::string> items;
    for (std::string& field : SplitFields(list, separator)) {
        if (!field.empty()) items.push_back(std::move(field));
    }
    return items;
}

}  // namespace qln
