// The 48-byte scan window descriptor written with opcode 0x45: multi-byte
// values big-endian, positions and sizes in 1/600 inch. Shared by the data
// source (which builds it) and the scanner simulator (which reads it).
#ifndef K240_RECORDS_SCAN_WINDOW_H
#define K240_RECORDS_SCAN_WINDOW_H

#include <cstddef>
#include <cstdint>

#include "records/device_command.h"

constexpr size_t kScanWindowSize = 48;
constexpr int32_t kScanWindowMaxWidth600 = 5120;   // widest window, 1/600 inch

// Device modes (low byte of the scan request's mode, byte 26 of the window).
enum DeviceMode : uint8_t {
    kModeLineArt = 0,
    kModeErrorDiffusion = 1,
    kModeGray = 2,
    kModeColor = 5,
};

enum ScanWindowOffset : size_t {
    kWinResolutionX = 2,
    kWinResolutionY = 4,
    kWinLeft = 8,
    kWinTop = 12,
    kWinWidth = 16,
    kWinLength = 20,
    kWinThreshold = 25,
    kWinMode = 26,
    kWinBitsPerSample = 27,
    kWinFixed40 = 28,        // 0x40
    kWinSharpness = 29,      // 0x32 + sharpness x 64
    kWinLeftRepeat = 32,
    kWinTopRepeat = 36,
    kWinWidthRepeat = 40,
    kWinLengthRepeat = 44,
};

struct ScanWindow {
    uint16_t resolutionX = 0;
    uint16_t resolutionY = 0;
    uint32_t left = 0;        // 1/600 inch
    uint32_t top = 0;
    uint32_t width = 0;       // rounded up to a multiple of 32
    uint32_t length = 0;
    uint8_t threshold = 0;
    uint8_t mode = 0;         // DeviceMode
    uint8_t bitsPerSample = 0;
    uint8_t sharpnessByte = 0x32;
};

inline void EncodeScanWindow(const ScanWindow& w, uint8_t out[kScanWindowSize])
{
    for (size_t i = 0; i < kScanWindowSize; ++i)
        out[i] = 0;
    WriteBigEndian16(out + kWinResolutionX, w.resolutionX);
    WriteBigEndian16(out + kWinResolutionY, w.resolutionY);
    WriteBigEndian32(out + kWinLeft, w.left);
    WriteBigEndian32(out + kWinTop, w.top);
    WriteBigEndian32(out + kWinWidth, w.width);
    WriteBigEndian32(out + kWinLength, w.length);
    out[kWinThreshold] = w.threshold;
    out[kWinMode] = w.mode;
    out[kWinBitsPerSample] = w.bitsPerSample;
    out[kWinFixed40] = 0x40;
    out[kWinSharpness] = w.sharpnessByte;
    WriteBigEndian32(out + kWinLeftRepeat, w.left);
    WriteBigEndian32(out + kWinTopRepeat, w.top);
    WriteBigEndian32(out + kWinWidthRepeat, w.width);
    WriteBigEndian32(out + kWinLengthRepeat, w.length);
}

inline ScanWindow DecodeScanWindow(const uint8_t in[kScanWindowSize])
{
    ScanWindow w;
    w.resolutionX = ReadBigEndian16(in + kWinResolutionX);
    w.resolutionY = ReadBigEndian16(in + kWinResolutionY);
    w.left = ReadBigEndian32(in + kWinLeft);
    w.top = ReadBigEndian32(in + kWinTop);
    w.width = ReadBigEndian32(in + kWinWidth);
    w.length = ReadBigEndian32(in + kWinLength);
    w.threshold = in[kWinThreshold];
    w.mode = in[kWinMode];
    w.bitsPerSample = in[kWinBitsPerSample];
    w.sharpnessByte = in[kWinSharpness];
    return w;
}

#endif
