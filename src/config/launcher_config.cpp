// TEMPORARY minimal accessors so that everything links; replaced by the real table.
#include "config/launcher_config.h"

#include <cstdlib>
#include <cstring>

namespace qln {

LauncherConfig& TheLauncherConfig() {
    static LauncherConfig config;
    return config;
}

void GetConfigString(ConfigId id, char* buffer, std::size_t capacity) {
    auto it = TheLauncherConfig().narrow.find(id);
    std::string value = it == TheLauncherConfig().narrow.end() ? "" : it->second;
    std::strncpy(buffer, value.c_str(), capacity - 1);
    buffer[capacity - 1] = 0;
}

int GetConfigInt(ConfigId id) {
    char buffer[kConfigBufferSize];
    GetConfigString(id, buffer, sizeof buffer);
    return std::atoi(buffer);
}

void GetLocalizedMessage(ConfigId id, char16_t* buffer, std::size_t capacity) {
    auto it = TheLauncherConfig().wide.find(id);
    std::u16string value = it == TheLauncherConfig().wide.end() ? u"" : it->second;
    std::size_t n = value.size() < capacity - 1 ? value.size() : capacity - 1;
    std::memcpy(buffer, value.data(), n * sizeof(char16_t));
    buffer[n] = 0;
}

}  // namespace qln
