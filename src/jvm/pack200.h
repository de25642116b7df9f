// Restoring Pack200-packed archives with a runtime's own unpack200 tool.
#pragma once

namespace qln {

// Unpacks the packed archives of a runtime directory (absolute or relative).
void UnpackJreArchives(const char* runtimeDir);
// Runs "<runtimeHome>\bin\unpack200.exe -r" on one ".pack" file; ends the process when
// the tool cannot be started.
void UnpackPackFile(const char* runtimeHome, const char* packPath);

}  // namespace qln
