// Search for an installed Java runtime: location files, the configured search sequence,
// the registry, earlier installations and two fallback environment variables.
#pragma once

#include "jvm/run_state.h"
#include "jvm/search_sequence.h"

namespace qln {

// Capacity of java.exe paths, found names, versions and location lines.
constexpr int kSearchBufferSize = 8192;

// The location files below the base directory of configuration id 10003.
constexpr const char* kPreferredLocationFile = "\\.quillon\\pref_jre.cfg";
constexpr const char* kInstallerLocationFile = "\\.quillon\\inst_jre.cfg";

enum class RegistryHive { kCurrentUser, kLocalMachine };

// Walks every place in order and stops at the first accepted runtime. javaExe and
// foundName are buffers of kSearchBufferSize bytes. Returns a JvmFoundBy value. The run's
// temporary directory and runtime home stand in for their variables in search entries.
int SearchJvm(char* javaExe, char* foundName, const RunState& run);

// Reads the first line of a location file (suffix appended to the base directory).
bool ReadLocationFile(char* line, const char* suffix);

// The location test: the directory made a full lower-case path, packed archives
// restored, java.exe derived and (unless acceptUnchecked) validated with the cache.
bool CheckLocation(char* javaExe, const char* location, const char* minimum, const char* maximum,
                   bool acceptUnchecked);

bool FindEnvJvm(char* javaExe, const char* variableName, const char* minimum, const char* maximum);
bool FindJavaOnPath(char* javaExe, const char* minimum, const char* maximum);
bool FindInstallationJvm(RegistryHive hive, const char* minimum, const char* maximum,
                         char* javaExe);
bool FindRegistryJvm(char* javaExe, const char* minimum, const char* maximum);
bool FindJavaSoftJvm(char* javaExe, char* version, const char* minimum, const char* maximum);
bool FindLocatedJvm(char* javaExe, char* version, const char* minimum, const char* maximum);

}  // namespace qln
