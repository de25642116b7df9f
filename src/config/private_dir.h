// The launcher's temporary directory is private to the user who runs it: the fallback
// temporary locations (the Windows "temp" directory, c:\temp, c:\tmp) are writable by every
// local user, who could otherwise add a DLL or a runtime archive to it.
#pragma once

#include <string>

namespace qln {

// Security descriptor (SDDL) of the directory: a protected DACL (nothing inherited from the
// parent) granting full access to the user (SID text) and to SYSTEM and the Administrators,
// inherited by everything created inside.
std::string PrivateDirectorySddl(const std::string& userSid);

// Creates `path` with that descriptor (Win32 only). When the descriptor cannot be built, the
// directory is created with default security and the failure is logged. False (with the
// system error code kept) when the directory cannot be created.
bool CreatePrivateDirectory(const char* path);

}  // namespace qln
