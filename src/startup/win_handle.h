// Owning wrapper for a Win32 kernel handle (closed with CloseHandle).
#pragma once

#include <windows.h>

namespace qln {

class ScopedHandle {
  public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ~ScopedHandle() { Close(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    HANDLE get() const { return handle_; }
    // Null and INVALID_HANDLE_VALUE both count as empty because different Win32 calls report
    // failure with one or the other.
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle) {
        Close();
        handle_ = handle;
    }

  private:
    // Setting the handle to null after closing means a later Reset or the destructor never closes
    // the same handle twice.
    void Close() {
        if (valid()) CloseHandle(handle_);
        handle_ = nullptr;
    }
    HANDLE handle_ = nullptr;
};

}  // namespace qln
