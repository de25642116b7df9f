#include <windows.h>

#include "diag/log.h"
#include "diag/phase_timer.h"

namespace qln {

namespace {

// The fields of PROCESS_MEMORY_COUNTERS; the function is looked up at run time in
// kernel32 (Windows 7 and later) so that nothing links against psapi.
struct MemoryCounters {
    DWORD cb;
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
    SIZE_T QuotaPeakPagedPoolUsage;
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;
    SIZE_T PeakPagefileUsage;
};
using GetMemoryInfo = BOOL(WINAPI*)(HANDLE, MemoryCounters*, DWORD);

}  // namespace

void LogPeakMemory(const char* phase) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto query = kernel == nullptr ? nullptr
                                   : reinterpret_cast<GetMemoryInfo>(reinterpret_cast<void*>(
                                         GetProcAddress(kernel, "K32GetProcessMemoryInfo")));
    MemoryCounters counters = {};
    counters.cb = sizeof counters;
    if (query == nullptr || !query(GetCurrentProcess(), &counters, sizeof counters)) return;
    LogMessage("phase memory %s private %lu KiB working set %lu KiB", phase,
               static_cast<unsigned long>(counters.PeakPagefileUsage / 1024),
               static_cast<unsigned long>(counters.PeakWorkingSetSize / 1024));
}

}  // namespace qln
