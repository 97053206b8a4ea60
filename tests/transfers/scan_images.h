// Images on both sides of a scan: originals written as BMP files for the
// scanner simulator, and the source's output (a DIB in memory, a BMP file,
// memory-transfer strips) decoded into one form tests can compare.
#ifndef K240_TESTS_TRANSFERS_SCAN_IMAGES_H
#define K240_TESTS_TRANSFERS_SCAN_IMAGES_H

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    int red;
    int green;
    int blue;
};

// A decoded image: pixels top-down as colours, plus what the header said.
struct ScannedImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<Rgb> pixels;  // 48-bit samples are kept to their high byte

    Rgb At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Writes a 24-bit BMP of `width` x `height` whose pixel (x, y) (top-down) is
// colour(x, y). False when the file cannot be written.
bool WriteOriginal(const std::string& path, int width, int height,
                   const std::function<Rgb(int, int)>& colour);

// Decodes a DIB (40-byte header, colour table, rows bottom-up when the
// height is positive). An empty image (width 0) when it is malformed.
ScannedImage DecodeDib(const uint8_t* dib, size_t size);

// Rows as a memory transfer delivers them: top-down, `rowBytes` apart,
// colour as red, green, blue; `palette` for 1- and 8-bit rows.
ScannedImage DecodeRows(const std::vector<uint8_t>& rows, int width, int height, int bits,
                        uint32_t rowBytes, const std::vector<RGBQUAD>& palette);

// The whole content of a file; empty when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

#endif  // K240_TESTS_TRANSFERS_SCAN_IMAGES_H
