// CRC-32 check of the appended block before anything is extracted from it.
#include <windows.h>
// commctrl.h needs the types of windows.h.
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "config/appended_data_win.h"
#include "config/block_format.h"
#include "config/config_ids.h"
#include "config/included_files.h"
#include "config/integrity_win.h"
#include "config/launcher_config.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "diag/phase_timer.h"
#include "platform/win/file_win.h"
#include "res/progress_scale.h"
#include "res/resource.h"
#include "util/crc32.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

// Large reads: each ReadFile is a round trip through the system (under Wine, through its
// server); at 256 KiB the copy out of the page cache and the CRC dominate.
constexpr DWORD kCrcChunkSize = 256 * 1024;

// CRC-32 of the next `length` bytes of file; moves the progress bar of window (if any)
// whenever the whole percentage grows. A failed or empty read is fatal.
uint32_t ChecksumCoveredRegion(HANDLE file, int64_t length, HWND window) {
    std::vector<unsigned char> chunk(kCrcChunkSize);
    uint32_t crc = 0;
    int64_t done = 0;
    int64_t lastPercent = 0;
    while (done < length) {
        int64_t remaining = length - done;
        DWORD wanted = remaining < kCrcChunkSize ? static_cast<DWORD>(remaining) : kCrcChunkSize;
        DWORD got = 0;
        if (!ReadFile(file, chunk.data(), wanted, &got, nullptr) || got == 0) {
            LogError("check ReadFile failed %d %d %I64d", static_cast<int>(got),
                     static_cast<int>(GetLastError()), done);
            FatalConfigError(kErrInternal, kInternalIntegrityReadFailed);
        }
        crc = Crc32Update(crc, chunk.data(), got);
        done += got;
        if (window != nullptr) {
            int64_t percent = done * 100 / length;
            if (percent > lastPercent) {
                lastPercent = percent;
                SendDlgItemMessageW(window, IDC_PROGRESS_BAR, PBM_SETPOS,
                                    static_cast<WPARAM>(percent), 0);
            }
        }
    }
    return crc;
}

// Whether the region that the checksum covers holds the tables and every included file: a
// length that covers less would leave what is read later unchecked. Walks the size fields
// of the records and leaves the position where it was.
bool CoveredRegionHoldsTheFiles(HANDLE file, int64_t length) {
    const int64_t regionStart = CurrentFilePosition(file);
    CoveredRegionRule rule(regionStart, length, TheLauncherConfig().includedFilesOffset);
    const int count = GetConfigInt(kCfgIncludedFileCount);
    bool covered = rule.TablesCovered() && count >= 0;
    for (int i = 0; covered && i < count; ++i) {
        covered = rule.SizeFieldCovered();
        if (!covered) break;
        SetFilePosition(file, rule.NextRecord());
        covered = rule.AddRecord(readLong(file));
    }
    SetFilePosition(file, regionStart);
    if (!covered) LogError("integrity length %I64d does not cover the included files", length);
    return covered;
}

// Tells the user that the file is damaged (even in quiet mode) and ends the process.
[[noreturn]] void ReportCorruptedFile(HWND window) {
    std::vector<char16_t> text(kConfigBufferSize);
    std::vector<char16_t> caption(kConfigBufferSize);
    GetLocalizedMessage(kMsgCorrupted, text.data(), text.size());
    GetLocalizedMessage(kMsgCaption, caption.data(), caption.size());
    MessageBoxW(window, reinterpret_cast<const wchar_t*>(text.data()),
                reinterpret_cast<const wchar_t*>(caption.data()), MB_ICONERROR);
    FatalExit(kExitFatalError);
}

}  // namespace

void VerifyIntegrity(HWND window, bool verifyIntegrity) {
    uint32_t expected = 1;  // a wrong magic counts as a mismatch
    uint32_t computed = 0;
    {
        ModuleFile file = OpenOwnModule();
        SeekAppendedData(file.Get());
        int64_t start = CurrentFilePosition(file.Get());
        LogMessage("starting at %d", static_cast<int>(start));

        bool checked = false;
        if (static_cast<uint32_t>(readInt(file.Get())) == kBlockMagic) {
            expected = 0;
            if (verifyIntegrity && readInt(file.Get()) != 0) {
                expected = static_cast<uint32_t>(readInt(file.Get()));
                int64_t length = readLong(file.Get());
                LogMessage("verifying integrity length %I64d", length);
                if (!CoveredRegionHoldsTheFiles(file.Get(), length)) {
                    ReportCorruptedFile(window);
                }
                {
                    PhaseTimer timer(Crc32Folds() ? "integrity-folding" : "integrity-table");
                    computed = ChecksumCoveredRegion(file.Get(), length, window);
                }
                LogMessage("checksums: %u %u %d %d", computed, expected, static_cast<int>(computed),
                           static_cast<int>(expected));
                checked = true;
            }
        }
        if (!checked && window != nullptr) {
            // The check would have filled 0..100 of the launch sequence's 0..400 range.
            SendDlgItemMessageW(window, IDC_PROGRESS_BAR, PBM_SETRANGE32, kProgressDownloadEnd,
                                kProgressRange);
            SendDlgItemMessageW(window, IDC_PROGRESS_BAR, PBM_SETPOS, kProgressDownloadEnd + 1, 0);
        }
    }
    if (computed != expected) ReportCorruptedFile(window);
}

}  // namespace qln
