// Reading and writing originals: BMP (uncompressed 1, 4, 8, 24, 32 bits,
// bottom-up or top-down) and PNM (P1 to P6, 8- or 16-bit samples).
#ifndef K240_COMPANIONS_IMAGE_FILES_H
#define K240_COMPANIONS_IMAGE_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/raster_image.h"

// Decodes a BMP or PNM held in memory. Grey files (PGM, PBM, BMP with an
// all-grey palette) give 1 channel, others 3. On failure returns false and
// says why in `error`; `image` is then unchanged.
bool DecodeImage(const std::vector<uint8_t>& bytes, RasterImage& image, std::string& error);

// Reads a whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

bool LoadImageFile(const std::string& path, RasterImage& image, std::string& error);

// PGM/PPM (P5/P6) with maxval 255, or 65535 for 16-bit images.
std::vector<uint8_t> EncodePnm(const RasterImage& image);
// 24-bit (colour) or 8-bit with a grey palette, bottom-up; 8-bit samples only
// (16-bit images are written with their high bytes).
std::vector<uint8_t> EncodeBmp(const RasterImage& image);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

#endif
