// Whether the diagnostic log survives an orderly exit, decided once when the log starts.
#pragma once

namespace qln {

// `tarrowLog` / `quillonLog` are the values of "TARROW_LOG" and "QUILLON_LOG", or null when
// the variable is not set. Only the exact value "yes" keeps the log ("Yes", "yes " do not).
bool LogKeptAtExit(bool logFileRequested, const char* tarrowLog, const char* quillonLog);

}  // namespace qln
