// The state of the one running scan job, shared by the files of the scan
// engine (start, device reads, job buffer); not for use outside the engine.
#ifndef K240_DEVICE_SCAN_JOB_STATE_H
#define K240_DEVICE_SCAN_JOB_STATE_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "device/scan_engine.h"
#include "records/scan_window.h"

// A growable work buffer in plain heap memory (no exceptions on failure).
struct WorkBuffer {
    uint8_t* data;
    size_t size;
};
// Makes `buffer` hold at least `size` bytes; false (buffer unchanged) when
// the memory cannot be had.
bool GrowWorkBuffer(WorkBuffer* buffer, size_t size);
void FreeWorkBuffer(WorkBuffer* buffer);

struct ScanJobState {
    bool active;
    bool preview;
    int16_t deviceMode;
    int16_t rotation;
    int32_t width;             // output pixels of the unrotated scan
    int32_t length;            // output lines
    uint32_t lineBytes;        // output line of the device mode, padded to 4 bytes
    int32_t linesDelivered;    // copied out
    int32_t linesBuffered;     // read into the job buffer so far (all refills)
    int32_t bufferLines;       // lines the job buffer can hold
    int32_t bufferFilled;      // lines in the buffer now
    int32_t bufferCopied;      // of those, copied out
    int32_t linesPerRead;
    HGLOBAL jobBuffer;

    // Device side.
    int32_t paperSource;
    int32_t deviceResolution;
    int32_t deviceWidth;       // device pixels
    int32_t deviceLength;      // device lines
    int32_t windowWidth600;    // width field of the window descriptor
    int32_t outputWidth;
    int32_t deviceLinesRead;
    int32_t outputLinesRead;
    int32_t deviceLinesLeft;
    int32_t outputLinesLeft;
    double ratio;              // output lines per device line
    const uint8_t* toneTable;
    int16_t threshold;
    int16_t sharpness;

    WorkBuffer deviceLines;    // one device read (band budget)
    WorkBuffer work;           // converted device lines of one band
    ScanProgress progress;
    bool progressInstalled;
};

ScanJobState& Job();

// Bytes of pixels per device read: the link's band budget, or the text's
// number when the link has not read it yet.
uint32_t EngineBandBudget();

// Device resolution for a device mode and requested resolution, or 0 when
// the device cannot scan the mode at that resolution.
int32_t DeviceResolutionFor(int16_t deviceMode, int32_t requested, bool preview);

// The scan window for the request at the job's device resolution, width and
// length; moved left when it would reach past 5120/600 inch.
ScanWindow BuildScanWindow(const ScanRequest* request, const ScanJobState& job);

// Sets up the device for the job and starts the scan (StartScan). Returns Ok
// or DeviceFailure.
ScanResult StartScan(const ScanRequest* request);

// Reads and converts the device lines for `lines` output lines and
// resamples them into `destination` (lines of `lineBytes`). Returns Ok,
// Cancelled (by the user at a device message, or by the device) or
// DeviceFailure (Failed when the work memory or the resampling fails).
ScanResult ReadDeviceBand(uint8_t* destination, uint32_t lineBytes, int32_t lines);

// Bytes of one device line of the running job.
uint32_t DeviceLineBytes();

#endif  // K240_DEVICE_SCAN_JOB_STATE_H
