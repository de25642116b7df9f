// An owned registry key handle (Win32 code only).
#pragma once

#include <windows.h>

namespace qln {

// Closes the key with RegCloseKey when it goes out of scope.
class OwnedRegistryKey {
  public:
    OwnedRegistryKey() = default;
    OwnedRegistryKey(const OwnedRegistryKey&) = delete;
    OwnedRegistryKey& operator=(const OwnedRegistryKey&) = delete;
    ~OwnedRegistryKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }

    bool Open(HKEY root, const char* path, REGSAM access) {
        return Keep(RegOpenKeyExA(root, path, 0, access, &key_));
    }
    bool Create(HKEY root, const char* path, REGSAM access) {
        return Keep(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                    nullptr, &key_, nullptr));
    }
    HKEY Get() const { return key_; }

  private:
    bool Keep(LONG result) {
        if (result == ERROR_SUCCESS) return true;
        key_ = nullptr;
        return false;
    }

    HKEY key_ = nullptr;
};

}  // namespace qln
