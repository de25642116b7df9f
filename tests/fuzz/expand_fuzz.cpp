// Expansion of arbitrary text with arbitrary environment entries: the text must stay
// terminated inside its buffer, and whenever nothing had to be skipped the result must
// equal a model of the same rules. The model stops at the first replacement that would
// not fit (the product skips that one, so the two are no longer comparable): without that
// bound, values that hold further references grow the model's text exponentially.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/expand.h"
#include "diag/log_capture.h"

namespace {

using qln::EnvironmentEntries;
using qln::ExpansionValues;

// Model of ReplaceAll; sets overflow and stops at the first result that would not fit, so
// the model's text never grows past capacity plus one value.
void ModelReplaceAll(std::string& text, const std::string& reference, const std::string& value,
                     std::size_t capacity, bool& overflow) {
    if (reference.empty() || overflow) return;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(reference, from)) != std::string::npos;) {
        text.replace(at, reference.size(), value);
        if (text.size() >= capacity) {
            overflow = true;
            return;
        }
        from = at + value.size();
    }
}

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The host log keeps every line in memory; one input's lines are all a run may hold.
    qln::ClearCapturedLog();

    // Segments separated by NUL: the text, then environment entries.
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t end = input.find('\0');
    std::string initial = input.substr(0, end);
    EnvironmentEntries environment;
    while (end != std::string::npos) {
        const std::size_t next = input.find('\0', end + 1);
        environment.push_back(
            input.substr(end + 1, next == std::string::npos ? next : next - end - 1));
        end = next;
    }

    // Small capacities reach the overflow path often; the real one is used as well.
    const std::size_t capacity =
        initial.empty() ? qln::kExpandBufferSize : 16 + static_cast<unsigned char>(initial[0]);
    if (initial.size() >= capacity) initial.resize(capacity - 1);

    ExpansionValues values;
    values.launcherDirectory = "C:\\dir\\${A}";
    values.launcherTempDirectory = "%QUILLON_TEMPDIR%";
    values.jvmHome = "${launcher:sys.tempDir}";
    values.systemTempDirectory = "";

    std::string buffer(capacity + 1, '#');
    std::memcpy(&buffer[0], initial.c_str(), initial.size() + 1);
    qln::ExpandVariablesWith(&buffer[0], capacity, values, environment);
    if (buffer[capacity] != '#') std::abort();
    const std::size_t length = strnlen(buffer.c_str(), capacity);
    if (length == capacity) std::abort();

    // The model of the same passes, comparable only when nothing was skipped.
    bool overflow = false;
    std::string model = initial;
    const char* fixed[][2] = {
        {"%TARROW_EXEDIR%", values.launcherDirectory},
        {"%QUILLON_EXEDIR%", values.launcherDirectory},
        {"%TARROW_TEMPDIR%", values.launcherTempDirectory},
        {"%QUILLON_TEMPDIR%", values.launcherTempDirectory},
        {"%TARROW_PATHLIST_SEPARATOR%", ";"},
        {"%QUILLON_PATHLIST_SEPARATOR%", ";"},
        {"%TARROW_JVM_HOME%", values.jvmHome},
        {"%QUILLON_JVM_HOME%", values.jvmHome},
        {"${TARROW_EXEDIR}", values.launcherDirectory},
        {"${QUILLON_EXEDIR}", values.launcherDirectory},
        {"${TARROW_TEMPDIR}", values.launcherTempDirectory},
        {"${QUILLON_TEMPDIR}", values.launcherTempDirectory},
        {"${TARROW_PATHLIST_SEPARATOR}", ";"},
        {"${QUILLON_PATHLIST_SEPARATOR}", ";"},
        {"${TARROW_JVM_HOME}", values.jvmHome},
        {"${QUILLON_JVM_HOME}", values.jvmHome},
        {"${launcher:sys.launcherDirectory}", values.launcherDirectory},
        {"${launcher:sys.launcherTempDirectory}", values.launcherTempDirectory},
        {"${launcher:sys.pathlistSeparator}", ";"},
        {"${launcher:sys.jvmHome}", values.jvmHome},
        {"${launcher:sys.tempDir}", values.systemTempDirectory},
    };
    for (const auto& row : fixed) ModelReplaceAll(model, row[0], row[1], capacity, overflow);
    for (const std::string& entry : environment) {
        if (overflow) break;
        const std::size_t separator = entry.empty() ? std::string::npos : entry.find('=', 1);
        if (separator == std::string::npos) continue;
        const std::string reference = "${" + entry.substr(0, separator) + "}";
        const std::string value = entry.substr(separator + 1);
        ModelReplaceAll(model, reference, value, capacity, overflow);
        if (Upper(reference) != reference) {
            ModelReplaceAll(model, Upper(reference), value, capacity, overflow);
        }
    }
    if (!overflow && model != buffer.c_str()) std::abort();
    return 0;
}
