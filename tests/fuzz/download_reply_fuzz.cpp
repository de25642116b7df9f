// The values a download server controls: the status code, the announced content length and
// how many bytes each read returns. The copy loop's rules must never ask for more than
// the announced rest or one block, must end once the length has arrived, and must keep
// the progress bar within 0..100 and never moving backwards.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jre/download_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 10) return 0;
    std::uint32_t status;
    std::uint32_t length;
    std::memcpy(&status, data, 4);
    std::memcpy(&length, data + 4, 4);
    const bool statusKnown = (data[8] & 1) != 0;
    const bool lengthKnown = (data[8] & 2) != 0;
    data += 9;
    size -= 9;

    qln::ReplyVerdict verdict = qln::JudgeReply(statusKnown, status, lengthKnown);
    if (statusKnown && status != qln::kHttpStatusOk && verdict != qln::ReplyVerdict::kRefused) {
        __builtin_trap();
    }
    if (verdict != qln::ReplyVerdict::kCopy) return 0;

    // Each remaining input byte is what one read returns, as a share of what was asked.
    std::uint32_t received = 0;
    int lastBar = 0;
    std::uint32_t tick = 0;
    std::uint32_t lastUpdate = 0;
    bool updated = false;
    for (std::size_t i = 0; i < size; ++i) {
        std::uint32_t wanted = qln::NextReadSize(received, length);
        if (wanted > qln::kDownloadBlockSize || wanted > length - received) __builtin_trap();
        if (wanted == 0) {
            if (received != length) __builtin_trap();
            break;
        }
        std::uint32_t got =
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(wanted) * (1u + data[i]) / 256u);
        received += got;
        tick += data[i] * 7u;
        qln::DownloadProgress progress = qln::MeasureProgress(received, length, tick);
        if (progress.barPosition < lastBar || progress.barPosition > 100) __builtin_trap();
        lastBar = progress.barPosition;
        if (qln::ProgressUpdateDue(updated, tick, lastUpdate)) {
            updated = true;
            lastUpdate = tick;
        }
    }
    return 0;
}
