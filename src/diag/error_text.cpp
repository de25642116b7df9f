/*
 * Appends the log path to an error message, narrow or wide, and cuts the result to
 * kErrorTextCapacity - 1 characters, leaving room for a terminator.
 */
#include "diag/error_text.h"

namespace qln {

namespace {

template <typename Text>
Text CutToCapacity(Text text) {
    if (text.size() > kErrorTextCapacity - 1) text.resize(kErrorTextCapacity - 1);
    return text;
}

}  // namespace

std::string ComposeErrorText(const char* text, const char* logPath) {
    // A null text is treated as empty, so only the log line remains.
    std::string shown = text != nullptr ? text : "";
    if (logPath != nullptr) shown = shown + "\n\nLog: " + logPath;
    return CutToCapacity(shown);
}

std::u16string ComposeErrorTextW(const char16_t* text, const std::u16string* logPath) {
    std::u16string shown = text != nullptr ? text : u"";
    if (logPath != nullptr) shown = shown + u"\n\nLog: " + *logPath;
    return CutToCapacity(shown);
}

}  // namespace qln
