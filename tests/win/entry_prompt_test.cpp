// Drives a built installer through the log-file prompt that "-create-qln-log" brings up:
// checks the prompt, answers No and reports how the process ended. The end-to-end tests
// build the installer and name it in QLN_PROMPT_INSTALLER (arguments in QLN_PROMPT_ARGS);
// without it there is nothing to drive and the test is skipped.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Environment(const char* name) {
    char value[4096];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindDialogOfProcess(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (owner == search->processId && IsWindowVisible(window) &&
        std::string(className) == "#32770") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForDialog(DWORD processId, HANDLE process, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        WindowSearch search{processId, nullptr};
        EnumWindows(FindDialogOfProcess, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

TEST(LogPrompt, AnswerNo) {
    std::string installer = Environment("QLN_PROMPT_INSTALLER");
    if (installer.empty()) GTEST_SKIP() << "QLN_PROMPT_INSTALLER not set";
    std::string command = "\"" + installer + "\" " + Environment("QLN_PROMPT_ARGS");

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << GetLastError();

    HWND prompt = WaitForDialog(process.dwProcessId, process.hProcess, 20000);
    if (prompt != nullptr) {
        char caption[256] = "";
        char text[8192] = "";
        GetWindowTextA(prompt, caption, sizeof caption);
        GetDlgItemTextA(prompt, 0xFFFF, text, sizeof text);  // a message box's text control
        printf("prompt caption: %s\nprompt text: %s\n", caption, text);
        PostMessageA(prompt, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    } else {
        printf("no prompt\n");
    }
    // Later steps may ask further questions that only a user answers; those are not
    // this driver's business, so a run still going after a while is ended here.
    if (WaitForSingleObject(process.hProcess, 5000) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        printf("exit code: %lu\n", exitCode);
    } else {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
        printf("still running\n");
    }
    fflush(stdout);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace
