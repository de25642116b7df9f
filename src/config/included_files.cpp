/*
 * Checks the included-file list and tracks where included-file records may lie inside the covered
 * region. IncludedFileNameProblem checks a name as a whole and then each of its one or two
 * components through ComponentProblem and IsDeviceName. SelectIncludedFileNames applies that check
 * to the first count fields of the split list. CoveredRegionRule keeps the region end, the end of
 * the tables and the offset of the next record. A caller checks SizeFieldCovered, reads the size
 * at NextRecord and passes it to AddRecord, which moves the offset on only when the whole record
 * fits.
 */
#include "config/included_files.h"

#include <cstring>

#include "util/split.h"

namespace qln {

namespace {

constexpr int64_t kSizeFieldBytes = 8;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only text is folded, so word must already be upper case; a length mismatch returns false at
// once.
bool EqualsIgnoringCase(const std::string& text, const char* word) {
    if (text.size() != std::strlen(word)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (UpperAscii(text[i]) != word[i]) return false;
    }
    return true;
}

// Windows opens the device for these names whatever extension follows, and ignores blanks
// before the extension ("nul .txt").
bool IsDeviceName(const std::string& component) {
    // The stem is the text before the first dot ("nul.tar.gz" gives "nul"); without a dot, npos
    // makes substr take the whole component.
    std::string stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static const char* const kDevices[] = {"CON", "NUL", "AUX", "PRN", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (EqualsIgnoringCase(stem, device)) return true;
    }
    // Exactly three letters and one digit from 1 to 9, so "COM0" and "COM10" pass.
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
        const std::string prefix = stem.substr(0, 3);
        return EqualsIgnoringCase(prefix, "COM") || EqualsIgnoringCase(prefix, "LPT");
    }
    return false;
}

const char* ComponentProblem(const std::string& component) {
    if (component.empty()) return "empty path component";
    if (component == "..") return "\"..\" component";
    const char last = component.back();
    if (last == '.' || last == ' ') return "component ends with a dot or a blank";
    if (IsDeviceName(component)) return "device name";
    return nullptr;
}

}  // namespace

const char* IncludedFileNameProblem(const std::string& name) {
    if (name.empty()) return "empty name";
    for (const char c : name) {
        // The unsigned cast keeps bytes from 0x80 upwards out of this test.
        if (static_cast<unsigned char>(c) < 0x20) return "control character";
        if (c == '/') return "forward slash";
        if (c == ':') return "colon (drive or stream)";
    }
    // Runs after the character loop, so "C:\x" has already been refused for its colon.
    if (name[0] == '\\') return "absolute path";
    const std::size_t backslash = name.find('\\');
    // Any second backslash refuses the name, whether it is in "a\b\c" or in two adjacent
    // backslashes.
    if (backslash != std::string::npos && name.find('\\', backslash + 1) != std::string::npos) {
        return "more than one directory level";
    }
    if (backslash == std::string::npos) return ComponentProblem(name);
    // "lib\x.jar" checks "lib", then "x.jar"; "lib\" fails as an empty component.
    if (const char* problem = ComponentProblem(name.substr(0, backslash))) return problem;
    return ComponentProblem(name.substr(backslash + 1));
}

bool SelectIncludedFileNames(const std::string& list, int count, std::vector<std::string>& names,
                             std::string& problem) {
    names.clear();
    if (count < 0) {
        problem = "negative file count " + std::to_string(count);
        return false;
    }
    std::vector<std::string> fields = SplitFields(list);
    while (static_cast<int>(names.size()) < count) {
        // Fewer fields than count: count 3 over two names gives "the list holds 2 names, the count
        // is 3".
        if (names.size() == fields.size()) {
            problem = "the list holds " + std::to_string(names.size()) + " names, the count is " +
                      std::to_string(count);
            return false;
        }
        std::string& name = fields[names.size()];
        if (const char* why = IncludedFileNameProblem(name)) {
            problem = "name \"" + name + "\": " + why;
            return false;
        }
        names.push_back(std::move(name));
    }
    return true;
}

// next_ starts at tablesEnd, so the first size field is expected right after the tables. With an
// invalid length, lengthValid_ fails every later check.
CoveredRegionRule::CoveredRegionRule(int64_t regionStart, int64_t regionLength, int64_t tablesEnd)
    : regionEnd_(regionStart),
      tablesEnd_(tablesEnd),
      lengthValid_(regionLength >= 0),
      next_(tablesEnd) {
    // Both are offsets within one file: no sum of a start and a valid length overflows.
    if (lengthValid_ && regionLength <= INT64_MAX - regionStart) {
        // For example, start 4096 and length 2000 give an end of 6096.
        regionEnd_ = regionStart + regionLength;
    } else {
        lengthValid_ = false;
    }
}

bool CoveredRegionRule::TablesCovered() const { return lengthValid_ && tablesEnd_ <= regionEnd_; }

bool CoveredRegionRule::SizeFieldCovered() const {
    // Subtracting from the end avoids overflow in next_ + 8: an end of 1000 allows a size field at
    // 992 at most.
    return TablesCovered() && next_ <= regionEnd_ - kSizeFieldBytes;
}

bool CoveredRegionRule::AddRecord(int64_t size) {
    if (!SizeFieldCovered() || size < 0) return false;
    const int64_t contentStart = next_ + kSizeFieldBytes;
    // With an end of 1000 and next_ at 900, content starts at 908, sizes up to 92 pass, and next_
    // becomes at most 1000.
    if (size > regionEnd_ - contentStart) return false;
    next_ = contentStart + size;
    return true;
}

}  // namespace qln
