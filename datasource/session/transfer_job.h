// What the three transfers share: starting the scan job of an image with its
// progress window, taking finished strips out of it, deciding after each
// image whether another follows, and releasing the scanner when none does.
#ifndef K240_SESSION_TRANSFER_JOB_H
#define K240_SESSION_TRANSFER_JOB_H

#include <windows.h>

#include <cstdint>

#include "device/scan_engine.h"
#include "settings/scan_session.h"
#include "twain/twain.h"

// Builds the scan request from the session. False (TWCC_OPERATIONERROR set)
// for an image the device cannot scan.
bool BuildTransferRequest(ScanRequest* request);

// Opens the progress window for the request's image and lets the engine
// report to it. False (TWCC_OPERATIONERROR set) when it cannot be created.
bool OpenTransferProgress(const ScanRequest& request);
// Closes it (`finished`: with the finish display) and stops the reports.
void CloseTransferProgress(bool finished);

// Starts the job. Returns TWRC_SUCCESS, or TWRC_FAILURE with the condition
// code of the engine's result.
TwReturnCode StartTransferJob(const ScanRequest& request);

// Whether the running job delivers the image the session describes
// (`rotated`: with width and length exchanged by a quarter turn).
bool JobMatchesSession(bool rotated);

// One strip taken out of the job, ready to be placed.
struct TransferStrip {
    uint8_t* lines;
    uint32_t lineBytes;
    int bitsPerPixel;  // 1, 8, 24 or 48
    int32_t firstLine;
    int32_t lineCount;
    int32_t width;
};

// The buffer strips are copied into, sized in whole job lines. Plain heap
// memory: a shortage is an answer, not an exception.
class StripBuffer {
public:
    StripBuffer() = default;
    ~StripBuffer() { Release(); }
    StripBuffer(const StripBuffer&) = delete;
    StripBuffer& operator=(const StripBuffer&) = delete;

    // Room for `lines` lines of the running job, and the next strip taken
    // no longer than that, however large the buffer once grew; false when
    // memory is short.
    bool Reserve(int32_t lines);
    uint8_t* data() { return data_; }
    // Bytes the next strip may fill.
    uint32_t stripBytes() const { return stripBytes_; }
    void Release();

private:
    uint8_t* data_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t stripBytes_ = 0;
};

// Copies the next strip out of the job into `buffer`, turned into grey when
// the job scans colour for a grey image. Returns Ok (more strips), Done
// (the last one), Cancelled or a failure.
ScanResult TakeTransferStrip(StripBuffer* buffer, TransferStrip* strip);

// Fills the parts of a band destination every transfer sets the same way.
BandDestination DestinationForSession(BandTarget target, int bitsPerPixel);
BandSource SourceForStrip(const TransferStrip& strip);

// Takes the job's strips one after another and places each at `destination`
// until the image is complete (TWRC_XFERDONE), cancelled (TWRC_CANCEL) or
// failed (TWRC_FAILURE, condition code set). `pumpMessages`: the application's
// window messages are dispatched between strips.
TwReturnCode PlaceAllStrips(StripBuffer* buffer, BandDestination* destination, bool pumpMessages);

// How an image transfer ended.
// Abandoned: the application ended the transfer in the middle of the image;
// it counts as taken and the batch goes on.
enum class ImageEnd { Done, Cancelled, Failed, Abandoned };

// After an image: keeps pendingTransfers (a cancel clears it; otherwise a
// count goes down by one and an unknown count asks the feeder), and when no
// image follows releases the correction, ends the job and closes the link.
// A failed job is ended in any case.
void FinishTransferImage(ImageEnd end);

// Ends the scanning of the whole transfer sequence: correction released,
// job ended (`abort`: with the abort command), link closed.
void EndTransferScanning(bool abort);

#endif  // K240_SESSION_TRANSFER_JOB_H
