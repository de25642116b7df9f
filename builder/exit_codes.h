// Exit codes of qlnbuild, named once.
#pragma once

namespace qln::builder {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,   // invalid description, unreadable input, failed write
    kExitUsage = 2,    // bad command line
    kExitDamaged = 3,  // inspect: CRC mismatch or a damaged block
    kExitNoBlock = 4,  // inspect: not an installer (no block appended, or not a PE file)
};

}  // namespace qln::builder
