// The registry caches of examined and of hand-picked runtimes. Registry failures are
// never reported: a cache that cannot be read or written is simply not used.
#include "jvm/jvm_cache_win.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "jvm/java_exe.h"
#include "jvm/jvm_cache.h"
#include "platform/win/registry_key_win.h"

namespace qln {

namespace {

constexpr DWORD kStampSize = 8;
constexpr DWORD kVersionCapacity = 8192;

// FILETIME order: the low half first, each half little-endian.
void StampBytes(uint64_t lastWriteTime, BYTE (&bytes)[kStampSize]) {
    for (DWORD i = 0; i < kStampSize; ++i) {
        bytes[i] = static_cast<BYTE>(lastWriteTime >> (8 * i));
    }
}

bool VersionCacheKey(std::vector<char>& key, const char* path) {
    key.assign(kJvmCacheKeyCapacity, '\0');
    return JvmCacheKey(key.data(), key.size(), kJvmVersionCachePrefix, path);
}

bool StampMatches(HKEY key, uint64_t lastWriteTime) {
    BYTE stored[kStampSize] = {};
    DWORD size = sizeof stored;
    if (RegQueryValueExA(key, "LastWriteTime", nullptr, nullptr, stored, &size) != ERROR_SUCCESS ||
        size != kStampSize) {
        return false;
    }
    BYTE current[kStampSize];
    StampBytes(lastWriteTime, current);
    return std::memcmp(stored, current, kStampSize) == 0;
}

}  // namespace

bool ReadCachedVersion(const char* path, uint64_t lastWriteTime, char* version) {
    version[0] = 0;
    std::vector<char> keyName;
    if (!VersionCacheKey(keyName, path)) return false;
    OwnedRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, keyName.data(), KEY_READ)) return false;
    if (!StampMatches(key.Get(), lastWriteTime)) return false;

    // The stored text has no terminator: keep one byte free for ours.
    DWORD size = kVersionCapacity - 1;
    if (RegQueryValueExA(key.Get(), "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(version),
                         &size) != ERROR_SUCCESS) {
        version[0] = 0;
        return false;
    }
    version[size < kVersionCapacity ? size : kVersionCapacity - 1] = 0;
    // An empty entry says nothing about the runtime: examine it again.
    return version[0] != 0;
}

void WriteCachedVersion(const char* path, uint64_t lastWriteTime, const char* version) {
    std::vector<char> keyName;
    if (!VersionCacheKey(keyName, path)) return;
    OwnedRegistryKey key;
    if (!key.Create(HKEY_CURRENT_USER, keyName.data(), KEY_ALL_ACCESS)) return;

    BYTE stamp[kStampSize];
    StampBytes(lastWriteTime, stamp);
    RegSetValueExA(key.Get(), "LastWriteTime", 0, REG_BINARY, stamp, kStampSize);
    // Stored without a terminating zero, as every launcher sharing this cache does.
    // RegSetValueExA adds the terminator on its own when the byte behind the counted
    // text is zero, so the text goes from a copy that is followed by a non-zero byte.
    const std::size_t length = std::strlen(version);
    std::vector<char> text(version, version + length);
    text.push_back('#');
    RegSetValueExA(key.Get(), "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                   static_cast<DWORD>(length));
}

void RememberLocatedJvmUnder(HKEY primary, HKEY fallback, const char* path) {
    std::vector<char> keyName(kJvmCacheKeyCapacity, '\0');
    if (!JvmCacheKey(keyName.data(), keyName.size(), kLocatedJvmsPrefix, path)) return;
    OwnedRegistryKey key;
    if (key.Create(primary, keyName.data(), KEY_ALL_ACCESS)) return;
    key.Create(fallback, keyName.data(), KEY_ALL_ACCESS);
}

void RememberLocatedJvm(const char* path) {
    RememberLocatedJvmUnder(HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, path);
}

}  // namespace qln
