/*
 * Expands variable references in place inside a bounded, terminated text buffer.
 * ExpandVariablesWith first runs every row of the fixed reference table, taking each value from
 * Lookup. It then turns each environment entry into a "${name}" reference, and adds an upper-case
 * form when that differs. Every replacement goes through ReplaceAll, which shifts the tail with
 * memmove and skips any replacement that would leave no room for the terminator. All passes
 * rewrite the same buffer in turn, so the order of the table and of the environment decides what
 * text later passes see.
 */
#include "config/expand.h"

#include <cstring>

#include "diag/log.h"

namespace qln {

namespace {

// Which run-time value a fixed reference stands for; kSeparator is the only one not taken from
// ExpansionValues.
enum class Value { kLauncherDirectory, kLauncherTempDirectory, kSeparator, kJvmHome, kSystemTemp };

struct FixedReference {
    const char* reference;
    Value value;
};

// Replaced in this order; text inserted by one row is searched by the rows after it.
const FixedReference kFixedReferences[] = {
    {"%TARROW_EXEDIR%", Value::kLauncherDirectory},
    {"%QUILLON_EXEDIR%", Value::kLauncherDirectory},
    {"%TARROW_TEMPDIR%", Value::kLauncherTempDirectory},
    {"%QUILLON_TEMPDIR%", Value::kLauncherTempDirectory},
    {"%TARROW_PATHLIST_SEPARATOR%", Value::kSeparator},
    {"%QUILLON_PATHLIST_SEPARATOR%", Value::kSeparator},
    {"%TARROW_JVM_HOME%", Value::kJvmHome},
    {"%QUILLON_JVM_HOME%", Value::kJvmHome},
    {"${TARROW_EXEDIR}", Value::kLauncherDirectory},
    {"${QUILLON_EXEDIR}", Value::kLauncherDirectory},
    {"${TARROW_TEMPDIR}", Value::kLauncherTempDirectory},
    {"${QUILLON_TEMPDIR}", Value::kLauncherTempDirectory},
    {"${TARROW_PATHLIST_SEPARATOR}", Value::kSeparator},
    {"${QUILLON_PATHLIST_SEPARATOR}", Value::kSeparator},
    {"${TARROW_JVM_HOME}", Value::kJvmHome},
    {"${QUILLON_JVM_HOME}", Value::kJvmHome},
    {"${launcher:sys.launcherDirectory}", Value::kLauncherDirectory},
    {"${launcher:sys.launcherTempDirectory}", Value::kLauncherTempDirectory},
    {"${launcher:sys.pathlistSeparator}", Value::kSeparator},
    {"${launcher:sys.jvmHome}", Value::kJvmHome},
    {"${launcher:sys.tempDir}", Value::kSystemTemp},
};

// Maps a Value to its text; the separator is a constant, the rest come straight from the caller's
// structure.
const char* Lookup(const ExpansionValues& values, Value which) {
    switch (which) {
        case Value::kLauncherDirectory:
            return values.launcherDirectory;
        case Value::kLauncherTempDirectory:
            return values.launcherTempDirectory;
        case Value::kSeparator:
            return ";";
        case Value::kJvmHome:
            return values.jvmHome;
        case Value::kSystemTemp:
            return values.systemTempDirectory;
    }
    // Reached only for a value outside the enumeration.
    return "";
}

// Works on its own copy; only 'a' to 'z' change, so other bytes pass through unchanged.
std::string ToUpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

bool ReplaceAll(char* text, std::size_t capacity, const char* reference, const char* value) {
    const std::size_t referenceLength = std::strlen(reference);
    // An empty reference would match at every position, so it is treated as nothing to do.
    if (referenceLength == 0 || capacity == 0) return true;
    std::size_t textLength = strnlen(text, capacity);
    // strnlen bounds the scan: with capacity 8 and no zero byte among the first 8, textLength is 8
    // and the buffer is not touched.
    if (textLength == capacity) return false;  // not a terminated string: leave it alone
    const std::size_t valueLength = std::strlen(value);

    bool allReplaced = true;
    std::size_t searchFrom = 0;
    // Each search starts behind the last insertion, so a value that contains its own reference,
    // such as ${P} becoming ${P};x, cannot make the loop run forever.
    while (const char* found = std::strstr(text + searchFrom, reference)) {
        const std::size_t at = static_cast<std::size_t>(found - text);
        const std::size_t newLength = textLength - referenceLength + valueLength;
        // The result needs room for its terminator, so capacity 8192 allows at most 8191
        // characters. A refused occurrence is stepped over rather than retried.
        if (newLength >= capacity) {
            LogMessage("not expanding %s: the text would exceed %u bytes", reference,
                       static_cast<unsigned>(capacity));
            allReplaced = false;
            searchFrom = at + referenceLength;
            continue;
        }
        // Move the rest (with its terminator) behind where the value will end.
        std::memmove(text + at + valueLength, text + at + referenceLength,
                     textLength - at - referenceLength + 1);
        // The value is copied only after the tail has moved, because a longer value would
        // otherwise overwrite the tail before it was moved.
        std::memcpy(text + at, value, valueLength);
        textLength = newLength;
        LogMessage("expanding %s to %s in %s.", reference, value, text);
        searchFrom = at + valueLength;  // never search the inserted value again
    }
    return allReplaced;
}

void ReplaceAll(char* text, const char* reference, const char* value) {
    ReplaceAll(text, kExpandBufferSize, reference, value);
}

// The search starts at index 1: "=C:=C:\dir" gives name "=C:" and value "C:\dir". "PATH=" gives an
// empty value, and "ABC" gives false.
bool SplitEnvironmentEntry(const std::string& entry, std::string* name, std::string* value) {
    if (entry.empty()) return false;
    const std::size_t separator = entry.find('=', 1);
    if (separator == std::string::npos) return false;
    *name = entry.substr(0, separator);
    *value = entry.substr(separator + 1);
    return true;
}

// The block ends at an empty string, that is, at two zero bytes in a row; entries are copied, so
// the result does not depend on the block staying alive.
EnvironmentEntries ParseEnvironmentBlock(const char* block) {
    EnvironmentEntries entries;
    if (block == nullptr) return entries;
    for (const char* entry = block; *entry != 0; entry += std::strlen(entry) + 1) {
        entries.emplace_back(entry);
    }
    return entries;
}

void ExpandVariablesWith(char* text, std::size_t capacity, const ExpansionValues& values,
                         const EnvironmentEntries& environment) {
    for (const FixedReference& fixed : kFixedReferences) {
        // Each row is a full pass over the text; its result is ignored, so an occurrence that did
        // not fit simply stays in the text.
        ReplaceAll(text, capacity, fixed.reference, Lookup(values, fixed.value));
    }

    std::string name;
    std::string value;
    for (const std::string& entry : environment) {
        if (!SplitEnvironmentEntry(entry, &name, &value)) continue;
        // "Path=C:\x" gives "${Path}" here and "${PATH}" below.
        const std::string reference = "${" + name + "}";
        ReplaceAll(text, capacity, reference.c_str(), value.c_str());
        // A name already in upper case needs no second pass; one would expand a value
        // that holds its own reference a second time.
        const std::string upperReference = ToUpperAscii(reference);
        if (upperReference != reference) {
            ReplaceAll(text, capacity, upperReference.c_str(), value.c_str());
        }
    }
}

}  // namespace qln
