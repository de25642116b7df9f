#include "diag/placeholder.h"

namespace qln {

// Replaces only the first "{0}" with the argument. A null argument, or text without "{0}", comes
// back unchanged.
std::string ReplaceFirstPlaceholder(const std::string& text, const char* argument) {
    static const std::string kPlaceholder = "{0}";
    if (argument == nullptr) return text;
    std::string::size_type position = text.find(kPlaceholder);
    if (position == std::string::npos) return text;
    std::string result = text;
    result.replace(position, kPlaceholder.size(), argument);
    return result;
}

}  // namespace qln
