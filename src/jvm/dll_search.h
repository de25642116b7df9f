// Where the process looks for DLLs. An installer usually runs from a downloads folder, where
// a web page can drop files: nothing may be loaded from there by name.
#pragma once

namespace qln {

// Restricts the default DLL search to the system directory and to directories added later
// with a runtime (see LoadRuntimeLibrary). Where the system cannot restrict the search it
// at least takes the current directory out of it. Called first thing in the entry point.
void RestrictDllSearch();

// Loads a runtime's jvm.dll (a full path) so that its own imports come from its own
// directory, the runtime's bin directory and the system directory, never from the
// installer's folder. On success the bin directory stays among the searched directories
// (the runtime loads further libraries from it). Returns the module or nullptr (the
// system error code is kept for the caller).
void* LoadRuntimeLibrary(const char* dllPath, const char* binDirectory);

// Adds a directory that the restricted default search looks in, for directories the launcher
// itself puts on PATH for the Java side's native libraries (PATH is no longer part of that
// search). Without the restriction PATH alone does it; nothing is added.
void AddDllSearchDirectory(const char* directory);

// Loads a system DLL by name from the system directory only.
void* LoadSystemLibrary(const char* name);

}  // namespace qln
