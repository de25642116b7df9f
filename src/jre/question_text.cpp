/*
 * Builds the UTF-16 question text: the bitness goes into the template's string directive, then
 * AppendBound adds each version bound that is set. AppendBound shares the `opened` flag, so the
 * first bound writes " (" and the next writes ", ", and only then is ")" closed.
 */
#include "jre/question_text.h"

namespace qln {

namespace {

// Version strings are ASCII ("1.8.0_202"); each byte becomes one UTF-16 unit.
std::u16string WidenAscii(const char* text) {
    std::u16string wide;
    for (const char* c = text; *c != 0; ++c)
        wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return wide;
}

void AppendBound(std::u16string& text, bool& opened, const std::u16string& label,
                 const char* version) {
    // A null or empty version adds nothing and leaves opened unchanged, so with no bounds set no
    // parentheses appear.
    if (version == nullptr || version[0] == 0) return;
    text += opened ? u", " : u" (";
    opened = true;
    text += label;
    text += u' ';
    text += WidenAscii(version);
}

}  // namespace

std::u16string FormatStringDirective(const std::u16string& templateText,
                                     const std::u16string& argument) {
    std::u16string text;
    bool argumentUsed = false;
    for (std::size_t i = 0; i < templateText.size(); ++i) {
        char16_t c = templateText[i];
        // At the last unit next is NUL, so a trailing lone "%" is copied as written.
        char16_t next = i + 1 < templateText.size() ? templateText[i + 1] : u'\0';
        if (c == u'%' && next == u'%') {
            text += u'%';
            ++i;
        } else if (c == u'%' && (next == u'S' || next == u's') && !argumentUsed) {
            text += argument;
            argumentUsed = true;
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

std::u16string ComposeQuestionText(const std::u16string& templateText, const char* minVersion,
                                   const char* maxVersion, const std::u16string& minLabel,
                                   const std::u16string& maxLabel) {
    std::u16string text = FormatStringDirective(templateText, kLauncherBitness);
    bool opened = false;
    AppendBound(text, opened, minLabel, minVersion);
    AppendBound(text, opened, maxLabel, maxVersion);
    if (opened) text += u')';
    // This keeps at most 8191 units, leaving room for the buffer's terminator.
    if (text.size() > kDialogTextCapacity - 1) text.resize(kDialogTextCapacity - 1);
    return text;
}

}  // namespace qln
