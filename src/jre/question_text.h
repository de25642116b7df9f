// Text of the question dialog shown when no Java runtime was found.
#pragma once

#include <cstddef>
#include <string>

namespace qln {

// Text buffers of the dialogs hold this many UTF-16 units, terminator included.
constexpr std::size_t kDialogTextCapacity = 8192;

// The launcher's bitness, the argument of the question templates.
constexpr char16_t kLauncherBitness[] = u"32";

// Fills the template's one string directive with argument. The template comes from the
// message table (translations included), so it is never handed to a printf function: the
// first "%S" (or "%s") receives argument, "%%" becomes "%", every other "%" stays as written.
std::u16string FormatStringDirective(const std::u16string& templateText,
                                     const std::u16string& argument);

// The question: the template formatted with the bitness, then the version bounds that are
// set: " (" minLabel " " minVersion [", " maxLabel " " maxVersion] ")" or " (" maxLabel " "
// maxVersion ")". Versions are the narrow configuration values (ASCII). The result is cut
// to kDialogTextCapacity - 1 units.
std::u16string ComposeQuestionText(const std::u16string& templateText, const char* minVersion,
                                   const char* maxVersion, const std::u16string& minLabel,
                                   const std::u16string& maxLabel);

}  // namespace qln
