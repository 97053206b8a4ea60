// The bitmap formats the transfers produce: the 40-byte information header,
// the colour table of each pixel type, the BMP file header, and the debug
// copies written when RawDataSave is on.
#ifndef K240_SESSION_TRANSFER_DIB_H
#define K240_SESSION_TRANSFER_DIB_H

#include <windows.h>

#include <cstdint>

#include "settings/scan_session.h"

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;

// Bits per pixel of the delivered image: 1, 8, 24, or 48 (RGB in scan mode
// 0x4005 or 0x4002, which only memory transfers deliver).
int DibBitCount(const ScanSession& session);

// Entries of the colour table: 2 (BW), 256 (GRAY, PALETTE), 0 (RGB).
uint32_t ColourTableEntries(uint16_t pixelType);

// Fills the colour table of `pixelType` (ColourTableEntries entries): black
// and white, a grey ramp, or the 3-3-2 colour cube.
void FillColourTable(uint16_t pixelType, RGBQUAD* table);

// The information header of the image the session describes.
void FillInfoHeader(const ScanSession& session, BITMAPINFOHEADER* header);

// A BMP file header for pixel data after `headerAndTable` bytes of header
// and colour table.
void FillFileHeader(uint32_t headerAndTable, uint32_t pixelBytes, BITMAPFILEHEADER* header);

// Whether the transfers leave debug copies of their images.
bool DebugBitmapsWanted();

// Writes a whole in-memory DIB (header, colour table, pixels) as
// "TWAIN_DIB_NATIVE.BMP" beside the module. Failures are ignored.
void SaveNativeDebugBitmap(const uint8_t* dib, uint32_t headerAndTable, uint32_t pixelBytes);

// "TWAIN_DIB_MEMORY.BMP": created with its headers on the first strip of an
// image, strips appended as they are delivered, closed at the image's end.
bool BeginMemoryDebugBitmap(const ScanSession& session, uint32_t width, uint32_t height);
void AppendMemoryDebugStrip(const uint8_t* rows, uint32_t rowBytes, uint32_t rowCount,
                            bool swapRedBlue);
void EndMemoryDebugBitmap();

#endif  // K240_SESSION_TRANSFER_DIB_H
