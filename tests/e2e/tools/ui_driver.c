/* Test driver for the launcher's windows in the same Wine session: finds a visible
 * top-level window, prints what it shows, presses its buttons, fills a file dialog.
 *
 * usage: ui_driver.exe COMMAND [selector...] [--timeout SECONDS] [arguments...]
 *
 * Selector (all given parts must match; at least one is required):
 *   --title TEXT   window title, exact
 *   --class NAME   window class, exact ("#32770" for message boxes and system dialogs)
 *   --exe NAME     file name of the owning process's image, ignoring case ("setup.exe")
 *   --pid N        Windows process id of the owner
 *   --other-than N the owner is not process N (the second of two alike windows)
 *   --control ID   the window must have a child control with this id
 *
 * Commands (each first waits up to --timeout seconds, default 30, for a matching window):
 *   show                 prints the window and its controls
 *   click ID             prints, then presses button ID (WM_COMMAND with BN_CLICKED)
 *   filename PATH        prints, then types PATH into the first visible edit field and
 *                        presses OK (IDOK): picks a file in a file-open dialog
 *   minimize             prints, then minimises the window
 *   move X Y             prints, then moves the window's top-left corner to X, Y (for a
 *                        screenshot of the window it covered)
 *   gone                 waits until no matching window is visible any more (prints nothing)
 *   foreground           prints the window that has the input focus of the session
 *                        (selector ignored; no waiting)
 *
 * Output, UTF-8, one item per line, line breaks inside texts written as \n:
 *   window HANDLE pid PID class CLASS rect LEFT TOP RIGHT BOTTOM iconic 0|1
 *   title TEXT
 *   control ID CLASS visible 0|1 rect LEFT TOP RIGHT BOTTOM text TEXT
 *   (a progress bar adds before " text": position POS range LOW HIGH)
 * (rectangles in screen coordinates)
 *
 * Exit code: 0 done, 2 no matching window in time (gone: still visible), 1 bad usage. */
#define _WIN32_IE 0x0600 /* progress bar queries */
#include <windows.h>
/* after windows.h, which it needs */
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef struct {
    const wchar_t* title;
    const wchar_t* class_name;
    const wchar_t* exe;
    DWORD pid;
    int has_pid;
    DWORD other_than;
    int has_other_than;
    int control;
    int has_control;
} Selector;

typedef struct {
    const Selector* selector;
    HWND found;
} Search;

static void print_utf8(const wchar_t* text) {
    static char buffer[32768];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    if (length <= 0) buffer[0] = 0;
    for (const char* c = buffer; *c; ++c) {
        if (*c == '\r') continue;
        if (*c == '\n') {
            fputs("\\n", stdout);
        } else {
            fputc(*c, stdout);
        }
    }
}

static void image_file_name(DWORD pid, wchar_t* name, DWORD capacity) {
    wchar_t path[MAX_PATH] = L"";
    DWORD length = MAX_PATH;
    name[0] = 0;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == NULL) return;
    if (QueryFullProcessImageNameW(process, 0, path, &length)) {
        const wchar_t* slash = wcsrchr(path, L'\\');
        wcsncpy(name, slash != NULL ? slash + 1 : path, capacity - 1);
        name[capacity - 1] = 0;
    }
    CloseHandle(process);
}

static int matches(HWND window, const Selector* selector) {
    wchar_t text[8192];
    DWORD pid = 0;
    if (!IsWindowVisible(window)) return 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId()) return 0;
    if (selector->has_pid && pid != selector->pid) return 0;
    if (selector->has_other_than && pid == selector->other_than) return 0;
    if (selector->title != NULL) {
        GetWindowTextW(window, text, 8192);
        if (wcscmp(text, selector->title) != 0) return 0;
    }
    if (selector->class_name != NULL) {
        GetClassNameW(window, text, 256);
        if (wcscmp(text, selector->class_name) != 0) return 0;
    }
    if (selector->exe != NULL) {
        image_file_name(pid, text, 8192);
        if (_wcsicmp(text, selector->exe) != 0) return 0;
    }
    if (selector->has_control && GetDlgItem(window, selector->control) == NULL) return 0;
    return 1;
}

static BOOL CALLBACK find_window(HWND window, LPARAM parameter) {
    Search* search = (Search*)parameter;
    if (!matches(window, search->selector)) return TRUE;
    search->found = window;
    return FALSE;
}

static HWND find_matching(const Selector* selector) {
    Search search = {selector, NULL};
    EnumWindows(find_window, (LPARAM)&search);
    return search.found;
}

static HWND wait_for(const Selector* selector, int seconds) {
    DWORD deadline = GetTickCount() + (DWORD)seconds * 1000;
    for (;;) {
        HWND window = find_matching(selector);
        if (window != NULL) return window;
        if ((LONG)(deadline - GetTickCount()) <= 0) return NULL;
        Sleep(50);
    }
}

static void print_rect(HWND window) {
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(window, &rect);
    printf(" rect %ld %ld %ld %ld", (long)rect.left, (long)rect.top, (long)rect.right,
           (long)rect.bottom);
}

/* Position and range of a progress bar that another thread may be moving: read until two
 * readings of the range agree around the position. */
static void print_progress(HWND bar) {
    int low = 0, high = 0, position = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        low = (int)SendMessageW(bar, PBM_GETRANGE, TRUE, 0);
        high = (int)SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
        position = (int)SendMessageW(bar, PBM_GETPOS, 0, 0);
        if (low == (int)SendMessageW(bar, PBM_GETRANGE, TRUE, 0) &&
            high == (int)SendMessageW(bar, PBM_GETRANGE, FALSE, 0) &&
            position == (int)SendMessageW(bar, PBM_GETPOS, 0, 0)) {
            break;
        }
    }
    printf(" position %d range %d %d", position, low, high);
}

static BOOL CALLBACK print_control(HWND child, LPARAM unused) {
    static wchar_t text[8192];
    wchar_t class_name[256] = L"";
    (void)unused;
    text[0] = 0;
    GetClassNameW(child, class_name, 256);
    /* Text of a control in another process: WM_GETTEXT is marshalled by the system. */
    SendMessageTimeoutW(child, WM_GETTEXT, 8192, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL);
    printf("control %d ", GetDlgCtrlID(child));
    print_utf8(class_name);
    printf(" visible %d", IsWindowVisible(child) ? 1 : 0);
    print_rect(child);
    if (_wcsicmp(class_name, L"msctls_progress32") == 0) print_progress(child);
    printf(" text ");
    print_utf8(text);
    printf("\n");
    return TRUE;
}

static void print_window(HWND window) {
    static wchar_t text[8192];
    wchar_t class_name[256] = L"";
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    GetClassNameW(window, class_name, 256);
    printf("window %p pid %lu class ", (void*)window, (unsigned long)pid);
    print_utf8(class_name);
    print_rect(window);
    printf(" iconic %d\n", IsIconic(window) ? 1 : 0);
    text[0] = 0;
    GetWindowTextW(window, text, 8192);
    printf("title ");
    print_utf8(text);
    printf("\n");
    EnumChildWindows(window, print_control, 0);
    fflush(stdout);
}

static void press_button(HWND window, int id) {
    HWND button = GetDlgItem(window, id);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

static BOOL CALLBACK find_edit(HWND child, LPARAM parameter) {
    wchar_t class_name[64] = L"";
    GetClassNameW(child, class_name, 64);
    if (_wcsicmp(class_name, L"Edit") != 0 || !IsWindowVisible(child)) return TRUE;
    *(HWND*)parameter = child;
    return FALSE;
}

static int type_file_name(HWND dialog, const wchar_t* path) {
    HWND edit = NULL;
    EnumChildWindows(dialog, find_edit, (LPARAM)&edit);
    if (edit == NULL) {
        fprintf(stderr, "no edit field in the dialog\n");
        return 1;
    }
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, (LPARAM)path, SMTO_ABORTIFHUNG, 5000, NULL);
    press_button(dialog, IDOK);
    return 0;
}

static int usage(void) {
    fprintf(stderr,
            "usage: ui_driver COMMAND [--title T] [--class C] [--exe NAME] [--pid N] "
            "[--other-than N] [--control ID] [--timeout S] [ARG]\n");
    return 1;
}

int main(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    Selector selector;
    int seconds = 30;
    int any_selector = 0;
    const wchar_t* positional[2] = {NULL, NULL};
    int positional_count = 0;
    memset(&selector, 0, sizeof selector);
    if (argv == NULL || argc < 2) return usage();
    const wchar_t* command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const wchar_t* option = argv[i];
        const wchar_t* value = i + 1 < argc ? argv[i + 1] : NULL;
        int is_option = wcsncmp(option, L"--", 2) == 0;
        if (is_option && value == NULL) return usage();
        if (wcscmp(option, L"--title") == 0) {
            selector.title = value;
        } else if (wcscmp(option, L"--class") == 0) {
            selector.class_name = value;
        } else if (wcscmp(option, L"--exe") == 0) {
            selector.exe = value;
        } else if (wcscmp(option, L"--pid") == 0) {
            selector.pid = (DWORD)_wtoi(value);
            selector.has_pid = 1;
        } else if (wcscmp(option, L"--other-than") == 0) {
            selector.other_than = (DWORD)_wtoi(value);
            selector.has_other_than = 1;
        } else if (wcscmp(option, L"--control") == 0) {
            selector.control = _wtoi(value);
            selector.has_control = 1;
        } else if (wcscmp(option, L"--timeout") == 0) {
            seconds = _wtoi(value);
            ++i;
            continue; /* not a selector part */
        } else if (is_option) {
            return usage();
        } else {
            if (positional_count == 2) return usage();
            positional[positional_count++] = option;
            continue;
        }
        ++any_selector;
        ++i;
    }

    if (wcscmp(command, L"foreground") == 0) {
        HWND window = GetForegroundWindow();
        if (window == NULL) return 2;
        print_window(window);
        return 0;
    }
    if (any_selector <= 0) return usage();
    if (wcscmp(command, L"gone") == 0) {
        DWORD deadline = GetTickCount() + (DWORD)seconds * 1000;
        while (find_matching(&selector) != NULL) {
            if ((LONG)(deadline - GetTickCount()) <= 0) return 2;
            Sleep(50);
        }
        return 0;
    }

    HWND window = wait_for(&selector, seconds);
    if (window == NULL) return 2;
    print_window(window);
    if (wcscmp(command, L"show") == 0) return 0;
    if (wcscmp(command, L"click") == 0 && positional_count == 1) {
        press_button(window, _wtoi(positional[0]));
        return 0;
    }
    if (wcscmp(command, L"filename") == 0 && positional_count == 1) {
        return type_file_name(window, positional[0]);
    }
    if (wcscmp(command, L"move") == 0 && positional_count == 2) {
        SetWindowPos(window, NULL, _wtoi(positional[0]), _wtoi(positional[1]), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    if (wcscmp(command, L"minimize") == 0) {
        ShowWindow(window, SW_MINIMIZE);
        return 0;
    }
    return usage();
}
