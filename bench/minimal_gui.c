/* The reference of the start-up benchmark: a GUI program that imports the same system
 * libraries as the launcher (advapi32, comctl32, kernel32, msvcrt, user32), writes the
 * moment its WinMain is entered to the file named on its command line and exits. */
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>

typedef VOID(WINAPI* PreciseFn)(LPFILETIME);

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    FILETIME now;
    PreciseFn precise = (PreciseFn)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                         "GetSystemTimePreciseAsFileTime");
    if (precise) precise(&now); else GetSystemTimeAsFileTime(&now);
    /* One call into each library keeps its import in place. */
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
    }
    GetSystemMetrics(SM_CXSCREEN);
    FILE* out = fopen(commandLine, "w");
    if (out == NULL) return 1;
    fprintf(out, "%llu\n",
            ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime);
    fclose(out);
    return 0;
}
