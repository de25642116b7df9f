/* Test driver: waits for a visible dialog window ("#32770") with the given title, prints its
 * title and message text (UTF-8, one line each) and closes it with OK.
 *
 * usage: click_ok.exe TITLE [SECONDS]
 * exit code: 0 closed, 2 no such window within the time (default 30 s), 1 bad usage. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

static void print_utf8(const wchar_t* text) {
    char buffer[8192];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    if (length <= 0) buffer[0] = 0;
    printf("%s\n", buffer);
}

/* A message box keeps its text in a static control with id 0xFFFF. */
static void print_message_text(HWND dialog) {
    wchar_t text[8192] = L"";
    HWND label = GetDlgItem(dialog, 0xFFFF);
    if (label != NULL) GetWindowTextW(label, text, 8192);
    print_utf8(text);
}

int main(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL || argc < 2) {
        fprintf(stderr, "usage: click_ok TITLE [SECONDS]\n");
        return 1;
    }
    const wchar_t* title = argv[1];
    int seconds = argc > 2 ? _wtoi(argv[2]) : 30;
    DWORD deadline = GetTickCount() + (DWORD)seconds * 1000;
    while ((LONG)(deadline - GetTickCount()) > 0) {
        HWND dialog = FindWindowW(L"#32770", title);
        if (dialog != NULL && IsWindowVisible(dialog)) {
            wchar_t caption[8192] = L"";
            GetWindowTextW(dialog, caption, 8192);
            print_utf8(caption);
            print_message_text(dialog);
            fflush(stdout);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return 0;
        }
        Sleep(50);
    }
    return 2;
}
