// Small file helpers shared by the stand-in runtime programs. They use only
// kernel32 so the stand-ins stay free of further DLL dependencies.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace standin {

// Directory of the given module (nullptr: the running exe), with a trailing backslash.
inline std::wstring ModuleDirectory(HMODULE module) {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(module, path, sizeof(path) / sizeof(path[0]));
    std::wstring text(path, length);
    size_t slash = text.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (valid()) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

inline bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whole file as bytes; false when it cannot be opened or read.
inline bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    bytes->clear();
    char chunk[16384];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) {
        bytes->append(chunk, got);
    }
    return true;
}

inline bool WriteWholeFile(const std::wstring& path, const char* data, size_t size) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    DWORD written = 0;
    return WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

// Appends in one write, so concurrent writers never interleave within a line.
inline void AppendToFile(const std::wstring& path, const std::string& bytes) {
    FileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// A decimal integer from the start of a small text file; fallback when absent or not a number.
inline long ReadIntFile(const std::wstring& path, long fallback) {
    std::string text;
    if (!ReadWholeFile(path, &text)) return fallback;
    size_t pos = text.find_first_not_of(" \t\r\n");
    if (pos == std::string::npos) return fallback;
    bool negative = text[pos] == '-';
    if (negative) ++pos;
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return fallback;
    long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && value < 100000000) {
        value = value * 10 + (text[pos++] - '0');
    }
    return negative ? -value : value;
}

inline std::string ToUtf8(const wchar_t* text, int length) {
    if (length == 0) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], size, nullptr, nullptr);
    return out;
}

inline std::string ToUtf8(const std::wstring& text) {
    return ToUtf8(text.data(), static_cast<int>(text.size()));
}

// Records one run of a stand-in program: "<pid> <command line>" in runs.log beside it.
inline void RecordRun() {
    const wchar_t* commandLine = GetCommandLineW();
    std::string line = std::to_string(GetCurrentProcessId()) + " " +
                       ToUtf8(commandLine, lstrlenW(commandLine)) + "\n";
    AppendToFile(ModuleDirectory(nullptr) + L"runs.log", line);
}

// Splits a command line at blanks outside double quotes; quotes are removed.
// Enough for the command lines the launcher forms (no escaped quotes).
inline std::vector<std::wstring> SplitArguments(const wchar_t* commandLine) {
    std::vector<std::wstring> pieces;
    std::wstring current;
    bool inQuotes = false, inPiece = false;
    for (const wchar_t* c = commandLine; *c; ++c) {
        if (*c == L'"') {
            inQuotes = !inQuotes;
            inPiece = true;
        } else if ((*c == L' ' || *c == L'\t') && !inQuotes) {
            if (inPiece) pieces.push_back(current);
            current.clear();
            inPiece = false;
        } else {
            current += *c;
            inPiece = true;
        }
    }
    if (inPiece) pieces.push_back(current);
    return pieces;
}

// Ends the process with the exception's code, as Windows does without an error
// reporter; Wine would start its debugger instead and keep the process alive.
inline LONG WINAPI TerminateOnException(EXCEPTION_POINTERS* info) {
    TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Provokes an access violation, the way a broken runtime dies.
inline void CrashNow() {
    SetUnhandledExceptionFilter(TerminateOnException);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

}  // namespace standin
