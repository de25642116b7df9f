/*
 * Keeps the log at exit when the caller requested it, or when either environment value is exactly
 * "yes".
 */
#include "diag/log_keep.h"

#include <cstring>

namespace qln {

namespace {

bool IsExactlyYes(const char* value) { return value != nullptr && std::strcmp(value, "yes") == 0; }

}  // namespace

bool LogKeptAtExit(bool logFileRequested, const char* tarrowLog, const char* quillonLog) {
    return logFileRequested || IsExactlyYes(tarrowLog) || IsExactlyYes(quillonLog);
}

}  // namespace qln
