/*
 * Converts terminated UTF-16 text to UTF-8: Utf16ToUtf8 joins surrogate pairs into single code
 * points and hands each code point to AppendUtf8, which writes one to four bytes chosen by its
 * range.
 */
#include "util/utf8.h"

namespace qln {

namespace {

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

std::string Utf16ToUtf8(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        char32_t unit = *text;
        bool isHighSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
        // Reading text[1] stays inside the text: a high surrogate is not the terminator, so a next
        // unit exists, at worst the 0 that fails the low-surrogate test.
        if (isHighSurrogate && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = 0xFFFD;  // unpaired surrogate
        }
        AppendUtf8(out, unit);
    }
    return out;
}

}  // namespace qln
