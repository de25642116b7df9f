#include "util/command_line.h"

namespace qln {

namespace {

constexpr char16_t kSpace = u' ';
constexpr char16_t kDoubleQuote = u'"';
constexpr char16_t kApostrophe = u'\'';
constexpr std::size_t npos = std::u16string_view::npos;

// The quote that opens first in `rest`, or npos when there is none.
std::size_t FirstQuote(std::u16string_view rest) {
    std::size_t doubleQuote = rest.find(kDoubleQuote);
    std::size_t apostrophe = rest.find(kApostrophe);
    return doubleQuote < apostrophe ? doubleQuote : apostrophe;
}

}  // namespace

void SplitCommandLine(std::u16string_view text, std::vector<std::u16string>& list) {
    std::u16string_view rest = text;
    while (!rest.empty()) {
        std::size_t space = rest.find(kSpace);
        if (space == 0) {  // runs of spaces yield no arguments
            rest.remove_prefix(1);
            continue;
        }
        std::size_t quote = FirstQuote(rest);
        if (space != npos && space < quote) {
            list.emplace_back(rest.substr(0, space));
            rest.remove_prefix(space + 1);
            continue;
        }
        if (quote == npos) {  // no space and no quote: the rest is the last argument
            list.emplace_back(rest);
            return;
        }
        // Text before the quote, then the quoted text up to the matching quote (or the end).
        std::u16string argument(rest.substr(0, quote));
        std::u16string_view quoted = rest.substr(quote + 1);
        std::size_t closing = quoted.find(rest[quote]);
        argument.append(quoted.substr(0, closing));
        list.push_back(std::move(argument));
        if (closing == npos) return;
        rest = quoted.substr(closing + 1);
        if (!rest.empty() && rest.front() == kSpace) rest.remove_prefix(1);
    }
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view text) {
    std::vector<std::u16string> list;
    SplitCommandLine(text, list);
    return list;
}

}  // namespace qln
