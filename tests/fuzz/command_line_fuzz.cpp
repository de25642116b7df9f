// Splitting arbitrary text must neither crash nor hang, and can only drop characters
// (spaces and quotes), never invent them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2) {
        wide.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    std::vector<std::u16string> arguments = qln::SplitCommandLine(wide);
    size_t kept = 0;
    for (const std::u16string& argument : arguments) kept += argument.size();
    if (kept > wide.size() || arguments.size() > wide.size()) abort();

    std::string narrow(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> narrowArguments;
    qln::SplitCommandLineNarrow(narrow.c_str(), narrowArguments);  // stops at the first NUL
    return 0;
}
