// The progress and question dialogs, the java.exe file dialog and their helpers.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <commdlg.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "config/paths.h"
#include "diag/errors.h"
#include "diag/errors_win.h"
#include "diag/log.h"
#include "jre/dialogs.h"
#include "jre/question_text.h"
#include "jvm/java_exe.h"
#include "jvm/jvm_cache_win.h"
#include "jvm/jvm_load_win.h"
#include "platform/win/handle_win.h"
#include "res/progress_scale.h"
#include "res/resource.h"
#include "util/code_page_win.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

// Registered by RegisterDialogClass with DefDlgProcW as the window procedure and DLGWINDOWEXTRA
// extra bytes, which a class that hosts dialog boxes needs.
constexpr wchar_t kDialogClassName[] = L"MyDialogClass";
// Class styles of the progress dialog's class: CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNWINDOW.
constexpr UINT kDialogClassStyles = 0x2808;

// Private messages of the progress dialog, posted by other threads.
constexpr UINT kEndDialogMessage = WM_APP + 1;  // wParam: the dialog's result
// Posted by ProgressDialogWorker once the work has returned, and answered with EndDialog(0), so
// the caller cannot tell a finished work from EndProgressDialog(dialog, 0). Both private messages
// lie above WM_APP, clear of the system's own messages.
constexpr UINT kWorkDoneMessage = WM_APP + 2;   // the worker thread has returned

// Handles cross the header as void* so that dialogs.h need not include windows.h; the cast keeps
// null as null.
HWND AsWindow(void* window) { return static_cast<HWND>(window); }
// The executable's own module: the dialog templates, the icon and the class live there.
HINSTANCE ModuleInstance() { return GetModuleHandleW(nullptr); }

// The buffer starts zero-filled and is trimmed at its first null unit, so size() is the text's
// length, and a message that writes nothing gives an empty string.
std::u16string Message(int id) {
    std::u16string text(kDialogTextCapacity, u'\0');
    GetLocalizedMessage(id, &text[0], kDialogTextCapacity);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// Building the std::string from data() stops at the first null byte, so the result holds only the
// configured value and not the rest of the buffer.
std::string ConfigString(int id) {
    std::vector<char> value(kConfigBufferSize);
    GetConfigString(id, value.data(), value.size());
    return value.data();
}

// UTF-16 text in the ANSI code page, cut to kConfigBufferSize - 1 bytes.
std::string ToAnsi(const char16_t* text) {
    // The cut counts bytes, not characters: a text that converts to more than kConfigBufferSize -
    // 1 bytes keeps only its first kConfigBufferSize - 1 bytes.
    std::string narrow = FromUtf16(text, CP_ACP);
    if (narrow.size() > kConfigBufferSize - 1) narrow.resize(kConfigBufferSize - 1);
    return narrow;
}

// --- wide texts ----------------------------------------------------------------------

using SetDlgItemTextWFunction = BOOL(WINAPI*)(HWND, int, LPCWSTR);
using SetWindowTextWFunction = BOOL(WINAPI*)(HWND, LPCWSTR);

// Looked up once in the already loaded user32.dll. Two threads may race on the first
// lookup; both store the same addresses.
struct WideTextFunctions {
    // Each pointer stays null when user32.dll is not loaded or does not export the function; the
    // Set...Wide helpers then take their ANSI path.
    SetDlgItemTextWFunction setDlgItemText = nullptr;
    SetWindowTextWFunction setWindowText = nullptr;
};

// Only the first call looks anything up; later calls return the same struct. GetModuleHandleA
// finds a module that is already loaded and never loads one, so when user32.dll is absent both
// pointers stay null and, because the flag is still set, the lookup is never retried.
const WideTextFunctions& WideText() {
    static std::atomic<bool> looked{false};
    static WideTextFunctions functions;
    if (!looked.load()) {
        HMODULE user32 = GetModuleHandleA("user32.dll");
        if (user32 != nullptr) {
            functions.setDlgItemText = reinterpret_cast<SetDlgItemTextWFunction>(
                reinterpret_cast<void*>(GetProcAddress(user32, "SetDlgItemTextW")));
            functions.setWindowText = reinterpret_cast<SetWindowTextWFunction>(
                reinterpret_cast<void*>(GetProcAddress(user32, "SetWindowTextW")));
        }
        // Set only after both stores, so a caller that sees the flag also sees the finished
        // struct.
        looked.store(true);
    }
    return functions;
}

// --- cancel --------------------------------------------------------------------------

void (*cancelAction)() = nullptr;  // set by the entry point before any dialog exists

// Shared by the progress dialog's OK/Cancel and the question dialog's Cancel, so both log the same
// line and run the same clean-up. Nothing more happens while no action has been set.
void RunCancelAction() {
    LogMessage("Canceled installer");
    if (cancelAction != nullptr) cancelAction();
}

// --- progress dialog -----------------------------------------------------------------

struct ProgressDialogTask {
    // Lives on ShowProgressDialog's stack and reaches the dialog through lParam; it is read only
    // during WM_INITDIALOG, which copies the work for the worker.
    DialogWork work;
};

// Owned by the worker thread, which may outlive the dialog.
struct WorkerStart {
    // Holds its own copy of the work, because the worker can still be running after
    // ShowProgressDialog's frame, and the task in it, are gone.
    DialogWork work;
    HWND dialog;
};

// Takes ownership of the WorkerStart allocated by StartDialogWork, so it is deleted when the
// thread returns, after the work has run.
DWORD WINAPI ProgressDialogWorker(void* parameter) {
    std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
    int result = start->work(start->dialog);
    LogMessage("dialog work done (%d)", result);
    // Nothing is left for the dialog to show: a modal loop kept alive now would leave the
    // process running without a visible window.
    PostMessageW(start->dialog, kWorkDoneMessage, 0, 0);
    return 0;
}

// The thread handle is held only for this scope. Closing a thread handle does not stop the thread,
// so the worker keeps running on its own.
void StartDialogWork(HWND dialog, const DialogWork& work) {
    DWORD threadId = 0;
    UniqueHandle thread(CreateThread(nullptr, 0, ProgressDialogWorker,
                                     new WorkerStart{work, dialog}, 0, &threadId));
    // Without a worker only the user could ever end the dialog, so a failure to start it ends the
    // run with an internal error.
    if (!thread.Valid()) {
        LogError("Could not start the dialog's worker thread (%d)",
                 static_cast<int>(GetLastError()));
        FatalConfigError(kErrInternal, kInternalDialogWorkerNotStarted);
    }
}

// The order matters. Error boxes raised during the work are tied to this dialog, and
// ShowProgressDialog clears that again. The bar's range is set before the worker can post
// positions into it. The work starts last, so that none of the texts set here can overwrite a text
// the worker has already changed.
void InitProgressDialog(HWND dialog, const ProgressDialogTask& task) {
    CenterWindow(dialog);
    SetErrorParentWindow(dialog);
    SendDlgItemMessageW(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE, 0,
                        MAKELPARAM(0, kProgressDialogRange));
    SetDlgItemMessage(dialog, IDC_MAIN_TEXT, kMsgPreparing);
    SetWindowTextWide(dialog, Message(kMsgCaption).c_str());
    SetDlgItemMessage(dialog, IDCANCEL, kMsgCancelButton);
    StartDialogWork(dialog, task.work);
}

// Enter (IDOK) and Escape or Close (IDCANCEL) both count as a cancel, and the dialog ends with
// that ID, which makes ShowProgressDialog end the process. Returning TRUE from WM_INITDIALOG lets
// the system set the default focus.
INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitProgressDialog(dialog, *reinterpret_cast<const ProgressDialogTask*>(lParam));
            return TRUE;
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            // Other control IDs are left to the default handling.
            if (id != IDOK && id != IDCANCEL) return FALSE;
            RunCancelAction();
            EndDialog(dialog, id);
            return TRUE;
        }
        // Ends the dialog on its own thread with the result a worker posted; for example,
        // EndProgressDialog(dialog, 0) makes ShowProgressDialog return 0.
        case kEndDialogMessage:
            EndDialog(dialog, static_cast<INT_PTR>(wParam));
            return TRUE;
        case kWorkDoneMessage:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
    }
}

// --- question dialog -----------------------------------------------------------------

void InitQuestionDialog(HWND dialog, bool downloadOffered) {
    CenterWindow(dialog);
    SetWindowTextWide(dialog, Message(kMsgCaption).c_str());
    SetDlgItemMessage(dialog, IDCANCEL, kMsgCancelButton);
    SetDlgItemMessage(dialog, IDC_LOCATE_BUTTON, kMsgLocateButton);
    SetDlgItemMessage(dialog, IDC_DOWNLOAD_BUTTON, kMsgDownloadButton);
    // Without a download URL, the Download button is hidden and Locate becomes the default button.
    if (!downloadOffered) {
        ShowWindow(GetDlgItem(dialog, IDC_DOWNLOAD_BUTTON), SW_HIDE);
        // Enter must not reach the hidden Download button: there is nothing to download.
        SendMessageW(dialog, DM_SETDEFID, IDC_LOCATE_BUTTON, 0);
    }
    // The question text depends on downloadOffered: one variant offers a download and one asks
    // only for a runtime to locate. The configured minimum and maximum Java versions and their
    // localized labels are merged into it.
    std::u16string text = ComposeQuestionText(
        Message(downloadOffered ? kMsgNoJreDownload : kMsgNoJreLocate),
        ConfigString(kCfgMinJavaVersion).c_str(), ConfigString(kCfgMaxJavaVersion).c_str(),
        Message(kMsgMinVersion), Message(kMsgMaxVersion));
    SetDlgItemTextWide(dialog, IDC_MAIN_TEXT, text.c_str());
}

// What the question dialog works with, kept in its DWLP_USER slot while it is shown.
struct QuestionDialogTask {
    // Decides whether the Download button is shown and whether Enter or Download can end the
    // dialog.
    bool downloadOffered;
    RunState& run;  // a located runtime is loaded into it
};

// The task pointer is stored in DWLP_USER at WM_INITDIALOG and stays valid for the whole modal
// loop, since it lives on ShowQuestionDialog's stack. Any command that arrives before then finds a
// null slot and is left to the default handling.
INT_PTR CALLBACK QuestionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        InitQuestionDialog(dialog, reinterpret_cast<QuestionDialogTask*>(lParam)->downloadOffered);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    auto* task = reinterpret_cast<QuestionDialogTask*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (task == nullptr) return FALSE;
    bool downloadOffered = task->downloadOffered;
    switch (LOWORD(wParam)) {
        case IDC_LOCATE_BUTTON:
            // The file dialog is owned by the question dialog. When nothing is picked, or the
            // picked runtime does not load, the question dialog stays open for another try.
            if (LocateJavaExe(dialog, task->run)) EndDialog(dialog, IDC_LOCATE_BUTTON);
            return FALSE;
        case IDCANCEL:
            // Cancel clears the start-up markers through RunCancelAction and then ends the process
            // with kExitFatalError.
            RunCancelAction();
            FatalExit(kExitFatalError);
        case IDOK:  // Enter on the default button
        case IDC_DOWNLOAD_BUTTON:
            // With no download offered, Enter and Download are consumed and the dialog stays open.
            if (!downloadOffered) return TRUE;
            EndDialog(dialog, IDC_DOWNLOAD_BUTTON);
            return TRUE;
        default:
            return FALSE;
    }
}

// A dialog template that cannot be shown leaves the run without its work: never silent.
void FailDialog(const char* what) {
    // GetLastError is read first, before any other call can change it; DialogBoxParamW reports a
    // failure as -1.
    LogError("%s could not be shown (%d)", what, static_cast<int>(GetLastError()));
    FatalConfigError(kErrInternal, kInternalDialogNotShown);
}

}  // namespace

// A plain pointer with no synchronisation. It is set before any dialog or worker exists, so every
// reader sees the final value.
void SetCancelAction(void (*action)()) { cancelAction = action; }

// Has no owner because it is asked before any dialog exists; any answer other than Yes, including
// closing the box, counts as No.
bool AskAboutFailedPreviousRun() {
    std::u16string caption = Message(kMsgCaption);
    std::u16string text = Message(kMsgPreviousRunFailed);
    return MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()),
                       reinterpret_cast<const wchar_t*>(caption.c_str()),
                       MB_ICONWARNING | MB_YESNO) == IDYES;
}

void RegisterDialogClass() {
    WNDCLASSW windowClass = {};
    windowClass.style = kDialogClassStyles;
    windowClass.lpfnWndProc = DefDlgProcW;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = ModuleInstance();
    // The icon comes from the executable's own resources, like the dialog templates.
    windowClass.hIcon = LoadIconW(ModuleInstance(), MAKEINTRESOURCEW(IDI_LAUNCHER_ICON));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kDialogClassName;
    RegisterClassW(&windowClass);  // a failure shows when the dialog cannot be created
}

// Blocks until the dialog ends. The task on this frame outlives the modal loop, so the lParam
// pointer stays valid through WM_INITDIALOG. Resetting the error parent afterwards means later
// error boxes are not given an ended dialog as their owner.
int ShowProgressDialog(const DialogWork& work) {
    ProgressDialogTask task{work};
    INT_PTR result = DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(IDD_PROGRESS_DIALOG),
                                     nullptr, ProgressDialogProc, reinterpret_cast<LPARAM>(&task));
    if (result == -1) FailDialog("progress dialog");
    SetErrorParentWindow(nullptr);
    if (result == IDOK || result == IDCANCEL) {
        // The user stopped the run. Going on would start a runtime that was never prepared
        // (or return as if the installer had finished), so the run ends as a failure.
        FatalExit(kExitFatalError);
    }
    return static_cast<int>(result);
}

// Returns at once. A dialog that has already ended simply never receives the message.
void EndProgressDialog(void* dialog, int result) {
    PostMessageW(AsWindow(dialog), kEndDialogMessage, static_cast<WPARAM>(result), 0);
}

// The task lives on this frame for the whole modal loop, so the pointer kept in DWLP_USER stays
// valid.
int ShowQuestionDialog(void* owner, bool downloadOffered, RunState& run) {
    QuestionDialogTask task{downloadOffered, run};
    INT_PTR result =
        DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(IDD_QUESTION_DIALOG), AsWindow(owner),
                        QuestionDialogProc, reinterpret_cast<LPARAM>(&task));
    if (result == -1) FailDialog("question dialog");
    return static_cast<int>(result);
}

// The path buffer is zero-filled because GetOpenFileNameA reads it as the initial file name. The
// filter is one pair of description and pattern, and the literal's own terminator supplies the
// final null that ends the list. GetOpenFileNameA returns 0 both for Cancel and for an error, and
// both give false. The path is remembered only after its runtime has loaded.
bool LocateJavaExe(void* owner, RunState& run) {
    static_assert(sizeof(OPENFILENAMEA) == 88, "the file dialog takes the 88-byte structure");
    std::vector<char> file(kPathBufferSize, '\0');
    std::string title = ToAnsi(Message(kMsgChooseJavaExe).c_str());
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = AsWindow(owner);
    dialog.lpstrFilter = "Java EXE\0java.exe\0";
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameA(&dialog)) return false;
    if (!LoadDLL(true, file.data(), true, run)) return false;
    RememberLocatedJvm(file.data());
    return true;
}

// Centres the window's outer rectangle in that of its parent or the desktop; for example, a
// desktop of 1920x1080 and a window of 400x200 give x = (1920 - 400) / 2 = 760 and y = (1080 -
// 200) / 2 = 440. SWP_NOSIZE keeps the window's size, and HWND_TOP raises it.
void CenterWindow(void* windowHandle) {
    HWND window = AsWindow(windowHandle);
    HWND reference = GetParent(window);
    if (reference == nullptr) reference = GetDesktopWindow();
    RECT area = {};
    RECT own = {};
    GetWindowRect(reference, &area);
    GetWindowRect(window, &own);
    int x = area.left + ((area.right - area.left) - (own.right - own.left)) / 2;
    int y = area.top + ((area.bottom - area.top) - (own.bottom - own.top)) / 2;
    SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
}

// char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the cast passes the text on
// unchanged. The ANSI path is limited by ToAnsi to kConfigBufferSize - 1 bytes.
void SetWindowTextWide(void* window, const char16_t* text) {
    if (WideText().setWindowText != nullptr) {
        WideText().setWindowText(AsWindow(window), reinterpret_cast<const wchar_t*>(text));
    } else {
        SetWindowTextA(AsWindow(window), ToAnsi(text).c_str());
    }
}

void SetDlgItemTextWide(void* dialog, int controlId, const char16_t* text) {
    if (WideText().setDlgItemText != nullptr) {
        WideText().setDlgItemText(AsWindow(dialog), controlId,
                                  reinterpret_cast<const wchar_t*>(text));
    } else {
        SetDlgItemTextA(AsWindow(dialog), controlId, ToAnsi(text).c_str());
    }
}

// Each call loads the message again from the message table.
void SetDlgItemMessage(void* dialog, int controlId, int messageId) {
    SetDlgItemTextWide(dialog, controlId, Message(messageId).c_str());
}

void ShowStatusLine(void* dialog, bool visible) {
    ShowWindow(GetDlgItem(AsWindow(dialog), IDC_STATUS_LINE), visible ? SW_SHOW : SW_HIDE);
}

// The message goes straight to the bar control. A null dialog is a no-op, so download code can run
// without a dialog.
void SetProgressPosition(void* dialog, int position) {
    if (dialog == nullptr) return;
    // Posted, not sent: a worker never waits for the dialog's thread, whatever that
    // thread is waiting for itself.
    PostMessageW(GetDlgItem(AsWindow(dialog), IDC_PROGRESS_BAR), PBM_SETPOS,
                 static_cast<WPARAM>(position), 0);
}

// Only hides the dialog: its modal loop keeps running, so the posted end and work-done messages
// still end it.
void HideProgressDialog(void* dialog) { ShowWindow(AsWindow(dialog), SW_HIDE); }

// The event is manual-reset and starts unsignalled: once Stop sets it, every later wait returns at
// once. All members are initialised before CreateThread, so the thread reads complete values. If
// the event cannot be created, the thread falls back to Sleep; if the thread cannot be created,
// there is no animation and Stop has nothing to wait for.
UnpackProgressAnimation::UnpackProgressAnimation(void* dialog, unsigned long extractMillis)
    : dialog(dialog),
      extractMillis(extractMillis),
      doneEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    DWORD threadId = 0;
    thread_ = CreateThread(nullptr, 0, UnpackProgressThread, this, 0, &threadId);
    if (thread_ != nullptr) SetThreadPriority(thread_, THREAD_PRIORITY_ABOVE_NORMAL);
}

// Stop runs first, so the thread has ended before the event it waits on is closed.
UnpackProgressAnimation::~UnpackProgressAnimation() {
    Stop();
    if (doneEvent != nullptr) CloseHandle(doneEvent);
}

// Can be called more than once: after the first call thread_ is null, and setting the event again
// does nothing. The flag is set before the event, so a thread woken from Sleep also leaves at its
// next check.
void UnpackProgressAnimation::Stop() {
    done.store(true);
    if (doneEvent != nullptr) SetEvent(doneEvent);
    if (thread_ != nullptr) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
}

// Each round waits one step, or until Stop signals the event, which leaves the loop without moving
// the bar. Otherwise the bar moves to the position for the step count. Movement stops once
// kProgressUnpackEnd is reached, so an unpack that takes longer than expected leaves the bar at
// the end of the band instead of running past it.
unsigned long __stdcall UnpackProgressThread(void* parameter) {
    auto* animation = static_cast<UnpackProgressAnimation*>(parameter);
    const DWORD stepMillis = UnpackStepMillis(animation->extractMillis);
    for (int steps = 1; !animation->done.load(); ++steps) {
        if (animation->doneEvent != nullptr) {
            if (WaitForSingleObject(animation->doneEvent, stepMillis) == WAIT_OBJECT_0) break;
        } else {
            Sleep(stepMillis);
        }
        int position = UnpackPosition(steps);
        SetProgressPosition(animation->dialog, position);
        if (position >= kProgressUnpackEnd) break;
    }
    return 0;
}

}  // namespace qln
