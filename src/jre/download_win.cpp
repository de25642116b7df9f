// Runtime download over WinINet, which is loaded only when a download starts.
#include "jre/download_win.h"

#include <windows.h>
// after windows.h, which it needs
#include <wininet.h>

#include <cstdint>
#include <string>

#include "config/launcher_config.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "jre/dialogs.h"
#include "jre/download_rules.h"
#include "res/resource.h"
#include "util/sha256.h"

namespace qln {

namespace {

// The WinINet functions; the types come from the declarations, the addresses from the
// library loaded at run time (nothing links against wininet).
struct WinInetFunctions {
    // decltype takes each exact signature, calling convention included, from wininet.h. The
    // pointers stay null until LoadWinInet succeeds.
    decltype(&InternetOpenUrlA) openUrl = nullptr;
    decltype(&InternetOpenA) open = nullptr;
    decltype(&HttpQueryInfoA) queryInfo = nullptr;
    decltype(&InternetAttemptConnect) attemptConnect = nullptr;
    decltype(&InternetCloseHandle) closeHandle = nullptr;
    decltype(&InternetReadFile) readFile = nullptr;
};
// Assigned as a whole only after all six functions were found, so a non-null readFile means every
// pointer is set.
WinInetFunctions winInet;  // filled once by LoadWinInet, process-wide afterwards

// Casting through void* turns GetProcAddress's FARPROC into the declared function type; the result
// is whether the name was found.
template <typename Function>
bool Resolve(HMODULE library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return *function != nullptr;
}

// A session or request handle, closed with InternetCloseHandle.
class InternetHandle {
  public:
    // Move-only, and a move leaves the source null, so each handle is closed exactly once. Closing
    // goes through winInet, so a non-null handle can only come from a loaded WinINet.
    explicit InternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
    InternetHandle(InternetHandle&& other) noexcept : handle_(other.handle_) {
        other.handle_ = nullptr;
    }
    InternetHandle& operator=(InternetHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() { Reset(); }

    HINTERNET Get() const { return handle_; }
    bool Valid() const { return handle_ != nullptr; }
    void Reset() {
        if (handle_ != nullptr) winInet.closeHandle(handle_);
        handle_ = nullptr;
    }

  private:
    HINTERNET handle_;
};

// The destination file; removed again unless Complete() accepted it after the last byte.
// With an expected SHA-256 (64 hex digits) only a file of that digest is accepted.
class DestinationFile {
  public:
    // CREATE_ALWAYS replaces an existing file of the same name. FILE_SHARE_READ lets other readers
    // open it while it is written. A null expected digest becomes empty, which turns the check
    // off. Only the path pointer is stored, so the caller's string must outlive the object.
    DestinationFile(const char* path, const char* expectedSha256)
        : path_(path),
          expectedSha256_(expectedSha256 != nullptr ? expectedSha256 : ""),
          file_(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;
    // An invalid handle means no file was created, so there is nothing to remove.
    ~DestinationFile() {
        if (!Valid()) return;
        // A file that cannot be closed cleanly may lack its last bytes.
        bool closed = CloseHandle(file_) != 0;
        if (!kept_ || !closed) RemoveIncomplete();
    }

    bool Valid() const { return file_ != INVALID_HANDLE_VALUE; }
    // A short write counts as a failure. The digest is fed only when one is expected, and in the
    // order the bytes were written.
    bool Write(const void* data, DWORD size) {
        DWORD written = 0;
        if (!WriteFile(file_, data, size, &written, nullptr) || written != size) return false;
        if (!expectedSha256_.empty()) hash_.Update(data, size);
        return true;
    }
    // Keeps the file when it is the expected one.
    bool Complete() {
        // On a mismatch kept_ stays false, so the destructor deletes the file.
        if (!expectedSha256_.empty()) {
            std::string digest = hash_.HexDigest();
            LogMessage("SHA-256 of the download: %s", digest.c_str());
            if (!Sha256Matches(digest, expectedSha256_.c_str())) {
                LogError("the download does not have the expected SHA-256 %s",
                         expectedSha256_.c_str());
                return false;
            }
        }
        kept_ = true;
        return true;
    }

  private:
    void RemoveIncomplete() {
        if (DeleteFileA(path_)) {
            LogMessage("incomplete download removed: %s", path_);
        } else {
            LogError("could not remove the incomplete download %s, error code %d", path_,
                     static_cast<int>(GetLastError()));
        }
    }

    const char* path_;
    std::string expectedSha256_;
    Sha256 hash_;
    HANDLE file_;
    bool kept_ = false;
};

// Same pattern as the dialogs' Message, but with a buffer of kConfigBufferSize units.
std::u16string Message(int id) {
    std::u16string text(kConfigBufferSize, u'\0');
    GetLocalizedMessage(id, &text[0], kConfigBufferSize);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// --- progress dialog (a null dialog is ignored) ---------------------------------------

void SetControlText(HWND dialog, int control, const std::u16string& text) {
    // Without a dialog the text is dropped, so the download also works unattended.
    if (dialog != nullptr) SetDlgItemTextWide(dialog, control, text.c_str());
}

// The elapsed time is an unsigned tick difference, so it stays correct when GetTickCount wraps.
void ShowProgress(HWND dialog, std::uint32_t received, std::uint32_t length, DWORD start) {
    DownloadProgress progress = MeasureProgress(received, length, GetTickCount() - start);
    SetControlText(dialog, IDC_STATUS_LINE,
                   FormatProgressLine(Message(kMsgDownloadProgress), progress));
    SetProgressPosition(dialog, progress.barPosition);
}

// --- transfer ------------------------------------------------------------------------

InternetHandle OpenUrl(const InternetHandle& session, const char* url) {
    // INTERNET_FLAG_NO_CACHE_WRITE keeps the archive out of the WinINet cache. On failure the
    // returned handle is invalid, and GetLastError is left for the caller.
    return InternetHandle(winInet.openUrl(session.Get(), url, nullptr, 0,
                                          INTERNET_FLAG_PASSIVE | INTERNET_FLAG_NO_CACHE_WRITE, 0));
}

bool QueryNumber(const InternetHandle& request, DWORD what, DWORD* value) {
    DWORD size = sizeof *value;
    // HTTP_QUERY_FLAG_NUMBER asks for the header as a DWORD; size is the buffer's size in bytes.
    return winInet.queryInfo(request.Get(), what | HTTP_QUERY_FLAG_NUMBER, value, &size, nullptr) !=
           0;
}

// Copies the announced number of bytes into destPath. Takes over both handles. A reply
// that ends early, or any read or write failure, leaves no file behind.
bool CopyDownloadToFile(HWND dialog, InternetHandle session, InternetHandle request,
                        std::uint32_t length, const char* destPath, const char* expectedSha256) {
    // Both handles are taken by value, so they are closed when this returns, whatever the outcome.
    LogMessage("file size: %u, handle %p", length, request.Get());
    DestinationFile file(destPath, expectedSha256);
    if (!file.Valid()) {
        LogError("opening the destination file %s failed with error code %d", destPath,
                 static_cast<int>(GetLastError()));
        return false;
    }
    // The static buffer keeps 16 KB off the worker's stack and is shared by all calls.
    static char buffer[kDownloadBlockSize];  // one download at a time, on one thread
    DWORD start = GetTickCount();
    DWORD lastUpdate = 0;
    bool updated = false;
    std::uint32_t received = 0;
    // Reads never ask for more than the announced length, so bytes past it are never read.
    while (received < length) {
        DWORD got = 0;
        if (!winInet.readFile(request.Get(), buffer, NextReadSize(received, length), &got)) {
            LogError("InternetReadFile failed with error code %d",
                     static_cast<int>(GetLastError()));
            return false;
        }
        // A successful read of zero bytes is the end of the data.
        if (got == 0) {
            // The server closed the connection before the announced length.
            LogError("download ended after %u of %u bytes", received, length);
            return false;
        }
        if (!file.Write(buffer, got)) {
            LogError("writing the destination file %s failed with error code %d", destPath,
                     static_cast<int>(GetLastError()));
            return false;
        }
        received += got;
        DWORD now = GetTickCount();
        // The first block always updates the line, and later blocks do so only after more than 500
        // ms.
        if (dialog != nullptr && ProgressUpdateDue(updated, now, lastUpdate)) {
            ShowProgress(dialog, received, length, start);
            lastUpdate = now;
            updated = true;
        }
    }
    // The digest is checked only once the last byte is written. A mismatch returns false, and the
    // destructor then removes the file.
    if (!file.Complete()) return false;
    LogMessage("download successful");
    return true;
}

// Status 200 and the length, reopening the URL while the length is missing.
bool DownloadFromOpenUrl(HWND dialog, InternetHandle session, InternetHandle request,
                         const char* url, const char* destPath, const char* expectedSha256) {
    // The length is queried at most kLengthQueryTries times. The limit is checked after the
    // reopen, so the last failed query still reopens the URL before giving up.
    for (int tries = 0;;) {
        DWORD length = 0;
        bool lengthKnown = QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH, &length);
        // Saved at once, because the status query that follows overwrites the last error.
        DWORD lengthError = GetLastError();
        DWORD status = 0;
        bool statusKnown = QueryNumber(request, HTTP_QUERY_STATUS_CODE, &status);
        switch (JudgeReply(statusKnown, status, lengthKnown)) {
            case ReplyVerdict::kCopy:
                return CopyDownloadToFile(dialog, std::move(session), std::move(request), length,
                                          destPath, expectedSha256);
            case ReplyVerdict::kRefused:
                LogError("download refused: HTTP status %u", static_cast<unsigned>(status));
                return false;
            case ReplyVerdict::kQueryAgain:
                break;
        }
        ++tries;
        LogError("HttpQueryInfo (try %d) failed with error code %d", tries,
                 static_cast<int>(lengthError));
        Sleep(kLengthQueryPauseMillis);
        // The old request is closed before the new one is opened, so only one request is open at a
        // time.
        request.Reset();
        request = OpenUrl(session, url);
        if (!request.Valid()) {
            LogError("InternetOpenUrl 2 failed with error code %d",
                     static_cast<int>(GetLastError()));
            return false;
        }
        if (tries >= kLengthQueryTries) {
            LogError("Giving up");
            return false;
        }
    }
}

}  // namespace

// The buffer of MAX_PATH + 16 holds the directory plus the 12 characters of "\\wininet.dll" and a
// null. GetSystemDirectoryA returns 0 on failure, or the size needed when the buffer is too small,
// and both are rejected. When a function is missing, winInet stays empty, so a later call tries
// again.
bool LoadWinInet() {
    if (winInet.readFile != nullptr) return true;
    // Only the system's copy: a wininet.dll beside the installer (a download folder) or
    // in the current directory must never be loaded.
    char path[MAX_PATH + 16];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    HMODULE library = nullptr;
    if (length > 0 && length < MAX_PATH) {
        lstrcatA(path, "\\wininet.dll");
        library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (library == nullptr) {
        LogError("Could not load wininet.dll");
        return false;
    }
    WinInetFunctions found;
    if (!Resolve(library, "InternetOpenUrlA", &found.openUrl) ||
        !Resolve(library, "InternetOpenA", &found.open) ||
        !Resolve(library, "HttpQueryInfoA", &found.queryInfo) ||
        !Resolve(library, "InternetAttemptConnect", &found.attemptConnect) ||
        !Resolve(library, "InternetCloseHandle", &found.closeHandle) ||
        !Resolve(library, "InternetReadFile", &found.readFile)) {
        LogError("Could not load wininet functions");
        return false;
    }
    winInet = found;
    return true;
}

bool DownloadFile(HWND dialog, const char* url, const char* destPath, const char* expectedSha256) {
    SetControlText(dialog, IDC_STATUS_LINE, Message(kMsgConnecting));
    // The result is only logged: the download goes on, and InternetOpen and InternetOpenUrl decide
    // whether it can proceed.
    DWORD attempt = winInet.attemptConnect(0);
    if (attempt != ERROR_SUCCESS) {
        LogError("InternetAttemptConnect returned %d", static_cast<int>(attempt));
    }
    InternetHandle session(
        winInet.open(kDownloadUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session.Valid()) {
        LogError("InternetOpen failed with error code %d", static_cast<int>(GetLastError()));
        return false;
    }
    InternetHandle request = OpenUrl(session, url);
    if (!request.Valid()) {
        LogError("InternetOpenUrl failed with error code %d", static_cast<int>(GetLastError()));
        return false;
    }
    return DownloadFromOpenUrl(dialog, std::move(session), std::move(request), url, destPath,
                               expectedSha256);
}

// Every failure here is fatal with a localized message. An empty configured SHA-256 turns the
// digest check off. The status line is hidden again only after a successful download, and with a
// null dialog every text and visibility step is skipped.
void DownloadJre(HWND dialog, const char* url) {
    SetControlText(dialog, IDC_MAIN_TEXT, Message(kMsgDownloading));
    SetControlText(dialog, IDCANCEL, Message(kMsgCancelButton));
    if (dialog != nullptr) ShowStatusLine(dialog, true);
    if (!LoadWinInet()) FatalErrorW(kMsgNoWininet);
    // The installer may name the archive's SHA-256 (our own configuration id).
    static char expectedSha256[kConfigBufferSize];
    GetConfigString(kCfgDownloadSha256, expectedSha256, sizeof expectedSha256);
    if (!DownloadFile(dialog, url, kDownloadFileName, expectedSha256)) {
        FatalErrorW(kMsgDownloadError);
    }
    if (dialog != nullptr) ShowStatusLine(dialog, false);
}

// An unattended-download setting skips the question entirely, because || short-circuits.
// Otherwise, Locate in the question dialog loads a runtime into run and ends with a result that is
// not Download, so nothing is downloaded. An empty URL hides the Download button. With the
// dialog-on-demand setting, the progress dialog is ended with result 0 through a posted message.
int OfferJreDownload(HWND dialog, const LaunchOptions& options, RunState& run) {
    static char url[kConfigBufferSize];  // one offer per process
    GetConfigString(kCfgDownloadUrl, url, sizeof url);
    bool downloadUrlConfigured = url[0] != 0;
    LogMessage("Download location: %s", url);
    bool download = GetConfigInt(kCfgUnattendedDownload) != 0 ||
                    ShowQuestionDialog(dialog, downloadUrlConfigured, run) == IDC_DOWNLOAD_BUTTON;
    if (download) {
        LogMessage("Downloading JRE");
        DownloadJre(dialog, url);
        LogMessage("Done");
        run.jreIncluded = true;
    }
    if (dialog != nullptr && GetConfigInt(kCfgDialogOnDemand) != 0) EndProgressDialog(dialog, 0);
    return 0;
}

}  // namespace qln
