// The scan engine as the transfers and the preview use it: one scan job at a
// time, built from the session, read from the device band by band into a job
// buffer of finished lines, copied out in strips, and placed into the output
// (a DIB in global memory, the application's buffer, or a BMP file).
//
// A transfer runs:
//   ScanRequest request;
//   if (!BuildScanRequest(&gScanSession, 0, &request)) -> no image to scan
//                                            (this also builds the tone table)
//   SetScanProgress(&hooks)                  (the progress window's functions)
//   StartScanJob(&request, gScanSession.rotation) -> ScanResult::Ok or why not
//   loop: CopyOutLines(band, &origin, &size, capacity, &gScanSession)
//           Ok more strips / Done last strip / Cancelled (the progress
//           window's Cancel, Cancel at a device message, or the device) /
//           Failed, LowMemory, DeviceFailure
//         ScanJobConvertsToGray() -> ConvertBandToGray(band, ...)
//         PlaceBand(&destination, &source)
//   EndScanJob(abort)   (1 after a failure or cancel: the device gets the
//                        abort command; always closes the link)
//   SetScanProgress(nullptr)
//
// The engine knows nothing of TWAIN: the session turns a ScanResult into the
// application's return and condition codes.
//
// Lines leave the engine top-down, padded to 4 bytes, colour as blue, green,
// red (48-bit: three 16-bit samples in that order), bilevel with 1 = white
// (while the MonoBitReverse switch is on, as by default).
#ifndef K240_DEVICE_SCAN_ENGINE_H
#define K240_DEVICE_SCAN_ENGINE_H

#include <windows.h>

#include <cstdint>

#include "settings/scan_session.h"

// ------------------------------------------------------------ scan request

// Device modes of a request (the low byte goes to the device).
constexpr int16_t kDeviceModeLineArt = 0;
constexpr int16_t kDeviceModeDiffusion = 1;
constexpr int16_t kDeviceModeGray = 2;
constexpr int16_t kDeviceModeColor = 5;
constexpr int16_t kDeviceModeColor48 = 0x4005;
constexpr int16_t kDeviceModeGray16 = 0x4002;

// Images wider or longer than this are refused before the device is touched.
constexpr int32_t kMaxScanPixels = 30000;

struct ScanRequest {
    int16_t deviceMode;        // kDeviceMode*
    AreaRect area;             // 1/1200 inch
    int32_t originX;           // area left and top in output pixels
    int32_t originY;
    int32_t areaWidth;         // area in output pixels; swapped for 90-degree rotations
    int32_t areaLength;
    int16_t xResolution;
    int16_t yResolution;
    int32_t imageWidth;        // always the unrotated scan
    int32_t imageLength;
    int32_t bytesPerLine;      // output line of the device mode, padded to 4 bytes
    int16_t bitsPerSample;     // 1, 8 or 16
    int16_t contrast;          // 100
    int16_t threshold;
    int16_t bitReverse;
    int16_t sharpness;
    int32_t paperSource;
    int32_t pendingTransfers;
    const uint8_t* toneTable;  // 256 entries from the composite level record (engine-owned)
    int16_t autoExposure;
};

// Bits of one output pixel of a device mode: 1, 8, 16, 24 or 48 (0 unknown).
int DeviceModeBitsPerPixel(int16_t deviceMode);

// Fills `request` from the session; `preview` 1 for the dialog's prescan.
// Also builds the request's tone table. Returns 1, or 0 for a pixel type the
// device cannot scan (no request; the job fails).
int BuildScanRequest(const ScanSession* session, int preview, ScanRequest* request);

// ------------------------------------------------------------ the job

// Results of the job operations.
enum class ScanResult {
    Ok,             // going on: more lines to come
    Failed,         // refused or failed in this module (size, processing, a caller's buffer)
    LowMemory,      // memory could not be had
    Cancelled,      // the user's Cancel (progress window, device message) or the device's
    DeviceFailure,  // the device could not be prepared, set up or read
    Done,           // the image is complete
};

// Starts the job: checks the size, takes the job buffer (the one kept from
// an earlier job when it holds the image, else a new one), prepares and
// sets up the device and starts the scan. Returns Ok or why not; a failure
// leaves no job and the link closed.
ScanResult StartScanJob(const ScanRequest* request, int rotation);

// Reads device bands into the job buffer until it is full or the image is
// complete, post-processing each band. Ok lines added, Done image complete,
// Cancelled, or a failure.
ScanResult FillJobBuffer(ScanSession* session);

// Copies as many whole lines as fit `capacity` bytes into `destination`,
// refilling the job buffer when it is used up. `origin` receives (0, lines
// delivered before this strip), `size` (width in pixels, lines). Returns Ok
// (more to come), Done (this was the last strip), Cancelled (by the user or
// the device) or a failure (capacity below one line: Failed).
ScanResult CopyOutLines(uint8_t* destination, POINT* origin, SIZE* size, uint32_t capacity, ScanSession* session);

// Ends the job: stops the device (abort command when `abort`), unlocks and
// closes the link. The job buffer and the work buffers stay for the next
// job. Harmless without a job.
void EndScanJob(int abort);

// Whether a job has been started and not ended.
bool ScanJobActive();
// Device mode, output width and line size of the running job.
int16_t ScanJobDeviceMode();
int32_t ScanJobWidth();
int32_t ScanJobLength();
uint32_t ScanJobLineBytes();
// Lines copied out so far.
int32_t ScanJobLinesDelivered();
// Lines read and processed so far: those past the delivered ones can be
// copied out without waiting for the device.
int32_t ScanJobLinesBuffered();

// Whether the job scans in colour for a grey result: its strips must go
// through ConvertBandToGray before placing.
bool ScanJobConvertsToGray(const ScanSession* session);

// Progress reporting between bands. The transfer installs the progress
// window's functions for the life of a job; without them (previews, tests)
// no progress is reported and only the device can cancel.
struct ScanProgress {
    void (*advance)(double amount);  // AdvanceProgress
    bool (*windowExists)();          // false once the user has closed it (Cancel)
    int (*pump)();                   // PumpProgressMessages
};
void SetScanProgress(const ScanProgress* progress);

// Brings the user's window to the front when the job buffer cannot be had in
// the middle of a scan (the session hands in its scan dialog); null: nothing.
void SetScanAttention(void (*bringForward)());

// Marks of the scan dialog around a prescan: the coming scan is a preview
// (told to the filter library), and a prescan is running (the filter
// processing is then skipped).
void SetComingScanIsPreview(int preview);
int ComingScanIsPreview();
void SetPreviewRunning(int running);
int PreviewRunning();

// Frees everything the engine keeps between jobs (the job buffer, work
// buffers, the colour transform); called when the data source is unloaded.
void ReleaseScanEngine();

// ------------------------------------------------------------ band output

// Colour strip (3 bytes a pixel, lines padded to 4 bytes) to grey (1 byte a
// pixel, padded to 4 bytes) in place, through the filter library. Returns 1,
// or 0 when the library is missing or fails.
int ConvertBandToGray(uint8_t* band, int32_t width, int32_t lines, const ScanSession* session);

// Exchanges the first and third sample of every pixel (blue-green-red to
// red-green-blue and back) of `lines` lines of `width` pixels; `bitsPerPixel`
// 24 or 48 (16-bit samples).
void SwapRedAndBlue(uint8_t* band, int32_t width, int32_t lines, uint32_t lineBytes, int bitsPerPixel);

enum class BandTarget {
    Memory,  // top-down buffer holding output lines firstLine.. firstLine + lineCount - 1
    Dib,     // bottom-up pixel rows of a whole image in memory
    File,    // bottom-up pixel rows of a whole image in an open file
};

// Where a band goes. Width and height are the output image's (rotated) size.
struct BandDestination {
    BandTarget target;
    uint8_t* pixels;          // Memory, Dib: first byte of the pixel rows
    HANDLE file;              // File: open with read and write access
    uint32_t pixelOffset;     // File: offset of the pixel rows in the file
    int32_t width;            // Wo
    int32_t height;           // Ho
    uint32_t lineBytes;       // bytes from one destination row to the next
    int32_t firstLine;        // Memory: output line held by the first row
    int32_t lineCount;        // Memory: rows the buffer holds
    int bitsPerPixel;         // 1, 8, 24 or 48
    int paletteOutput;        // 1: colour source mapped to the 3-3-2 palette (8 bits)
    int16_t rotation;         // 0 none, 1 clockwise, 2 counterclockwise, 3 180 degrees
    int32_t mirror;
    int32_t flipVertical;
};

// A processed band of the unrotated scan.
struct BandSource {
    const uint8_t* lines;     // top-down
    uint32_t lineBytes;
    int bitsPerPixel;         // 1, 8, 24 or 48 (24 with paletteOutput)
    int32_t width;            // W
    int32_t imageLength;      // H: lines of the whole scan
    int32_t firstLine;        // y of the band's first line in the scan
    int32_t lineCount;
};

// Writes every pixel of the band to its place after rotation, mirror and
// flip. Returns 1, or 0 when a file write fails or the formats disagree.
int PlaceBand(const BandDestination* destination, const BandSource* source);

// The band (`source`, whose lines are `lines`) placed with its first and
// third samples exchanged, as SwapRedAndBlue and then PlaceBand would; where
// each line lands whole in memory, in one pass without touching `lines`.
int PlaceBandSwappingRedAndBlue(const BandDestination* destination, uint8_t* lines, const BandSource* source);
// Frees the buffer file strips are built in (kept from strip to strip).
void ReleasePlacementBuffer();

// Entry i of the 3-3-2 colour cube of palette output and of the palette
// colour table (red, green, blue).
void PaletteCubeEntry(int index, uint8_t* red, uint8_t* green, uint8_t* blue);

#endif  // K240_DEVICE_SCAN_ENGINE_H
