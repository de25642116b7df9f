#include "config/launcher_config.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "diag/errors.h"

namespace qln {

namespace {

// The texts error reporting reads, as the readers below return them (cut to the buffer
// capacity, ending at the first NUL).
std::string NarrowText(int id) {
    std::vector<char> text(kConfigBufferSize);
    GetConfigString(id, text.data(), text.size());
    return text.data();
}

std::u16string WideText(int id) {
    std::vector<char16_t> text(kConfigBufferSize);
    GetLocalizedMessage(id, text.data(), text.size());
    return text.data();
}

std::string ErrorBoxCaption() { return NarrowText(kErrCaption); }
std::u16string ErrorBoxCaptionW() { return WideText(kMsgCaption); }

LauncherConfig& CreateLauncherConfig() {
    static LauncherConfig config;
    // From now on error reports show this configuration's texts and captions.
    SetErrorTextSource({NarrowText, WideText, ErrorBoxCaption, ErrorBoxCaptionW});
    return config;
}

}  // namespace

LauncherConfig& TheLauncherConfig() {
    static LauncherConfig& config = CreateLauncherConfig();
    return config;
}

void GetConfigString(ConfigId id, char* buffer, std::size_t capacity) {
    if (capacity == 0) return;
    const auto& table = TheLauncherConfig().narrow;
    auto it = table.find(id);
    if (it == table.end()) {
        buffer[0] = '\0';
        return;
    }
    // Stored values are C strings to their readers: they end at the first NUL byte.
    const std::string& value = it->second;
    const std::size_t length = std::min(std::strlen(value.c_str()), capacity - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
}

std::string GetConfigText(ConfigId id) {
    const auto& table = TheLauncherConfig().narrow;
    auto it = table.find(id);
    if (it == table.end()) return std::string();
    return std::string(it->second.c_str());
}

int ParseConfigInt(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Accumulate in 64 bits and stop growing once past the int range, so long digit runs
    // saturate instead of overflowing.
    const long long limit = negative ? -(long long)INT_MIN : INT_MAX;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value <= limit) value = value * 10 + (*p - '0');
    }
    if (value > limit) value = limit;
    return int(negative ? -value : value);
}

int GetConfigInt(ConfigId id) {
    char buffer[kConfigBufferSize];
    GetConfigString(id, buffer, sizeof buffer);
    return ParseConfigInt(buffer);
}

void GetLocalizedMessage(ConfigId id, char16_t* buffer, std::size_t capacity) {
    if (capacity == 0) return;
    const auto& table = TheLauncherConfig().wide;
    auto it = table.find(id);
    std::size_t length = 0;
    if (it != table.end()) {
        const std::u16string& text = it->second;
        const std::size_t end = text.find(u'\0');
        length = std::min(end == std::u16string::npos ? text.size() : end, capacity - 1);
        std::memcpy(buffer, text.data(), length * sizeof(char16_t));
    }
    buffer[length] = u'\0';
}

}  // namespace qln
