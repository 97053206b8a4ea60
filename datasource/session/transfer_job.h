// What the three transfers share once the acquisition has started an
// image's job: taking finished strips out of it and placing them.
#ifndef K240_SESSION_TRANSFER_JOB_H
#define K240_SESSION_TRANSFER_JOB_H

#include <windows.h>

#include <cstdint>

#include "device/scan_engine.h"
#include "settings/scan_session.h"
#include "twain/twain.h"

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

#endif  // K240_SESSION_TRANSFER_JOB_H
