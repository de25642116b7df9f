/*
 * Builds the semaphore name by prefixing the namespace and turning backslashes and blanks into
 * underscores.
 */
#include "coord/instance_name.h"

namespace qln {

std::string ComposeInstanceSemaphoreName(const char* normalisedPath, bool global,
                                         std::size_t capacity) {
    std::string name = global ? "Global\\" : "Local\\";
    for (const char* c = normalisedPath; *c != 0; ++c) {
        name += (*c == '\\' || *c == ' ') ? '_' : *c;
    }
    // Zero capacity leaves no room even for the terminator.
    if (capacity == 0) return std::string();
    if (name.size() > capacity - 1) name.resize(capacity - 1);
    return name;
}

}  // namespace qln
