// The strips of the running scan job as the transfers place them.
#include "session/transfer_job.h"

#include <cstdlib>
#include <utility>

#include "session/scan_answer.h"
#include "session/source_state.h"
#include "ui/progress_window.h"

namespace {

// Bits per pixel of the job's own strips, chosen by device mode. Any mode not listed, plain colour
// included, counts as 24.
int StripBitsPerPixel(int16_t deviceMode) {
    switch (deviceMode) {
        case kDeviceModeLineArt:
        case kDeviceModeDiffusion: return 1;
        case kDeviceModeGray: return 8;
        case kDeviceModeGray16: return 16;
        case kDeviceModeColor48: return 48;
        default: return 24;
    }
}

}  // namespace

// Compares the job's geometry with the session's. With `rotated` set, the job's width is checked
// against the session's length and the other way round, so a 1000×1500 job matches a 1500×1000
// session.
bool JobMatchesSession(bool rotated) {
    uint32_t width = uint32_t(ScanJobWidth());
    uint32_t length = uint32_t(ScanJobLength());
    if (rotated) std::swap(width, length);
    return width == gScanSession.imageWidth && length == gScanSession.imageLength;
}

bool StripBuffer::Reserve(int32_t lines) {
    // Computed in 64 bits so that line bytes times lines cannot wrap. A zero or negative line
    // count gives size 0, which is refused.
    const uint64_t size = uint64_t(ScanJobLineBytes()) * uint64_t(lines > 0 ? lines : 0);
    // The 0x7FFFFFFF cap keeps the uint32_t casts below exact.
    if (size == 0 || size > 0x7FFFFFFF) return false;
    // The buffer only grows. If realloc fails, the old block and capacity stay as they were.
    if (size > capacity_) {
        void* grown = realloc(data_, size_t(size));
        if (!grown) return false;
        data_ = static_cast<uint8_t*>(grown);
        capacity_ = uint32_t(size);
    }
    // Set to the requested size even when the capacity is larger, so the next strip is limited to
    // `lines` lines. After reserving 100 lines and then 20, a strip holds at most 20.
    stripBytes_ = uint32_t(size);
    return true;
}

// Clears all three fields so a later Reserve starts from nothing. The destructor relies on this.
void StripBuffer::Release() {
    free(data_);
    data_ = nullptr;
    capacity_ = 0;
    stripBytes_ = 0;
}

// CopyOutLines reports where the strip lies in the job's image: origin.y becomes its first line,
// size.cy its line count and size.cx its width.
ScanResult TakeTransferStrip(StripBuffer* buffer, TransferStrip* strip) {
    POINT origin = {0, 0};
    SIZE size = {0, 0};
    const ScanResult result =
        CopyOutLines(buffer->data(), &origin, &size, buffer->stripBytes(), &gScanSession);
    // On cancel or failure this returns before `strip` is written, so callers read the strip only
    // after Ok or Done.
    if (result != ScanResult::Ok && result != ScanResult::Done) return result;
    strip->lines = buffer->data();
    strip->bitsPerPixel = StripBitsPerPixel(ScanJobDeviceMode());
    strip->lineBytes = ScanJobLineBytes();
    strip->firstLine = origin.y;
    strip->lineCount = size.cy;
    strip->width = size.cx;
    // After the grey conversion the strip's stride is the padded 8-bit row of its own width, not
    // the job's wider colour line.
    if (ScanJobConvertsToGray(&gScanSession)) {
        if (!ConvertBandToGray(strip->lines, strip->width, strip->lineCount, &gScanSession)) {
            return ScanResult::Failed;
        }
        strip->bitsPerPixel = 8;
        strip->lineBytes = PaddedLineBytes(uint32_t(strip->width), 8);
    }
    return result;
}

// Sized from the session, not the job: lineBytes pads the session width for `bitsPerPixel`, and
// lineCount starts as the whole height. Callers overwrite what differs.
BandDestination DestinationForSession(BandTarget target, int bitsPerPixel) {
    const ScanSession& session = gScanSession;
    BandDestination destination = {};
    destination.target = target;
    destination.file = INVALID_HANDLE_VALUE;
    destination.width = int32_t(session.imageWidth);
    destination.height = int32_t(session.imageLength);
    destination.lineBytes = PaddedLineBytes(session.imageWidth, int16_t(bitsPerPixel));
    destination.lineCount = destination.height;
    destination.bitsPerPixel = bitsPerPixel;
    destination.paletteOutput = session.pixelType == TWPT_PALETTE ? 1 : 0;
    destination.rotation = session.rotation;
    destination.mirror = session.mirror;
    destination.flipVertical = session.flipVertical;
    return destination;
}

// Width and image length come from the job, so every strip of one image carries the same overall
// geometry.
BandSource SourceForStrip(const TransferStrip& strip) {
    BandSource source = {};
    source.lines = strip.lines;
    source.lineBytes = strip.lineBytes;
    source.bitsPerPixel = strip.bitsPerPixel;
    source.width = ScanJobWidth();
    source.imageLength = ScanJobLength();
    source.firstLine = strip.firstLine;
    source.lineCount = strip.lineCount;
    return source;
}

// A Done strip is placed before TWRC_XFERDONE is returned, so the last strip is delivered.
TwReturnCode PlaceAllStrips(StripBuffer* buffer, BandDestination* destination, bool pumpMessages) {
    for (;;) {
        if (pumpMessages) PumpProgressMessages();
        TransferStrip strip;
        const ScanResult result = TakeTransferStrip(buffer, &strip);
        if (result != ScanResult::Ok && result != ScanResult::Done) return AnswerScanResult(result);
        const BandSource source = SourceForStrip(strip);
        if (!PlaceBand(destination, &source)) return Fail(TWCC_OPERATIONERROR);
        if (result == ScanResult::Done) return TWRC_XFERDONE;
    }
}
