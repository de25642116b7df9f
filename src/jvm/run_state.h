// RunState: what one run of the launch sequence finds out and makes, owned by the launch
// sequence (one instance per run, on its thread's stack) and handed by reference to every
// step that reads or sets a part of it. Its fields keep the names the design documents use.
//
// It lives here, beside the runtime loading that fills JreHome and createJavaVMEntry, so
// that every folder above (launch, jre, coord) can take it.
//
// To extend: add a member with its default and a line on who writes and who reads it.
// One thread writes each member: the launch sequence's, or the dialog's worker while the
// sequence waits in the modal dialog (the download offer).
#pragma once

#include <cstdint>

#include "config/paths.h"
#include "config/temp_dir.h"
#include "jvm/jni_abi.h"

namespace qln {

struct RunState {
    // The private directory of the extracted files, and whether this process created it.
    // Set by CreateLauncherTempDir (or taken over in a language restart); removed by the
    // fatal exit through the clean-up the launch sequence registers.
    TempDirectory LauncherTempDir;
    // File offset just after the last extracted file; 0 until extraction ran. Read by the
    // JVM start.
    uint32_t unextractedPosition = 0;
    // Directory of the chosen java.exe followed by "..", "" until LoadDLL chose a runtime.
    // Read by variable expansion, Pack200 unpacking and the JVM start.
    char JreHome[kPathBufferSize] = "";
    // JNI_CreateJavaVM of the loaded jvm.dll; null until LoadDLL resolved it.
    CreateJavaVMFn createJavaVMEntry = nullptr;
    // An included (or downloaded) runtime archive "jre.tar.gz" is used.
    bool jreIncluded = false;
    // Progress position before the runtime is prepared: 100, 200 or 300 (ProgressBaseFor).
    // Read by the progress display and the start-up watcher; not set on a language restart.
    int progressBase = 0;
};

}  // namespace qln
