// Capabilities that depend on or change other session values: resolutions
// and units, pixel type and bit depth, transfer mechanism, paper sizes and
// the derived image geometry.
#include "session/capability_rules.h"

#include <cstdlib>

#include "twain/twain.h"

namespace {

// Converts between dots per inch and dots per centimetre in both directions: 300 dpi is reported
// as 300 / 2.54, about 118.11, when the unit is centimetres.
constexpr double kCentimetresPerInch = 2.54;
constexpr int16_t kDefaultResolution = 300;

// One paper size and its place in area units. On the glass the whole rectangle is used. With any
// other paper source only left and right are replaced by the feeder pair, and top and bottom stay
// those of the glass. In the A4 row the feeder span 137 to 10061 is 9924 wide, the same width as
// its glass rectangle.
struct SizeArea {
    uint16_t size;         // TWSS_*
    AreaRect glass;        // area units
    int32_t feederLeft;    // page centred in the feeder path
    int32_t feederRight;
};

const SizeArea kSizeAreas[] = {
    {TWSS_NONE, {0, 0, 10199, 14030}, 0, 10199},
    {TWSS_A4LETTER, {0, 0, 9924, 14030}, 137, 10061},
    {TWSS_B5LETTER, {0, 0, 8592, 12132}, 803, 9395},
    {TWSS_USLETTER, {0, 0, 10200, 13200}, 0, 10200},
    {TWSS_USLEGAL, {0, 0, 10199, 16800}, 0, 10199},
    {TWSS_A5, {0, 0, 6996, 9924}, 1601, 8597},
    {TWSS_B6, {0, 0, 5916, 8316}, 2141, 8057},
    {TWSS_USEXECUTIVE, {0, 0, 8700, 12600}, 749, 9449},
};

double DpiInUnits(const ScanSession& session, double dpi) {
    return session.units == TWUN_CENTIMETERS ? dpi / kCentimetresPerInch : dpi;
}

}  // namespace

// Bytes per line depend on the width and the bits per pixel, so this must run again whenever
// either of them or the image length changes.
void RecomputeLineAndImageSize(ScanSession* session) {
    session->bytesPerLine = PaddedLineBytes(session->imageWidth, session->bitsPerPixel);
    // The product is taken in 64 bits. For example, 100000 bytes per line times 50000 lines is
    // 5000000000, which is above the 32-bit limit, and the next step clamps it.
    const uint64_t size = static_cast<uint64_t>(session->bytesPerLine) * session->imageLength;
    // A wrapped size would let a transfer allocate less than it then writes.
    session->imageSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

// Turns the scan area into pixels. Each side's extent in area units is multiplied by its
// resolution in dpi and divided by kAreaUnitsPerInch, and integer division drops the remainder.
void RecomputeImageGeometry(ScanSession* session) {
    const AreaRect& area = session->area;
    // The subtraction runs in 64 bits so distant coordinates cannot overflow before llabs. A
    // rectangle given right to left still yields a positive extent.
    const int64_t width = std::llabs(static_cast<int64_t>(area.right) - area.left);
    const int64_t length = std::llabs(static_cast<int64_t>(area.bottom) - area.top);
    session->imageWidth = static_cast<uint32_t>(width * session->xResolution / kAreaUnitsPerInch);
    session->imageLength = static_cast<uint32_t>(length * session->yResolution / kAreaUnitsPerInch);
    RecomputeLineAndImageSize(session);
}

bool IsColor48(const ScanSession& session) {
    return session.scanMode == kScanModeColor48 || session.scanMode == kScanModeColor48Alt;
}

// ------------------------------------------------------------ resolutions

void ResolutionRange(const ScanSession& session, CapabilityRange* range) {
    // Black and white is limited to 75 to 600 dpi and the other types to 50 to 9600. In
    // centimetres, 600 becomes about 236.2.
    const bool bw = session.pixelType == TWPT_BW;
    range->minValue = DpiInUnits(session, bw ? 75 : 50);
    range->maxValue = DpiInUnits(session, bw ? 600 : 9600);
    range->stepSize = 1;
}

double DefaultResolution(const ScanSession& session) {
    return DpiInUnits(session, kDefaultResolution);
}

double CurrentXResolution(const ScanSession& session) {
    return DpiInUnits(session, session.xResolution);
}

double CurrentYResolution(const ScanSession& session) {
    return DpiInUnits(session, session.yResolution);
}

// Both resolutions follow whichever one the application sets.
void StoreResolution(ScanSession* session, double value) {
    // Converts back to dpi and truncates to int16. A proposal of 118.11 dots per centimetre
    // becomes 299.9994 dpi and is stored as 299.
    const double dpi = session->units == TWUN_CENTIMETERS ? value * kCentimetresPerInch : value;
    session->xResolution = session->yResolution = static_cast<int16_t>(dpi);
}

void ResetResolution(ScanSession* session) {
    session->xResolution = session->yResolution = kDefaultResolution;
}

void AfterResolutionChange(ScanSession* session) {
    session->resolutionSetByApplication = 1;
    RecomputeImageGeometry(session);
}

// ------------------------------------------------------------ physical size

double PhysicalWidthInUnits(const ScanSession& session) {
    // physicalWidth is taken as inches. Centimetres multiply it by 2.54, pixels multiply it by the
    // x resolution, and any other unit returns it unchanged. Converted results pass through float,
    // so they carry single precision.
    switch (session.units) {
    case TWUN_CENTIMETERS:
        return static_cast<float>(session.physicalWidth * kCentimetresPerInch);
    case TWUN_PIXELS:
        return static_cast<float>(session.physicalWidth * session.xResolution);
    default:
        return session.physicalWidth;
    }
}

double PhysicalHeightInUnits(const ScanSession& session) {
    switch (session.units) {
    case TWUN_CENTIMETERS:
        return static_cast<float>(session.physicalHeight * kCentimetresPerInch);
    case TWUN_PIXELS:
        return static_cast<float>(session.physicalHeight * session.yResolution);
    default:
        return session.physicalHeight;
    }
}

// ------------------------------------------------------------ pixel type

// Black and white scans only between 75 and 600 dpi.
void PixelTypeList(const ScanSession& session, CapabilityList* list) {
    // Only the stored x resolution in dpi is checked, and the resolution setters keep both axes
    // equal. At 1200 dpi the list is gray and RGB only.
    if (session.xResolution > 600 || session.xResolution < 75)
        SetCapabilityList(list, {TWPT_GRAY, TWPT_RGB});
    else
        SetCapabilityList(list, {TWPT_BW, TWPT_GRAY, TWPT_RGB});
}

// bitsPerPixel is derived from the new pixel type with the current scan mode. The line and image
// sizes follow, but the pixel dimensions stay as they were.
void AfterPixelTypeChange(ScanSession* session) {
    session->pixelTypeSetByApplication = 1;
    session->bitsPerPixel = BitsPerPixelFor(session->pixelType, session->scanMode);
    RecomputeLineAndImageSize(session);
}

// ------------------------------------------------------------ bit depth

TwConditionCode CheckBitDepthPixelType(ScanSession* session) {
    // Runs before every bit depth message. Black and white, gray, RGB and palette pass, and any
    // other pixel type fails the message with TWCC_BUMMER.
    return session->pixelType <= TWPT_PALETTE ? TWCC_SUCCESS : TWCC_BUMMER;
}

void BitDepthList(const ScanSession& session, CapabilityList* list) {
    switch (session.pixelType) {
    case TWPT_BW:
        SetCapabilityList(list, {1});
        break;
    case TWPT_RGB:
        SetCapabilityList(list, {24, 48});
        break;
    default:  // GRAY, PALETTE
        SetCapabilityList(list, {8});
        break;
    }
}

double DefaultBitDepth(const ScanSession& session) {
    switch (session.pixelType) {
    case TWPT_BW:
        return 1;
    case TWPT_RGB:
        return 24;
    default:
        return 8;
    }
}

// Each pixel type keeps its own depth, so switching pixel type brings back the depth last stored
// for that type.
double CurrentBitDepth(const ScanSession& session) {
    switch (session.pixelType) {
    case TWPT_BW:
        return session.bitDepthBw;
    case TWPT_GRAY:
        return session.bitDepthGray;
    case TWPT_RGB:
        return session.bitDepthRgb;
    default:
        return session.bitDepthPalette;
    }
}

void StoreBitDepth(ScanSession* session, double value) {
    switch (session->pixelType) {
    case TWPT_BW:
        session->bitDepthBw = static_cast<int16_t>(value);
        break;
    case TWPT_GRAY:
        session->bitDepthGray = static_cast<int16_t>(value);
        break;
    case TWPT_RGB:
        session->bitDepthRgb = static_cast<uint16_t>(value);
        break;
    default:
        session->bitDepthPalette = static_cast<int16_t>(value);
        break;
    }
}

// The colour depth chooses the scan mode; the line and image sizes follow
// so that image information and transfers agree with a 48-bit scan.
void SyncColorScanMode(ScanSession* session) {
    // A depth of exactly 24 selects the 24-bit mode, and any other RGB depth, such as 48, selects
    // kScanModeColor48. This is the bit depth row's afterMessage step, so it also runs after
    // successful reads.
    if (session->pixelType != TWPT_RGB) return;
    session->scanMode = session->bitDepthRgb == 24 ? kScanModeColor24 : kScanModeColor48;
    session->bitsPerPixel = BitsPerPixelFor(session->pixelType, session->scanMode);
    RecomputeLineAndImageSize(session);
}

// ------------------------------------------------------------ transfer mechanism

TwConditionCode ForceMemoryXferIn48Bit(ScanSession* session) {
    // As the transfer mechanism row's prepare step, this runs before every message on that row. In
    // 48-bit mode it overwrites an earlier native or file choice, and it never fails.
    if (IsColor48(*session)) session->xferMech = TWSX_MEMORY;
    return TWCC_SUCCESS;
}

void XferMechList(const ScanSession& session, CapabilityList* list) {
    if (IsColor48(session))
        SetCapabilityList(list, {TWSX_MEMORY});
    else
        SetCapabilityList(list, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY});
}

double DefaultXferMech(const ScanSession& session) {
    return IsColor48(session) ? TWSX_MEMORY : TWSX_NATIVE;
}

// ------------------------------------------------------------ paper sizes

void AfterSupportedSizeChange(ScanSession* session) {
    // The flag is set even for a size with no area row. The geometry is recomputed in every case.
    session->areaSetByApplication = 1;
    for (const SizeArea& entry : kSizeAreas) {
        if (entry.size != session->supportedSize) continue;
        session->area = entry.glass;
        if (session->paperSource != kPaperGlass) {
            session->area.left = entry.feederLeft;
            session->area.right = entry.feederRight;
        }
        break;
    }
    RecomputeImageGeometry(session);
}
