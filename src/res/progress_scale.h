// The progress bar's scale (0-400) and the band each phase of a run moves it through.
#pragma once

namespace qln {

constexpr int kProgressRange = 400;         // the launch sequence's range, 0..400
constexpr int kProgressDialogRange = 100;   // the dialog's own range (download-only dialog)
constexpr int kProgressDownloadEnd = 100;   // 0..100: integrity check or download
constexpr int kProgressExtractStart = 100;  // 100..200: extraction of the included runtime
constexpr int kProgressUnpackStart = 200;   // 200..300: its Pack200 unpacking
constexpr int kProgressUnpackEnd = 300;
constexpr int kProgressUnpackStep = 10;
constexpr int kProgressWaitCap = 390;  // waiting for the Java window never goes beyond

// Pause between two steps of the unpack band: ten steps are expected to take as long as
// the extraction took.
constexpr unsigned long UnpackStepMillis(unsigned long extractMillis) { return extractMillis / 10; }

// Position after `steps` steps of the unpack band; never beyond its end.
constexpr int UnpackPosition(int steps) {
    return steps >= (kProgressUnpackEnd - kProgressUnpackStart) / kProgressUnpackStep
               ? kProgressUnpackEnd
               : kProgressUnpackStart + steps * kProgressUnpackStep;
}

}  // namespace qln
