#include "util/code_page_win.h"

namespace qln {

UINT FileApiCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

std::u16string ToUtf16(const char* text, UINT codePage) {
    int length = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (length <= 1) return std::u16string();
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    if (MultiByteToWideChar(codePage, 0, text, -1, reinterpret_cast<wchar_t*>(&wide[0]), length) !=
        length) {
        return std::u16string();
    }
    wide.resize(static_cast<std::size_t>(length - 1));  // without the terminator
    return wide;
}

std::string FromUtf16(const char16_t* text, UINT codePage, bool* lossy) {
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text);
    BOOL usedDefault = FALSE;
    // Never best fit: it maps a character the code page lacks to a look-alike without
    // telling (a fullwidth "ｓｅｔｕｐ.exe" becomes "setup.exe", the name of another file).
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    const char* defaultChar = "?";
    BOOL* usedDefaultOut = &usedDefault;
    int length =
        WideCharToMultiByte(codePage, flags, wide, -1, nullptr, 0, defaultChar, usedDefaultOut);
    if (length == 0 &&
        (GetLastError() == ERROR_INVALID_PARAMETER || GetLastError() == ERROR_INVALID_FLAGS)) {
        // CP_ACP or CP_OEMCP may stand for UTF-8, which takes neither the flag nor a default
        // character (and cannot lose one), so convert without them.
        flags = 0;
        defaultChar = nullptr;
        usedDefaultOut = nullptr;
        length = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    }
    if (lossy != nullptr) *lossy = false;
    if (length <= 1) return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    usedDefault = FALSE;
    if (WideCharToMultiByte(codePage, flags, wide, -1, &narrow[0], length, defaultChar,
                            usedDefaultOut) != length) {
        return std::string();
    }
    if (lossy != nullptr) *lossy = usedDefault != FALSE;
    narrow.resize(static_cast<std::size_t>(length - 1));
    return narrow;
}

}  // namespace qln
