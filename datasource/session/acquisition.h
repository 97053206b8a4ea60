// The one acquisition of the source: what the transfers and the dialog's
// prescan hold while they use the scanner, in one object with one end. It
// alone starts and ends scan jobs and gives the device link back: the memory
// image between DAT_IMAGEMEMXFER calls, the memory setup, the progress window
// of a transfer and the fault that stops a batch live here.
#ifndef K240_SESSION_ACQUISITION_H
#define K240_SESSION_ACQUISITION_H

#include <cstdint>

#include "device/scan_engine.h"
#include "session/transfer_job.h"
#include "session/transfer_setup.h"
#include "settings/scan_session.h"
#include "twain/twain.h"

// Why the acquisition ends.
enum class AcquisitionEnd {
    BatchDone,    // the last image was delivered: the device is released normally
    Stopped,      // the application stopped it (reset, disable, close, unload)
};

// How an image transfer ended.
// Abandoned: the application ended the transfer in the middle of the image;
// it counts as taken and the batch goes on.
enum class ImageEnd { Done, Cancelled, Failed, Abandoned };

// The image a memory transfer delivers strip by strip across calls.
struct MemoryImage {
    bool active;
    bool firstStrip;
    StripBuffer strips;
};

class Acquisition {
public:
    // The scan request of the next image from the session. False
    // (TWCC_OPERATIONERROR set) for an image the device cannot scan, or
    // once when the feeder test after the last image met a device error.
    bool BuildRequest(ScanRequest* request);

    // Starts the image's scan job. TWRC_SUCCESS, or TWRC_FAILURE with the
    // condition code of the engine's result.
    TwReturnCode StartJob(const ScanRequest& request);

    // Opens the progress window for the request's image, owned by the scan
    // dialog or the application's window, and lets the engine report to it.
    // False (TWCC_OPERATIONERROR set) when it cannot be created.
    bool OpenProgress(const ScanRequest& request);
    // Closes it (`finished`: with the finish display) and stops the reports.
    void CloseProgress(bool finished);

    // After an image: keeps pendingTransfers (a cancel clears it; otherwise
    // a count goes down by one and an unknown count asks the feeder), and
    // when no image follows ends the acquisition. A failed job is ended in
    // any case.
    void FinishImage(ImageEnd end);

    // Ends the running image's job with the abort command, the batch going
    // on (an image the application gave up, or one whose window failed).
    void AbortImage();

    // Gives up a memory image in progress, closes a progress window left
    // open, releases the automatic correction, ends the scan job (with the
    // abort command unless the batch is done) and unlocks and closes the
    // device link. Called on every move to state 5 or lower and at unload;
    // harmless when nothing is running.
    void End(AcquisitionEnd reason);

    // The dialog's prescan, one job from start to end: see AcquirePreview.
    ScanResult Preview(ScanSession* scratch, uint8_t* pixels, uint32_t lineBytes, int32_t lines,
                       void (*onBand)(void* ctx, int32_t firstLine, int32_t count), void* ctx);
    // The dialog's prescan driven band by band by the dialog itself: the
    // job's start (refused while a transfer holds the device) and its end.
    ScanResult StartPrescan(ScanSession* scratch);
    void EndPrescan(bool abort);

    MemoryImage& memoryImage() { return memory_; }
    // Width and height DAT_SETUPMEMXFER last reported (after rotation); 0, 0
    // before the first setup.
    MemoryTransferSetup& memorySetup() { return memorySetup_; }

private:
    void CountDeliveredImage();

    MemoryImage memory_ = {false, false, {}};
    MemoryTransferSetup memorySetup_ = {0, 0};
    // Set when the feeder test after an image met a device error: the batch
    // stops there, and the next transfer reports the failure instead of the
    // application taking the stop for an empty feeder.
    bool batchFault_ = false;
    bool progressOpen_ = false;
};

// The source's acquisition.
Acquisition& TheAcquisition();

// The scan dialog's prescan: scans what `scratch` describes as a preview
// (BuildScanRequest with preview 1) into `pixels`, `lines` top-down lines
// of `lineBytes` bytes each, in the engine's line format (blue, green, red).
// After each band `onBand(ctx, firstLine, count)` is called (may be null).
// Returns Ok when the image is complete, Cancelled, or a failure (Failed:
// nothing to scan, a buffer too small for the image, or a transfer holding
// the device; DeviceFailure from the device). The job is ended and the
// device released in every case.
ScanResult AcquirePreview(ScanSession* scratch, uint8_t* pixels, uint32_t lineBytes, int32_t lines,
                          void (*onBand)(void* ctx, int32_t firstLine, int32_t count), void* ctx);

#endif  // K240_SESSION_ACQUISITION_H
