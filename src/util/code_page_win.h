// The one pair of code-page conversions of the Win32 code: narrow text in a code page to
// UTF-16 and back. Surrogate pairs pass through whole in both directions; characters the
// code page lacks can be detected instead of silently becoming "?".
#pragma once

#include <windows.h>

#include <string>

namespace qln {

// The code page the ANSI file functions use (the ANSI or the OEM code page).
UINT FileApiCodePage();

// `text` (terminated) in `codePage` as UTF-16; "" when it cannot be converted.
std::u16string ToUtf16(const char* text, UINT codePage = CP_ACP);

// UTF-16 `text` (terminated) in `codePage`; "" when it cannot be converted. Characters the
// code page lacks become "?", never a look-alike by best fit; `lossy` (optional) tells
// whether that happened. A code page
// that stands for UTF-8 loses nothing.
std::string FromUtf16(const char16_t* text, UINT codePage = CP_ACP, bool* lossy = nullptr);
inline std::string FromUtf16(const wchar_t* text, UINT codePage = CP_ACP, bool* lossy = nullptr) {
    return FromUtf16(reinterpret_cast<const char16_t*>(text), codePage, lossy);
}

}  // namespace qln
