/* Diagnostic for hung runs: prints every visible top-level window of the Wine session
 * with its process, class and title, and the text of each child control (UTF-8).
 * A run that hangs usually waits on a message box or dialog; this names it.
 *
 * usage: list_windows.exe */
#include <windows.h>

#include <stdio.h>

static void print_utf8(const wchar_t* text) {
    char buffer[8192];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    if (length <= 0) buffer[0] = 0;
    /* One line per window: show line breaks of message texts as \n. */
    for (char* c = buffer; *c; ++c) {
        if (*c == '\r') continue;
        if (*c == '\n') {
            fputs("\\n", stdout);
        } else {
            fputc(*c, stdout);
        }
    }
}

static void process_name(DWORD pid, wchar_t* name, DWORD capacity) {
    name[0] = 0;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == NULL) return;
    if (!QueryFullProcessImageNameW(process, 0, name, &capacity)) name[0] = 0;
    CloseHandle(process);
}

static BOOL CALLBACK print_child(HWND child, LPARAM unused) {
    wchar_t text[8192] = L"", class_name[256] = L"";
    (void)unused;
    GetWindowTextW(child, text, 8192);
    GetClassNameW(child, class_name, 256);
    if (text[0] == 0) return TRUE;
    printf("    control %d ", GetDlgCtrlID(child));
    print_utf8(class_name);
    printf("%s: ", IsWindowVisible(child) ? "" : " (hidden)");
    print_utf8(text);
    printf("\n");
    return TRUE;
}

static BOOL CALLBACK print_window(HWND window, LPARAM count) {
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t title[8192] = L"", class_name[256] = L"", image[MAX_PATH] = L"";
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId()) return TRUE;
    GetWindowTextW(window, title, 8192);
    GetClassNameW(window, class_name, 256);
    process_name(pid, image, MAX_PATH);
    printf("window of process %lu ", (unsigned long)pid);
    print_utf8(image);
    printf(", class ");
    print_utf8(class_name);
    printf(", title \"");
    print_utf8(title);
    printf("\"\n");
    EnumChildWindows(window, print_child, 0);
    ++*(int*)count;
    return TRUE;
}

int main(void) {
    int count = 0;
    EnumWindows(print_window, (LPARAM)&count);
    if (count == 0) printf("no visible windows\n");
    return 0;
}
