// Records and entries of the filter library (FilterLib.dll): the 312-byte
// parameter block, the `fgf_Run` record, the resampling record of
// `fgf_ZoomAndDelBack` and the entry signatures. Shared by the data source
// and the filter library.
//
// The 32-bit build has the run record's exact byte layout (1404 bytes,
// checked below); the 64-bit build widens only its two band addresses.
// The parameter block never changes.
#ifndef K240_RECORDS_FILTER_LIBRARY_H
#define K240_RECORDS_FILTER_LIBRARY_H

#include <cstddef>
#include <cstdint>

#include "records/library_call.h"

// Processing kind (parameter block offset 60).
enum FilterKind : int16_t {
    kKindGray = 3,              // GRAY, and BW scanned with scan mode 1
    kKindPalette = 4,
    kKindColor = 6,
    kKindLineArt = 257,
    kKindErrorDiffusion = 1281,
};

// Processing type (run record offset 12).
enum FilterProcessingType : int32_t {
    kProcessBilevel = 0,
    kProcessGray = 1,
    kProcessColor = 2,
    kProcessErrorDiffusion = 4,
    kProcessColor48 = 5,
};

// Level arrays of the block hold five entries: composite, red, green, blue
// and the composite again.
enum FilterLevelIndex { kLevelComposite = 0, kLevelRed = 1, kLevelGreen = 2, kLevelBlue = 3, kLevelCompositeAgain = 4 };

// All fields are signed 16-bit little-endian; everything not named is 0.
struct FilterParameterBlock {
    int16_t reserved0[30];          // 0
    int16_t kind;                   // 60: FilterKind
    int16_t channels;               // 62: 1 for line art and error diffusion kinds, else 4
    int16_t minusOne;               // 64: -1
    int16_t reserved66[48];         // 66
    int16_t sharpness;              // 162: 0 normal, 1 sharp, 2 sharper, 3 soft
    int16_t sharpnessMode;          // 164: 1; 2 for BW with negative
    int16_t fixed3;                 // 166: 3
    int16_t continuousTone;         // 168: 0 for the bilevel kinds, else 1
    int16_t levelMode;              // 170: 5 for bilevel and grey kinds, else levelChannel + 1
    int16_t inputShadow[5];         // 172: FilterLevelIndex order
    int16_t inputHighlight[5];      // 182
    int16_t outputShadow[5];        // 192
    int16_t outputHighlight[5];     // 202
    int16_t reserved212;            // 212
    int16_t diffusionThreshold;     // 214: kind 1281: threshold x 32; else 0
    int16_t threshold;              // 216: kind 257: threshold; else 128
    int16_t compositeOnly;          // 218: colour with levelChannel 0: 1
    int16_t levelChannelCode;       // 220
    int16_t channelMidtone[3];      // 222: red, green, blue (gamma x 100)
    int16_t compositeMidtone[2];    // 228, 230
    int16_t reserved232[40];        // 232
};

static_assert(sizeof(FilterParameterBlock) == 312, "parameter block is 312 bytes");
static_assert(offsetof(FilterParameterBlock, kind) == 60, "kind at 60");
static_assert(offsetof(FilterParameterBlock, channels) == 62, "channels at 62");
static_assert(offsetof(FilterParameterBlock, minusOne) == 64, "-1 at 64");
static_assert(offsetof(FilterParameterBlock, sharpness) == 162, "sharpness at 162");
static_assert(offsetof(FilterParameterBlock, sharpnessMode) == 164, "sharpness mode at 164");
static_assert(offsetof(FilterParameterBlock, fixed3) == 166, "3 at 166");
static_assert(offsetof(FilterParameterBlock, continuousTone) == 168, "flag at 168");
static_assert(offsetof(FilterParameterBlock, levelMode) == 170, "level mode at 170");
static_assert(offsetof(FilterParameterBlock, inputShadow) == 172, "input shadows at 172");
static_assert(offsetof(FilterParameterBlock, inputHighlight) == 182, "input highlights at 182");
static_assert(offsetof(FilterParameterBlock, outputShadow) == 192, "output shadows at 192");
static_assert(offsetof(FilterParameterBlock, outputHighlight) == 202, "output highlights at 202");
static_assert(offsetof(FilterParameterBlock, diffusionThreshold) == 214, "diffusion threshold at 214");
static_assert(offsetof(FilterParameterBlock, threshold) == 216, "threshold at 216");
static_assert(offsetof(FilterParameterBlock, compositeOnly) == 218, "flag at 218");
static_assert(offsetof(FilterParameterBlock, levelChannelCode) == 220, "level channel at 220");
static_assert(offsetof(FilterParameterBlock, channelMidtone) == 222, "channel midtones at 222");
static_assert(offsetof(FilterParameterBlock, compositeMidtone) == 228, "composite midtone at 228");

constexpr size_t kToneCurveSize = 256;

// Argument of fgf_Run. The band is processed in place (source = destination).
struct FilterRunRecord {
    uint8_t* source;                // 0
    uint8_t* destination;           // 4 (8 in the 64-bit build)
    int32_t reserved8;
    int32_t processingType;         // 12: FilterProcessingType
    int32_t width;                  // 16: pixels
    int32_t lines;                  // 20
    int32_t reserved24[3];
    int32_t preview;                // 36: 1 when the coming scan is a preview
    FilterParameterBlock parameters;// 40
    int32_t reserved352;
    uint8_t toneCurves[4][kToneCurveSize]; // 356: composite (level table), red, green, blue
    int32_t reserved1380;
    int32_t autoExposure;           // 1384
    int32_t hardwareGray;           // 1388: the UseHardwareGrayScale setting
    int32_t autoCorrectionHandle;   // 1392: 0 none
    int32_t xResolution;            // 1396
    int32_t yResolution;            // 1400
};

#if UINTPTR_MAX <= 0xFFFFFFFFu
static_assert(sizeof(FilterRunRecord) == 1404, "run record is 1404 bytes");
static_assert(offsetof(FilterRunRecord, destination) == 4, "destination at 4");
static_assert(offsetof(FilterRunRecord, processingType) == 12, "type at 12");
static_assert(offsetof(FilterRunRecord, width) == 16, "width at 16");
static_assert(offsetof(FilterRunRecord, lines) == 20, "lines at 20");
static_assert(offsetof(FilterRunRecord, preview) == 36, "preview at 36");
static_assert(offsetof(FilterRunRecord, parameters) == 40, "parameters at 40");
static_assert(offsetof(FilterRunRecord, toneCurves) == 356, "tone curves at 356");
static_assert(offsetof(FilterRunRecord, autoExposure) == 1384, "auto exposure at 1384");
static_assert(offsetof(FilterRunRecord, hardwareGray) == 1388, "hardware grey at 1388");
static_assert(offsetof(FilterRunRecord, autoCorrectionHandle) == 1392, "handle at 1392");
static_assert(offsetof(FilterRunRecord, xResolution) == 1396, "x resolution at 1396");
static_assert(offsetof(FilterRunRecord, yResolution) == 1400, "y resolution at 1400");
#else
static_assert(sizeof(FilterRunRecord) == 1404 + 8 + 4, "only the two addresses widen (plus alignment)");
#endif

// Sample layout of fgf_ZoomAndDelBack, by device mode.
enum ZoomLayout : int32_t {
    kZoomLineArt = 0,          // 1 bit per pixel, most significant bit first
    kZoomGray = 1,             // 1 byte
    kZoomColor = 2,            // 3 bytes (blue, green, red)
    kZoomGray16 = 3,           // 2 bytes; device and output sizes must be equal
    kZoomErrorDiffusion = 4,   // 1 bit per pixel
    kZoomColor48 = 6,          // 6 bytes (three 2-byte samples)
};

// Argument of fgf_ZoomAndDelBack: resamples device lines to output lines.
// A stride of 0 means lines padded to 4 bytes.
struct FilterZoomRecord {
    const uint8_t* source;          // device lines
    uint8_t* destination;           // output lines (must not overlap the source)
    int32_t sourceWidth;            // device width in pixels
    int32_t sourceLines;            // device line count
    int32_t sourceStride;           // bytes from one device line to the next
    int32_t destinationWidth;       // output width in pixels
    int32_t destinationLines;       // output line count
    int32_t destinationStride;
    int32_t layout;                 // ZoomLayout
};

// Entries. Each returns non-zero for success and 0 for failure.
// fgf_Create(module folder, ending in a backslash)
typedef int32_t(K240_LIBCALL* FgfCreateProc)(const char* moduleFolder);
typedef int32_t(K240_LIBCALL* FgfRunProc)(FilterRunRecord* record);
typedef int32_t(K240_LIBCALL* FgfReleaseProc)(void);
typedef int32_t(K240_LIBCALL* FgfZoomAndDelBackProc)(FilterZoomRecord* record);
// Colour lines (3 bytes a pixel) to grey (1 byte a pixel), both padded to 4
// bytes a line; source and destination may be the same band.
typedef int32_t(K240_LIBCALL* FgfFullToGrayProc)(const uint8_t* source, uint8_t* destination, int32_t width,
                                                 int32_t lines, int32_t pixelType, const char* moduleFolder);
// Removes isolated dots from a 1-bit band of the run record.
typedef int32_t(K240_LIBCALL* MonocromeNoiseReductionProc)(FilterRunRecord* record);
// Applies the record's correction handle to a colour band (no effect here).
typedef int32_t(K240_LIBCALL* ProcessNIEProc)(FilterRunRecord* record);

#endif
