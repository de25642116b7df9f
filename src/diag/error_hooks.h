// Inside error reporting: the values registered through errors.h, read by the reporters
// of both builds.
#pragma once

#include <string>

namespace qln {

bool ErrorDialogsEnabled();
// The registered source's text of `id`; empty without a source or text.
std::string ConfigText(int id);
std::u16string LocalizedMessage(int id);
// Captions of error boxes; empty without a source or text.
std::string ErrorCaption();
std::u16string ErrorCaptionW();
// Runs the registered fatal-exit clean-up, if any.
void RunFatalExitCleanup();

}  // namespace qln
