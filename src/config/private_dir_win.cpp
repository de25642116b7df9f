// Creating the private temporary directory with its own DACL.
#include <windows.h>
// after windows.h, which they need
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "config/private_dir.h"
#include "diag/log.h"
#include "platform/win/handle_win.h"

namespace qln {

namespace {

// The process user's SID as text ("S-1-5-21-..."), or "" when it cannot be read.
std::string UserSidText() {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return std::string();
    UniqueHandle token(rawToken);
    DWORD size = 0;
    // This first call only asks for the size and fails by design, so only a zero size is treated
    // as failure.
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return std::string();
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) {
        return std::string();
    }
    char* text = nullptr;
    // The Sid points into buffer, so buffer has to stay alive until the conversion below.
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!ConvertSidToStringSidA(sid, &text)) return std::string();
    std::string result = text;
    // ConvertSidToStringSidA allocates the text with LocalAlloc, so it is copied into the result
    // before LocalFree.
    LocalFree(text);
    return result;
}

// Lets unique_ptr release the descriptor that the SDDL conversion allocated, on every return.
struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

}  // namespace

bool CreatePrivateDirectory(const char* path) {
    const std::string sid = UserSidText();
    PSECURITY_DESCRIPTOR rawDescriptor = nullptr;
    if (sid.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorA(
            PrivateDirectorySddl(sid).c_str(), SDDL_REVISION_1, &rawDescriptor, nullptr)) {
        // The error code is read before CreateDirectoryA, which may change the last error that the
        // caller reads afterwards.
        LogError("no private security for %s (error %d); default security used", path,
                 static_cast<int>(GetLastError()));
        return CreateDirectoryA(path, nullptr) != FALSE;
    }
    std::unique_ptr<void, LocalFreeDeleter> descriptor(rawDescriptor);
    // Handles are not inherited; the descriptor is read only during CreateDirectoryA, so freeing
    // it on return is enough.
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    return CreateDirectoryA(path, &attributes) != FALSE;
}

}  // namespace qln
