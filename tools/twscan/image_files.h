// Images received from the source, written to BMP, PNG or TIFF files named after their page.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;           // 1, 8, 24 or 48
    bool bgr = true;                // 24-bit sample order: DIBs are BGR, memory strips RGB
    bool whiteIsZero = false;       // 1-bit images whose palette entry 0 is white
    size_t stride = 0;              // bytes per row of rows
    std::vector<uint8_t> rows;      // top-down
    double dpiX = 0, dpiY = 0;
};

// A packed DIB (header, colour table, bottom-up or top-down rows) as an Image.
bool ImageFromDib(const void* dib, size_t size, Image& out, std::string& error);
// Writes BMP, PNG or TIFF by the file name's extension.
bool WriteImage(const Image& image, const std::string& path, std::string& error);

// The file name of a page: each "%d", "%Nd" or "%0Nd" in the pattern becomes the
// page number (at least N digits, padded with blanks or zeros); every other
// character, '%' included, stays as it is.
std::string PageFileName(const std::string& pattern, int page);
