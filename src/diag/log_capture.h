// Host build only: the log and the error reports are kept in memory so tests can read them.
#pragma once

#include <string>
#include <vector>

namespace qln {

// Every logged line in order, "ERROR: " prefix included, without the line end.
std::vector<std::string> CapturedLogLines();
// True when some captured line contains `fragment`.
bool CapturedLogContains(const std::string& fragment);
void ClearCapturedLog();

// Texts passed to ShowError / ShowErrorW (wide text as UTF-8), log part included.
std::vector<std::string> CapturedErrors();
void ClearCapturedErrors();

}  // namespace qln
