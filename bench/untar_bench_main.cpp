// Benchmark driver (Win32): extracts one tar.gz archive into a directory with the
// launcher's own extraction code and prints the time it took and the process's memory.
//
// usage: qln_untar_bench <archive> <target directory>
// output: one line "ok=<0|1> seconds=<s> cpu_seconds=<s> peak_working_set_kib=<n>
//         baseline_working_set_kib=<n> peak_private_kib=<n>"
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <cstdio>

#include "jre/included_jre_win.h"

namespace {

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

// User and kernel time of this process so far, in seconds.
double CpuSeconds() {
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& time) {
        ULARGE_INTEGER value;
        value.LowPart = time.dwLowDateTime;
        value.HighPart = time.dwHighDateTime;
        return static_cast<double>(value.QuadPart) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <archive> <target directory>\n", argv[0]);
        return 2;
    }
    CreateDirectoryA(argv[2], nullptr);
    PROCESS_MEMORY_COUNTERS before = Memory();
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    double cpuStart = CpuSeconds();
    QueryPerformanceCounter(&start);
    bool ok = qln::UntarGz(argv[1], argv[2], nullptr, 0);
    QueryPerformanceCounter(&end);
    double cpu = CpuSeconds() - cpuStart;
    PROCESS_MEMORY_COUNTERS after = Memory();
    std::printf(
        "ok=%d seconds=%.3f cpu_seconds=%.3f peak_working_set_kib=%lu "
        "baseline_working_set_kib=%lu peak_private_kib=%lu\n",
        ok ? 1 : 0, static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart, cpu,
        static_cast<unsigned long>(after.PeakWorkingSetSize / 1024),
        static_cast<unsigned long>(before.WorkingSetSize / 1024),
        static_cast<unsigned long>(after.PeakPagefileUsage / 1024));
    return ok ? 0 : 1;
}
