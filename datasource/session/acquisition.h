// The acquisition's entries outside the triplets: its end, the one way the
// session gives the scanner back on every move to state 5 or lower and at
// unload, and the dialog's prescan.
#ifndef K240_SESSION_ACQUISITION_H
#define K240_SESSION_ACQUISITION_H

#include <cstdint>

#include "device/scan_engine.h"
#include "settings/scan_session.h"

// Why the acquisition ends.
enum class AcquisitionEnd {
    BatchDone,    // the last image was delivered: the device is released normally
    Stopped,      // the application stopped it (reset, disable, close, unload)
};

// Gives up a memory image in progress, releases the automatic correction,
// ends the scan job (with the abort command unless the batch is done) and
// unlocks and closes the device link. Harmless when nothing is running.
void EndAcquisition(AcquisitionEnd reason);

// The scan dialog's prescan: scans what `scratch` describes as a preview
// (BuildScanRequest with preview 1) into `pixels`, `lines` top-down lines
// of `lineBytes` bytes each, in the engine's line format (blue, green, red).
// After each band `onBand(ctx, firstLine, count)` is called (may be null).
// Returns Ok when the image is complete, Cancelled, or a failure (Failed:
// nothing to scan, a buffer too small for the image, or a transfer holding
// the device; DeviceFailure
// from the device). The job is ended and the device released in every case.
ScanResult AcquirePreview(ScanSession* scratch, uint8_t* pixels, uint32_t lineBytes, int32_t lines,
                   void (*onBand)(void* ctx, int32_t firstLine, int32_t count), void* ctx);

#endif  // K240_SESSION_ACQUISITION_H
