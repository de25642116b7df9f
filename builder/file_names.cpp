// Included-file name rules (kept at least as strict as the launcher's own check).
#include "file_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "builder.h"

namespace qln::builder {

namespace {

// Splits at every backslash and keeps empty pieces. So "a\b" gives "a" and "b", a doubled
// backslash gives "a", "", "b", and a leading or trailing backslash gives an empty first or last
// piece. ComponentProblem then reports each empty piece.
std::vector<std::string> SplitComponents(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('\\', start);
        // When no separator is left, npos as the length takes the rest of the string.
        parts.push_back(name.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::string Upper(std::string text) {
    // The cast to unsigned char matters because std::toupper is undefined for negative values,
    // which plain char bytes of UTF-8 text can have.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Windows maps these to devices in every directory, with or without an extension, and
// also with blanks or dots before the extension.
bool IsDeviceName(const std::string& component) {
    // Only the text before the first dot counts, so "con.txt" and "Con.tar.gz" both reduce to
    // "CON". Trailing blanks and dots are then trimmed, so "NUL .txt" also becomes "NUL".
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
    base = Upper(base);
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (base == device) return true;
    }
    // Requiring at least four characters means "COM" or "LPT" alone is not treated as a device.
    // "COM0" fails the digit test, and "COM10" has a two-character suffix, so both are accepted.
    if (base.size() >= 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
        const std::string digit = base.substr(3);
        // 1-9 and the superscript digits (which Windows also treats as devices)
        if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
        if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return true;
    }
    return false;
}

// Formats one byte as two upper-case hex digits, for example 9 as "0x09".
std::string Hex(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

// Returns the message for the first rule one component breaks, or an empty string. isDirectory
// only changes the wording: directory parts and the final file name follow the same rules.
std::string ComponentProblem(const std::string& part, bool isDirectory) {
    const char* what = isDirectory ? "directory part" : "file name";
    if (part.empty()) {
        return std::string("has an empty ") + what + " (a leading, trailing or doubled \\)";
    }
    if (part == "." || part == "..") {
        return "contains \"" + part + "\"; names stay inside the temporary directory";
    }
    for (unsigned char c : part) {
        // The tests run byte by byte, so the bytes of multibyte UTF-8 characters (all 0x80 or
        // above) pass. Only ASCII control and reserved characters are caught here.
        if (c < 0x20 || c == 0x7F) return "contains the control character " + Hex(c);
        if (std::string("<>:\"|?*").find(char(c)) != std::string::npos) {
            return std::string("contains '") + char(c) +
                   "', which Windows does not allow in file names (reserved: < > : \" | ? *)";
        }
        // A name holding ';' would come back as two names, because the stored list is split at ';'
        // when it is read.
        if (c == ';') return "contains ';', the separator of the stored name list";
    }
    // This test runs before the device test, so "CON." is reported for its trailing dot rather
    // than as a device name.
    if (part.back() == '.' || part.back() == ' ') {
        return std::string("has a ") + what +
               " ending in a dot or blank, which Windows removes (\"" + part + "\")";
    }
    if (IsDeviceName(part)) {
        return "uses the device name \"" + part +
               "\" (CON, PRN, AUX, NUL, COM1-9, LPT1-9 are devices on Windows, with any "
               "extension)";
    }
    return "";
}

}  // namespace

// Whole-name tests come before the split, and the first failure wins. '/' must be caught before
// splitting on backslashes, or "a/b" would pass as a single component. For "a/b" the suggestion
// doubles the backslash, giving the TOML escape a\\b.
std::string IncludedNameProblem(const std::string& name) {
    if (name.empty()) return "is empty";
    // A std::string can hold an embedded NUL that any C-string consumer of the name would cut
    // short.
    if (name.find('\0') != std::string::npos) return "contains a NUL character";
    if (name.find('/') != std::string::npos) {
        std::string suggestion;
        for (char c : name) suggestion += c == '/' ? std::string("\\\\") : std::string(1, c);
        return "contains '/'; write the directory separator as a backslash (in TOML: \"" +
               suggestion + "\")";
    }
    if (name.front() == '\\')
        return "starts with '\\' (names are relative to the temporary directory)";
    // Only a colon in the second position gets the drive message. Any other colon is caught later
    // as a reserved character.
    if (name.size() >= 2 && name[1] == ':') return "starts with a drive (names are relative)";
    const std::vector<std::string> parts = SplitComponents(name);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Every part except the last is a directory part, which only affects the wording of the
        // message.
        const std::string problem = ComponentProblem(parts[i], i + 1 < parts.size());
        if (!problem.empty()) return problem;
    }
    // This runs after the per-part checks, so a bad part is reported before the depth. A valid
    // "a\b\c" gets this message.
    if (parts.size() > 2) {
        return "has more than one directory level; the launcher creates only one (\"dir\\file\")";
    }
    return "";
}

// Names that Windows treats as equal, such as "Readme.TXT" and "README.txt", give the same key, so
// duplicates are found by comparing keys.
std::string IncludedNameKey(const std::string& name) {
    // Windows compares names with its upper-case table; for the characters a code page can
    // hold, upper-casing the UTF-16 form per unit is that comparison.
    std::u16string wide = Utf8ToUtf16(name);
    for (char16_t& unit : wide) unit = UpperCaseUnit(unit);
    return Utf16ToUtf8(wide);
}

}  // namespace qln::builder
