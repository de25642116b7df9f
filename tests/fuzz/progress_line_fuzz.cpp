// Feeds arbitrary UTF-16 text as a translated progress-line format: every input must give
// a line within the capacity (never a crash or a read of arguments that are not there).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "jre/download_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 12) return 0;
    std::uint32_t numbers[3];
    std::memcpy(numbers, data, sizeof numbers);
    data += sizeof numbers;
    size -= sizeof numbers;
    std::u16string format(size / 2, u'\0');
    std::memcpy(&format[0], data, format.size() * 2);

    const std::size_t capacity = 1 + numbers[2] % 300;
    qln::DownloadProgress progress = qln::MeasureProgress(numbers[0], numbers[1], numbers[2]);
    if (progress.barPosition < 0 || progress.barPosition > 100) __builtin_trap();
    std::u16string line = qln::FormatProgressLine(format, progress, capacity);
    if (line.size() >= capacity) __builtin_trap();
    return 0;
}
