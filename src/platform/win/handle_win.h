// Owning wrappers for Win32 file and find handles (Win32 code only).
#pragma once

#include <windows.h>

namespace qln {

// Closes a kernel handle (file, directory) with CloseHandle.
class UniqueHandle {
  public:
    // Starts empty; Valid() is false and the destructor closes nothing.
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    // The source is left invalid, so exactly one destructor closes the handle.
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.handle_) {
        other.handle_ = INVALID_HANDLE_VALUE;
    }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        // Without this check a self-move would close the handle it keeps.
        if (this != &other) {
            Reset();
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }

    HANDLE Get() const { return handle_; }
    // Null counts as empty too, since some Win32 calls report failure with null rather than
    // INVALID_HANDLE_VALUE.
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    void Reset() {
        if (Valid()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Closes a FindFirstFile handle with FindClose.
class UniqueFindHandle {
  public:
    // data receives the first match when the pattern matches anything.
    UniqueFindHandle(const char* pattern, WIN32_FIND_DATAA* data)
        : handle_(FindFirstFileA(pattern, data)) {}
    ~UniqueFindHandle() {
        if (Valid()) FindClose(handle_);
    }
    UniqueFindHandle(const UniqueFindHandle&) = delete;
    UniqueFindHandle& operator=(const UniqueFindHandle&) = delete;

    HANDLE Get() const { return handle_; }
    // FindFirstFileA reports failure only with INVALID_HANDLE_VALUE.
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace qln
