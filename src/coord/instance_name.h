// The name of the per-executable semaphore that lets only one instance run per path.
#pragma once

#include <cstddef>
#include <string>

namespace qln {

// Capacity of instanceSemaphoreName, terminator included.
constexpr std::size_t kInstanceNameCapacity = 8192;

// "Global\" (global set) or "Local\" followed by normalisedPath with every backslash and
// every blank turned into "_". normalisedPath is the executable's full path as the path
// helpers normalise it (lower-cased, doubled backslashes collapsed), so every spelling of
// one path yields one name. A name longer than capacity - 1 bytes is cut there; the
// executable path itself is far shorter in practice.
std::string ComposeInstanceSemaphoreName(const char* normalisedPath, bool global,
                                         std::size_t capacity = kInstanceNameCapacity);

}  // namespace qln
