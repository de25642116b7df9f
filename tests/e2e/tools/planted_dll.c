/* A DLL that a web page could drop beside a downloaded installer, under the name of a
 * library that a runtime's jvm.dll imports from its own bin directory. When the loader ever
 * maps it, its DllMain leaves "planted_ran.txt" beside it (nothing else).
 *
 * build: i686-w64-mingw32-gcc -shared -o qlnstandinrt.dll planted_dll.c */
#include <windows.h>

#include <string.h>

__declspec(dllexport) int QlnStandinRuntimeDependency(void) { return 2; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH + 32];
        DWORD length = GetModuleFileNameA(instance, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            char* slash = strrchr(path, '\\');
            if (slash != NULL) {
                strcpy(slash + 1, "planted_ran.txt");
                HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, NULL);
                if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
            }
        }
    }
    return TRUE;
}
