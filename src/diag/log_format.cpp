/*
 * Formats printf-style text using the Windows C runtime's conversion letters and length modifiers,
 * so it can run on any platform. FormatWindowsPrintf walks the format, copies literal text, and
 * parses each directive into a Conversion. AppendConversion reads the argument of the matching
 * type from a single shared va_list copy. It then rebuilds a standard C directive and hands it to
 * the platform snprintf, one conversion at a time. Wide text arguments are first turned into
 * narrow text by the caller's convert function, then formatted as "%s".
 */
#include "diag/log_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The C99 formatter of mingw-w64 on Windows: unlike the system C runtime it knows every
// C99 length modifier ("hh", "ll", "z", "j", "t") on all Windows versions.
#if defined(_WIN32)
#define QLN_SNPRINTF __mingw_snprintf
#else
#define QLN_SNPRINTF std::snprintf
#endif

namespace qln {

namespace {

// One parsed conversion: "%" flags width precision length conversion.
struct Conversion {
    std::string flags;
    // -1 means no width was given, and Directive then writes none.
    int width = -1;
    // -1 means no precision; a dot with no digits after it parses as 0, as in C.
    int precision = -1;
    enum Length {
        kDefault,
        kChar,
        kShort,
        kLong,
        kLongLong,
        kSize,
        kIntMax,
        kPtrDiff,
        kLongDouble
    };
    Length length = kDefault;
    char conversion = 0;
};

// Reads a decimal field, or the next int argument for '*'. With neither present the result is 0
// and the cursor stays put. The va_list goes by pointer so the caller's list moves past the
// argument taken here.
int ParseNumberOrStar(const char*& cursor, va_list* args) {
    if (*cursor == '*') {
        ++cursor;
        return va_arg(*args, int);
    }
    int value = 0;
    while (*cursor >= '0' && *cursor <= '9') value = value * 10 + (*cursor++ - '0');
    return value;
}

// Longer spellings are tested before their one-letter prefixes: "I64" before "I", so "%I64d" is
// not read as a size_t followed by "64d", and "hh"/"ll" before "h"/"l". An unmatched letter
// returns kDefault and leaves the cursor on the conversion character.
Conversion::Length ParseLength(const char*& cursor) {
    if (std::strncmp(cursor, "I64", 3) == 0) return cursor += 3, Conversion::kLongLong;
    // "I32" selects a plain int argument.
    if (std::strncmp(cursor, "I32", 3) == 0) return cursor += 3, Conversion::kDefault;
    if (std::strncmp(cursor, "hh", 2) == 0) return cursor += 2, Conversion::kChar;
    // 'w' maps to the same length as 'l', so "%ws" is handled exactly like "%ls".
    if (*cursor == 'w') return ++cursor, Conversion::kLong;  // "%ws", "%wc": wide
    if (std::strncmp(cursor, "ll", 2) == 0) return cursor += 2, Conversion::kLongLong;
    switch (*cursor) {
        case 'I':
            return ++cursor, Conversion::kSize;
        case 'h':
            return ++cursor, Conversion::kShort;
        case 'l':
            return ++cursor, Conversion::kLong;
        case 'q':
            return ++cursor, Conversion::kLongLong;
        case 'z':
            return ++cursor, Conversion::kSize;
        case 'j':
            return ++cursor, Conversion::kIntMax;
        case 't':
            return ++cursor, Conversion::kPtrDiff;
        case 'L':
            return ++cursor, Conversion::kLongDouble;
        default:
            return Conversion::kDefault;
    }
}

// The C library printf directive for `conversion` with the given length modifier ("" for none).
std::string Directive(const Conversion& conversion, const char* lengthModifier, char type) {
    std::string directive = "%" + conversion.flags;
    if (conversion.width >= 0) directive += std::to_string(conversion.width);
    if (conversion.precision >= 0) directive += "." + std::to_string(conversion.precision);
    return directive + lengthModifier + type;
}

template <typename Value>
void AppendFormatted(std::string& out, const std::string& directive, Value value) {
    // With a null buffer and zero size, snprintf only returns the length it would write. A result
    // of zero or below appends nothing.
    int needed = QLN_SNPRINTF(nullptr, 0, directive.c_str(), value);
    if (needed <= 0) return;
    // The extra byte receives the terminator snprintf writes; the resize below drops it again.
    std::string piece(static_cast<std::size_t>(needed) + 1, '\0');
    QLN_SNPRINTF(&piece[0], piece.size(), directive.c_str(), value);
    piece.resize(static_cast<std::size_t>(needed));
    out += piece;
}

void AppendSigned(std::string& out, const Conversion& c, va_list* args) {
    switch (c.length) {
        case Conversion::kLongLong:
            return AppendFormatted(out, Directive(c, "ll", c.conversion), va_arg(*args, long long));
        case Conversion::kLong:
            return AppendFormatted(out, Directive(c, "l", c.conversion), va_arg(*args, long));
        case Conversion::kSize:
        case Conversion::kPtrDiff:
            // size_t and ptrdiff_t share this branch, so "%Id" and "%zd" read a ptrdiff_t and
            // print it with the "t" modifier.
            return AppendFormatted(out, Directive(c, "t", c.conversion), va_arg(*args, ptrdiff_t));
        case Conversion::kIntMax:
            return AppendFormatted(out, Directive(c, "j", c.conversion), va_arg(*args, intmax_t));
        case Conversion::kShort:
            // short and char arguments arrive promoted to int, so they are read as int and
            // narrowed by the "h" or "hh" directive.
            return AppendFormatted(out, Directive(c, "h", c.conversion), va_arg(*args, int));
        case Conversion::kChar:
            return AppendFormatted(out, Directive(c, "hh", c.conversion), va_arg(*args, int));
        default:
            return AppendFormatted(out, Directive(c, "", c.conversion), va_arg(*args, int));
    }
}

void AppendUnsigned(std::string& out, const Conversion& c, va_list* args) {
    switch (c.length) {
        case Conversion::kLongLong:
            return AppendFormatted(out, Directive(c, "ll", c.conversion),
                                   va_arg(*args, unsigned long long));
        case Conversion::kLong:
            return AppendFormatted(out, Directive(c, "l", c.conversion),
                                   va_arg(*args, unsigned long));
        case Conversion::kSize:
        case Conversion::kPtrDiff:
            return AppendFormatted(out, Directive(c, "z", c.conversion), va_arg(*args, size_t));
        case Conversion::kIntMax:
            return AppendFormatted(out, Directive(c, "j", c.conversion), va_arg(*args, uintmax_t));
        case Conversion::kShort:
            return AppendFormatted(out, Directive(c, "h", c.conversion), va_arg(*args, unsigned));
        case Conversion::kChar:
            return AppendFormatted(out, Directive(c, "hh", c.conversion), va_arg(*args, unsigned));
        default:
            return AppendFormatted(out, Directive(c, "", c.conversion), va_arg(*args, unsigned));
    }
}

void AppendText(std::string& out, const Conversion& c, const std::string& text) {
    AppendFormatted(out, Directive(c, "", 's'), text.c_str());
}

// A null wide pointer prints as "(null)" and is never passed to convert.
std::string ConvertWide(const char16_t* text, WideToNarrow convert) {
    return text != nullptr ? convert(text) : std::string("(null)");
}

void AppendConversion(std::string& out, const Conversion& c, va_list* args, WideToNarrow convert) {
    // Only the 'l' or 'w' modifier makes "%s" and "%c" wide.
    bool wide = c.length == Conversion::kLong;
    switch (c.conversion) {
        case 'd':
        case 'i':
            return AppendSigned(out, c, args);
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            return AppendUnsigned(out, c, args);
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (c.length == Conversion::kLongDouble) {
                return AppendFormatted(out, Directive(c, "L", c.conversion),
                                       va_arg(*args, long double));
            }
            return AppendFormatted(out, Directive(c, "", c.conversion), va_arg(*args, double));
        case 'p':
            return AppendFormatted(out, Directive(c, "", 'p'), va_arg(*args, void*));
        case 'S':
            // "%S" and "%C" are wide by default, as in the Windows runtime; only the "h" modifier
            // makes them narrow.
            wide = c.length != Conversion::kShort;  // "%hS" is narrow
            [[fallthrough]];
        case 's':
            // The wide text is converted first and then formatted as "%s", so flags, width and
            // precision apply to the converted bytes.
            if (wide)
                return AppendText(out, c, ConvertWide(va_arg(*args, const char16_t*), convert));
            {
                const char* text = va_arg(*args, const char*);
                // A null narrow pointer is printed as "(null)" rather than handed to snprintf.
                return AppendFormatted(out, Directive(c, "", 's'), text ? text : "(null)");
            }
        case 'C':
            wide = c.length != Conversion::kShort;
            [[fallthrough]];
        case 'c': {
            int character = va_arg(*args, int);
            if (!wide) return AppendFormatted(out, Directive(c, "", 'c'), character);
            // The character becomes a one-unit UTF-16 string, so it takes the same conversion path
            // as "%S".
            char16_t text[2] = {static_cast<char16_t>(character), 0};
            return AppendText(out, c, ConvertWide(text, convert));
        }
        case 'n':
            (void)va_arg(*args, void*);  // never write through caller pointers
            return;
        default:
            return;
    }
}

}  // namespace

std::string FormatWindowsPrintf(const char* format, va_list args, WideToNarrow convert) {
    std::string out;
    va_list cursorArgs;
    // All parsing and helpers advance this copy through its address, so every va_arg moves one
    // shared position. The caller's va_list stays for the caller to end.
    va_copy(cursorArgs, args);
    for (const char* cursor = format; *cursor != '\0';) {
        if (*cursor != '%') {
            out += *cursor++;
            continue;
        }
        const char* start = cursor++;
        // "%%" yields a single '%' and consumes no argument.
        if (*cursor == '%') {
            out += '%';
            ++cursor;
            continue;
        }
        // Example: "%-8I64x" gives flags "-", width 8, length kLongLong and conversion 'x'.
        // AppendUnsigned then prints an unsigned long long with "%-8llx".
        Conversion conversion;
        while (*cursor != '\0' && std::strchr("-+ #0", *cursor) != nullptr) {
            conversion.flags += *cursor++;
        }
        if (*cursor == '*' || (*cursor >= '0' && *cursor <= '9')) {
            conversion.width = ParseNumberOrStar(cursor, &cursorArgs);
            // Example: "%*d" with the arguments -6 and 42 gives flag "-" and width 6, so the
            // directive is "%-6d" and the output is "42" followed by four spaces.
            if (conversion.width < 0) {  // a negative '*' width means left alignment
                conversion.flags += '-';
                conversion.width = -conversion.width;
            }
        }
        if (*cursor == '.') {
            ++cursor;
            conversion.precision = ParseNumberOrStar(cursor, &cursorArgs);
            // A negative '*' precision counts as no precision, as in C.
            if (conversion.precision < 0) conversion.precision = -1;
        }
        conversion.length = ParseLength(cursor);
        // The cursor is not advanced yet, so an unknown character can still be copied back.
        conversion.conversion = *cursor;
        if (conversion.conversion == '\0' ||
            std::strchr("diuoxXfFeEgGaApsScCn", conversion.conversion) == nullptr) {
            // This copies from '%' up to the unknown character, which the next pass then copies as
            // literal text: "%5k" comes out as "%5k". A format ending in a lone "%" outputs "%".
            out.append(start, cursor);  // unknown conversion: keep it as written
            continue;
        }
        ++cursor;
        AppendConversion(out, conversion, &cursorArgs, convert);
    }
    va_end(cursorArgs);
    return out;
}

}  // namespace qln
