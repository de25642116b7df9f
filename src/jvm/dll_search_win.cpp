// DLL search restrictions: SetDefaultDllDirectories and AddDllDirectory exist from Windows 8
// on, and on Windows 7 with its security update for them, so they are looked up at run time.
#include <windows.h>

#include <string>
#include <vector>

#include "diag/log.h"
#include "jvm/dll_search.h"

namespace qln {

namespace {

// Values of the loader flags, named here because older headers lack them.
constexpr DWORD kSearchDllLoadDir = 0x00000100;  // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
constexpr DWORD kSearchSystem32 = 0x00000800;    // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD kSearchUserDirs = 0x00000400;    // LOAD_LIBRARY_SEARCH_USER_DIRS

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using AddDllDirectoryFunction = void*(WINAPI*)(PCWSTR);
using RemoveDllDirectoryFunction = BOOL(WINAPI*)(void*);
using SetDllDirectoryWFunction = BOOL(WINAPI*)(LPCWSTR);

FARPROC Kernel32Function(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr ? GetProcAddress(kernel, name) : nullptr;
}

template <typename Function>
Function Lookup(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(Kernel32Function(name)));
}

// Whether the default search was restricted; only then do the search flags of
// LoadLibraryEx exist on this system.
bool searchFlagsAvailable = false;

std::wstring WideOf(const char* narrow) {
    int length = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::vector<wchar_t> wide(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide.data(), length);
    return std::wstring(wide.data());
}

}  // namespace

void RestrictDllSearch() {
    auto setDefault = Lookup<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories");
    if (setDefault != nullptr && setDefault(kSearchSystem32 | kSearchUserDirs)) {
        searchFlagsAvailable = true;
        return;
    }
    // Without the restriction at least the current directory leaves the search.
    auto setDllDirectory = Lookup<SetDllDirectoryWFunction>("SetDllDirectoryW");
    if (setDllDirectory != nullptr) setDllDirectory(L"");
}

void* LoadRuntimeLibrary(const char* dllPath, const char* binDirectory) {
    auto addDirectory = Lookup<AddDllDirectoryFunction>("AddDllDirectory");
    auto removeDirectory = Lookup<RemoveDllDirectoryFunction>("RemoveDllDirectory");
    if (!searchFlagsAvailable || addDirectory == nullptr || removeDirectory == nullptr) {
        // The altered search order starts at the DLL's own directory instead of the
        // installer's; the bin directory is on PATH, set by the caller.
        return LoadLibraryExA(dllPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    // The flag for the DLL's own directory needs a full path.
    char fullPath[MAX_PATH * 4];
    DWORD length = GetFullPathNameA(dllPath, sizeof fullPath, fullPath, nullptr);
    if (length == 0 || length >= sizeof fullPath) return nullptr;
    void* cookie = addDirectory(WideOf(binDirectory).c_str());
    if (cookie == nullptr) {
        LogMessage("AddDllDirectory %s failed with error %d", binDirectory,
                   static_cast<int>(GetLastError()));
    }
    HMODULE module =
        LoadLibraryExA(fullPath, nullptr, kSearchDllLoadDir | kSearchUserDirs | kSearchSystem32);
    if (module == nullptr && cookie != nullptr) {
        const DWORD error = GetLastError();
        removeDirectory(cookie);
        SetLastError(error);
    }
    return module;
}

void AddDllSearchDirectory(const char* directory) {
    auto addDirectory = Lookup<AddDllDirectoryFunction>("AddDllDirectory");
    if (!searchFlagsAvailable || addDirectory == nullptr) return;
    if (addDirectory(WideOf(directory).c_str()) == nullptr) {
        LogMessage("AddDllDirectory %s failed with error %d", directory,
                   static_cast<int>(GetLastError()));
    }
}

void* LoadSystemLibrary(const char* name) {
    if (searchFlagsAvailable) return LoadLibraryExA(name, nullptr, kSearchSystem32);
    char path[MAX_PATH + 64];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::string full = std::string(path) + "\\" + name;
    return LoadLibraryA(full.c_str());
}

}  // namespace qln
