// The runtime carried as "jre.tar.gz" among the included files.
#pragma once

namespace qln {

// Extracts "jre.tar.gz" into "jre" (window: progress dialog or null) and loads its JVM
// library; ends the process on failure.
void ExtractIncludedJre(void* window);
// Loads the JVM library of the already extracted "jre" directory, else searches.
void LoadIncludedJre();

}  // namespace qln
