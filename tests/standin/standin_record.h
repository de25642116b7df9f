// Record file of the stand-in jvm.dll: one event per line, UTF-8. Texts that
// came from the caller are escaped so that every event stays on one line:
// "\\" for a backslash, "\n" and "\r" for line breaks, "\uXXXX" for an
// unpaired UTF-16 surrogate. Everything else is written as UTF-8.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "standin_files.h"

namespace standin {

// Exit code of a process that the stand-in stopped because its caller broke the JNI contract.
constexpr UINT kAbortExitCode = 86;

inline void AppendUtf8(std::string* out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        *out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out += static_cast<char>(0xC0 | (codePoint >> 6));
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out += static_cast<char>(0xE0 | (codePoint >> 12));
        *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (codePoint >> 18));
        *out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

inline std::string EscapeUtf16(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit == u'\\') {
            out += "\\\\";
        } else if (unit == u'\n') {
            out += "\\n";
        } else if (unit == u'\r') {
            out += "\\r";
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
                   text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(unit));
            out += escaped;
        } else {
            AppendUtf8(&out, unit);
        }
    }
    return out;
}

// A narrow string in the ANSI code page, as the launcher hands option strings over.
inline std::string EscapeAnsi(const char* text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1) return std::string();
    std::u16string wide(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(&wide[0]), length);
    wide.resize(static_cast<size_t>(length - 1));
    return EscapeUtf16(wide);
}

class Record {
  public:
    explicit Record(std::wstring path) : path_(std::move(path)) {}

    void Line(const std::string& text) { AppendToFile(path_, text + "\n"); }

    // Stops the process: the caller did something a real runtime would not survive.
    [[noreturn]] void Abort(const std::string& message) {
        std::string text = "stand-in JVM: " + message + "\r\n";
        HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        DWORD written = 0;
        if (error && error != INVALID_HANDLE_VALUE) {
            WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
        Line("abort " + message);
        ExitProcess(kAbortExitCode);
    }

  private:
    std::wstring path_;
};

}  // namespace standin
