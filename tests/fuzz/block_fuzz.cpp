// Feeds arbitrary bytes to the block reader and the PE walk: every input must end in a
// result (never a crash, a hang or an allocation beyond the input's size).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/block_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const char* const kLocales[] = {"en", "de", "de_AT", "pt_BR", ""};
    const std::string locale = size > 0 ? kLocales[data[0] % 5] : "en";

    qln::MemorySource source(data, size);
    qln::BlockConfig config;
    const qln::BlockError error = qln::ReadBlockConfig(source, locale, config);
    if (error == qln::BlockError::kNone && config.header.magic != qln::kBlockMagic)
        __builtin_trap();

    // The same bytes read as an image carrying a block behind its last section.
    const std::vector<uint8_t> image(data, data + size);
    uint64_t start = 0;
    if (qln::AppendedDataStart(image, start) && start <= size) {
        qln::MemorySource block(data + start, size - std::size_t(start));
        qln::BlockConfig inner;
        qln::ReadBlockConfig(block, locale, inner);
    }
    return 0;
}
