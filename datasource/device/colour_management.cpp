// The sRGB transform through mscms: the device's calibrated RGB space with
// its profile as source, "sRGB Color Space Profile.icm" as target.
#include "device/colour_management.h"

#include <windows.h>
#include <icm.h>

#include <cstring>
#include <string>

#include "device/library_paths.h"
#include "device/scan_engine.h"
#include "device/scan_job_state.h"
#include "device/stage_times.h"
#include "resources/resource.h"

namespace {

struct ColourTransform {
    HPROFILE target;
    HTRANSFORM transform;
    WorkBuffer translated;
    WorkBuffer packed;  // a padded band's pixels without the padding
    bool rgb16Whole;    // the system writes every byte of 16-bit samples
    bool gray16Whole;
};

ColourTransform gColour;

constexpr DWORD kSourceColourSpaceVersion = 0x400;
constexpr DWORD kTransformFlags = 0x10003;
constexpr BMFORMAT kFormat16bGray = static_cast<BMFORMAT>(0x505);

// 2.30 fixed point of a CIE coordinate, 16.16 of a gamma.
FXPT2DOT30 Fixed2Dot30(double value)
{
    return static_cast<FXPT2DOT30>(value * (1 << 30));
}

DWORD Fixed16Dot16(double value)
{
    return static_cast<DWORD>(value * 65536.0);
}

std::string ColourDirectory()
{
    char directory[MAX_PATH];
    DWORD size = sizeof directory;
    if (!GetColorDirectoryA(nullptr, directory, &size)) return std::string();
    return directory;
}

HPROFILE OpenTargetProfile()
{
    std::string name = LocalizedText(IDS_SRGB_PROFILE);
    if (name.empty()) return nullptr;
    if (name.find_first_of(":\\") == std::string::npos) {
        std::string directory = ColourDirectory();
        if (directory.empty()) return nullptr;
        name = directory + "\\" + name;
    }
    PROFILE profile{};
    profile.dwType = PROFILE_FILENAME;
    profile.pProfileData = const_cast<char*>(name.c_str());
    profile.cbDataSize = static_cast<DWORD>(name.size() + 1);
    HPROFILE handle = OpenColorProfileA(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!handle) return nullptr;
    BOOL valid = FALSE;
    if (!IsColorProfileValid(handle, &valid) || !valid) {
        CloseColorProfile(handle);
        return nullptr;
    }
    return handle;
}

bool DescribeSourceSpace(LOGCOLORSPACEA* space)
{
    std::memset(space, 0, sizeof *space);
    space->lcsSignature = LCS_SIGNATURE;
    space->lcsVersion = kSourceColourSpaceVersion;
    space->lcsSize = sizeof *space;
    space->lcsCSType = LCS_CALIBRATED_RGB;
    space->lcsIntent = LCS_GM_IMAGES;
    const double ends[3][3] = {{0.64, 0.33, 0.03}, {0.30, 0.60, 0.10}, {0.15, 0.06, 0.79}};
    CIEXYZ* points[3] = {&space->lcsEndpoints.ciexyzRed, &space->lcsEndpoints.ciexyzGreen,
                         &space->lcsEndpoints.ciexyzBlue};
    for (int c = 0; c < 3; ++c) {
        points[c]->ciexyzX = Fixed2Dot30(ends[c][0]);
        points[c]->ciexyzY = Fixed2Dot30(ends[c][1]);
        points[c]->ciexyzZ = Fixed2Dot30(ends[c][2]);
    }
    space->lcsGammaRed = space->lcsGammaGreen = space->lcsGammaBlue = Fixed16Dot16(0.45);
    std::string directory = ColourDirectory();
    std::string device = LocalizedText(IDS_DEVICE_PROFILE);
    if (directory.empty() || device.empty()) return false;
    std::string file = directory + "\\" + device;
    if (file.size() >= sizeof space->lcsFilename) return false;
    std::memcpy(space->lcsFilename, file.c_str(), file.size() + 1);
    return true;
}

// Whether the transform writes every byte of two pixels in `format`. Some
// systems (Wine) take 16-bit samples for 8-bit ones and leave half of each
// line as it was; their result would be a wrong image, so such data is
// better left as the device gave it. Two sentinels tell an unwritten byte
// from a written one that happens to equal one of them.
bool WritesWholePixels(HTRANSFORM transform, BMFORMAT format, size_t pixelBytes)
{
    uint8_t in[12];
    uint8_t zeros[12];
    uint8_t ones[12];
    const size_t size = 2 * pixelBytes;
    for (size_t i = 0; i < size; ++i) in[i] = static_cast<uint8_t>(0x40 + 8 * i);
    std::memset(zeros, 0x00, sizeof zeros);
    std::memset(ones, 0xFF, sizeof ones);
    const DWORD stride = static_cast<DWORD>(size);
    if (!TranslateBitmapBits(transform, in, format, 2, 1, stride, zeros, format, stride, nullptr, 0) ||
        !TranslateBitmapBits(transform, in, format, 2, 1, stride, ones, format, stride, nullptr, 0))
        return false;
    for (size_t i = 0; i < size; ++i) {
        if (zeros[i] == 0x00 && ones[i] == 0xFF) return false;
    }
    return true;
}

}  // namespace

static_assert(sizeof(LOGCOLORSPACEA) == 328, "the colour space record the system expects");

int PrepareColourTransform()
{
    StageTimer timer(ScanStage::ColourSetup);
    ReleaseColourTransform();
    HPROFILE target = OpenTargetProfile();
    if (!target) return 0;
    LOGCOLORSPACEA source;
    HTRANSFORM transform = nullptr;
    if (DescribeSourceSpace(&source)) transform = CreateColorTransformA(&source, target, nullptr, kTransformFlags);
    if (!transform) {
        CloseColorProfile(target);
        return 0;
    }
    gColour.target = target;
    gColour.transform = transform;
    gColour.rgb16Whole = WritesWholePixels(transform, BM_16b_RGB, 6);
    gColour.gray16Whole = WritesWholePixels(transform, kFormat16bGray, 2);
    return 1;
}

void ReleaseColourTransform()
{
    if (gColour.transform) DeleteColorTransform(gColour.transform);
    if (gColour.target) CloseColorProfile(gColour.target);
    gColour.transform = nullptr;
    gColour.target = nullptr;
    FreeWorkBuffer(&gColour.translated);
    FreeWorkBuffer(&gColour.packed);
}

bool ColourTransformReady()
{
    return gColour.transform != nullptr;
}

namespace {

bool FormatOf(int16_t deviceMode, BMFORMAT* format, size_t* pixelBytes)
{
    switch (deviceMode) {
    case kDeviceModeColor:
        *format = BM_RGBTRIPLETS;
        *pixelBytes = 3;
        return true;
    case kDeviceModeColor48:
        *format = BM_16b_RGB;
        *pixelBytes = 6;
        return true;
    case kDeviceModeGray16:
        *format = kFormat16bGray;
        *pixelBytes = 2;
        return true;
    default:
        return false;
    }
}

int TranslateLines(uint8_t* band, int32_t width, int32_t lines, uint32_t lineBytes, BMFORMAT format,
                   size_t pixelBytes)
{
    size_t size = static_cast<size_t>(lineBytes) * static_cast<size_t>(lines);
    const size_t before = gColour.translated.size;
    if (!GrowWorkBuffer(&gColour.translated, size)) return 0;
    // Bytes the system leaves untranslated (Wine takes 16-bit samples for
    // 8-bit ones and fills half of each line) are copied back as zeros,
    // never as whatever the heap held.
    if (gColour.translated.size != before) std::memset(gColour.translated.data, 0, gColour.translated.size);
    // One line a call: Wine's colour management ignores the line strides and
    // would run the padding of each line into the next.
    for (int32_t y = 0; y < lines; ++y) {
        uint8_t* in = band + static_cast<size_t>(y) * lineBytes;
        uint8_t* out = gColour.translated.data + static_cast<size_t>(y) * lineBytes;
        if (!TranslateBitmapBits(gColour.transform, in, format, static_cast<DWORD>(width), 1, lineBytes, out, format,
                                 lineBytes, nullptr, 0))
            return 0;
    }
    // The padding of each line keeps its bytes.
    const size_t pixels = static_cast<size_t>(width) * pixelBytes;
    for (int32_t y = 0; y < lines; ++y)
        std::memcpy(band + static_cast<size_t>(y) * lineBytes,
                    gColour.translated.data + static_cast<size_t>(y) * lineBytes, pixels);
    return 1;
}

// The whole band in one call: its pixels packed without padding and passed
// as one row, a layout every implementation reads alike (Wine ignores the
// strides). Returns -1 when the scratch memory cannot be had.
int TranslatePacked(uint8_t* band, int32_t width, int32_t lines, uint32_t lineBytes)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t size = rowBytes * static_cast<size_t>(lines);
    if (size > 0xFFFFFFFFu) return -1;
    const bool padded = rowBytes != lineBytes;
    if ((padded && !GrowWorkBuffer(&gColour.packed, size)) || !GrowWorkBuffer(&gColour.translated, size)) return -1;
    const uint8_t* in = band;
    if (padded) {
        for (int32_t y = 0; y < lines; ++y)
            std::memcpy(gColour.packed.data + static_cast<size_t>(y) * rowBytes,
                        band + static_cast<size_t>(y) * lineBytes, rowBytes);
        in = gColour.packed.data;
    }
    if (!TranslateBitmapBits(gColour.transform, const_cast<uint8_t*>(in), BM_RGBTRIPLETS,
                             static_cast<DWORD>(width) * static_cast<DWORD>(lines), 1, static_cast<DWORD>(size),
                             gColour.translated.data, BM_RGBTRIPLETS, static_cast<DWORD>(size), nullptr, 0))
        return 0;
    if (!padded) {
        std::memcpy(band, gColour.translated.data, size);
        return 1;
    }
    for (int32_t y = 0; y < lines; ++y)
        std::memcpy(band + static_cast<size_t>(y) * lineBytes,
                    gColour.translated.data + static_cast<size_t>(y) * rowBytes, rowBytes);
    return 1;
}

}  // namespace

int TranslateBandColours(uint8_t* band, int32_t width, int32_t lines, uint32_t lineBytes, int16_t deviceMode)
{
    StageTimer timer(ScanStage::ColourManagement);
    BMFORMAT format;
    size_t pixelBytes;
    if (!FormatOf(deviceMode, &format, &pixelBytes)) return 0;
    if (!gColour.transform || width <= 0 || lines <= 0) return 0;
    if ((format == BM_16b_RGB && !gColour.rgb16Whole) || (format == kFormat16bGray && !gColour.gray16Whole))
        return 1;  // left as the device gave it: see WritesWholePixels
    // 16-bit samples keep going line by line: a band in one call would mix
    // their lines where the system ignores the strides.
    if (format == BM_RGBTRIPLETS && static_cast<uint64_t>(width) * static_cast<uint64_t>(lines) <= 0xFFFFFFFFu) {
        const int packed = TranslatePacked(band, width, lines, lineBytes);
        if (packed >= 0) return packed;
    }
    return TranslateLines(band, width, lines, lineBytes, format, pixelBytes);
}

int TranslateBandColoursByLine(uint8_t* band, int32_t width, int32_t lines, uint32_t lineBytes, int16_t deviceMode)
{
    BMFORMAT format;
    size_t pixelBytes;
    if (!FormatOf(deviceMode, &format, &pixelBytes) || !gColour.transform || width <= 0 || lines <= 0) return 0;
    return TranslateLines(band, width, lines, lineBytes, format, pixelBytes);
}
