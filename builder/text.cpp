// Text encodings and whole-file I/O for the builder.
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "builder.h"

namespace qln::builder {

// Decodes one sequence at a time and throws on malformed input instead of replacing it, so
// Utf8ToCodePage can use it as a validator. The lead byte gives the number of continuation bytes
// and the payload bits it carries.
std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string result;
    std::size_t i = 0;
    auto fail = [] { throw std::runtime_error("text is not valid UTF-8"); };
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07;
        } else {
            fail();
        }
        // A sequence cut off by the end of the text is refused: for the single byte C3, i is 0,
        // extra is 1 and 0 + 1 >= 1 fails.
        if (i + extra >= text.size() && extra > 0) fail();
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) fail();
            code = code << 6 | (next & 0x3F);
        }
        // These are the smallest values each length may encode; a lower value is an overlong form,
        // so C0 80, which decodes to 0, is refused. Values above U+10FFFF and encoded surrogates
        // are refused too.
        static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            fail();
        }
        // Code points beyond the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            result.push_back(char16_t(0xD800 + (code >> 10)));
            result.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            result.push_back(char16_t(code));
        }
        i += 1 + extra;
    }
    return result;
}

// Never throws: a high surrogate followed by a low one is joined into one code point, and any
// other surrogate unit becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        const bool highSurrogate = code >= 0xD800 && code <= 0xDBFF;
        if (highSurrogate && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The pre-increment consumes the low unit so the loop does not see it again; D83D DE00
            // gives 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // unpaired surrogate
        }
        if (code < 0x80) {
            result.push_back(char(code));
        } else if (code < 0x800) {
            result.push_back(char(0xC0 | code >> 6));
            result.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            result.push_back(char(0xE0 | code >> 12));
            result.push_back(char(0x80 | (code >> 6 & 0x3F)));
            result.push_back(char(0x80 | (code & 0x3F)));
        } else {
            result.push_back(char(0xF0 | code >> 18));
            result.push_back(char(0x80 | (code >> 12 & 0x3F)));
            result.push_back(char(0x80 | (code >> 6 & 0x3F)));
            result.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return result;
}

// Upper-cases one unit through the C.UTF-8 locale, created once for the process. Surrogate halves
// come back unchanged, and an uppercase form outside the BMP is ignored in favour of the original
// unit.
char16_t UpperCaseUnit(char16_t unit) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
    // Without that locale only ASCII letters change: 'a' (0x61) minus 32 is 'A' (0x41).
    if (!utf8) return unit >= u'a' && unit <= u'z' ? char16_t(unit - 32) : unit;
    const wint_t upper = towupper_l(wint_t(unit), utf8);
    return upper <= 0xFFFF ? char16_t(upper) : unit;
}

namespace {

// Gives iconv a name for the code page: 65001 becomes "UTF-8", and 1252 becomes "CP1252".
std::string IconvName(unsigned codepage) {
    if (codepage == 65001) return "UTF-8";
    return "CP" + std::to_string(codepage);
}

struct IconvCloser {
    void operator()(void* handle) const { iconv_close(iconv_t(handle)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const std::string& to, const std::string& from) {
    iconv_t handle = iconv_open(to.c_str(), from.c_str());
    if (handle == iconv_t(-1)) return nullptr;
    return IconvHandle(handle);
}

// Converts all of `in`; false at the first character that cannot be converted, whose
// offset in `in` is then in `failedAt`.
bool Convert(void* handle, const std::string& in, std::string& out, std::size_t& failedAt) {
    out.clear();
    char* source = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* target = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t result = iconv(iconv_t(handle), &source, &left, &target, &room);
        out.append(buffer, std::size_t(target - buffer));
        // E2BIG only means the 4096-byte buffer is full, so its contents are appended and iconv
        // resumes where it stopped. Any other error leaves source at the byte it could not
        // convert.
        if (result == std::size_t(-1) && errno != E2BIG) {
            failedAt = std::size_t(source - in.data());
            return false;
        }
    }
    return true;
}

}  // namespace

// Probes by opening a converter; the temporary handle is closed again at once.
bool SupportedCodePage(unsigned codepage) {
    return codepage == 65001 || OpenIconv(IconvName(codepage), "UTF-8") != nullptr;
}

// Invalid UTF-8 throws rather than returning false. On false, bad holds the whole UTF-8 sequence
// where conversion stopped, sized from its lead byte: E2 82 AC is three bytes.
bool Utf8ToCodePage(const std::string& text, unsigned codepage, std::string& out,
                    std::string& bad) {
    Utf8ToUtf16(text);  // throws on invalid UTF-8
    if (codepage == 65001) {
        out = text;
        return true;
    }
    IconvHandle handle = OpenIconv(IconvName(codepage), "UTF-8");
    if (!handle)
        throw std::runtime_error("code page " + std::to_string(codepage) + " is not supported");
    std::size_t failedAt = 0;
    if (Convert(handle.get(), text, out, failedAt)) return true;
    std::size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(text[failedAt]);
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    bad = text.substr(failedAt, length);
    return false;
}

// Never fails: when the code page is unsupported or the bytes are invalid in it, each byte is read
// as Latin-1 instead, so E9 becomes C3 A9.
std::string CodePageToUtf8(const std::string& bytes, unsigned codepage) {
    if (codepage == 65001) return bytes;
    IconvHandle handle = OpenIconv("UTF-8", IconvName(codepage));
    std::string out;
    std::size_t failedAt = 0;
    if (!handle || !Convert(handle.get(), bytes, out, failedAt)) {
        // Not valid in that code page: show the bytes as Latin-1 so nothing is lost.
        out.clear();
        for (unsigned char c : bytes) {
            if (c < 0x80) {
                out += char(c);
            } else {
                out += char(0xC0 | c >> 6);
                out += char(0x80 | (c & 0x3F));
            }
        }
    }
    return out;
}

std::string SystemErrorText(int error) { return std::strerror(error); }

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string() + ": " + SystemErrorText(errno));
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot write " + path.string() + ": " + SystemErrorText(errno));
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Checked again after writing because opening can succeed while the write itself fails.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace qln::builder
