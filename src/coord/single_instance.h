// One running instance per executable path.
#pragma once

namespace qln {

// Returns only in the first instance; a second instance ends the process with code 0.
void SingleInstanceCheck();

}  // namespace qln
