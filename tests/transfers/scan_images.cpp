// BMP originals and decoding of the source's images.
#include "transfers/scan_images.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Bytes per row padded up to a multiple of four, computed in 64 bits so width times bits cannot
// overflow. For example, 203 pixels at 8 bits give (1624 + 31) / 32 * 4 = 204, and 600 pixels at
// 24 bits give 1800.
uint32_t PaddedRow(int width, int bits) { return uint32_t((int64_t(width) * bits + 31) / 32 * 4); }

// Reads pixel x of one row. A palette index past the table, or an unsupported depth, gives {-1,
// -1, -1}, which no real colour matches, so a comparison fails instead of reading outside the
// palette.
Rgb PixelOfRow(const uint8_t* row, int x, int bits, bool redFirst, const std::vector<RGBQUAD>& palette) {
    auto fromPalette = [&](unsigned index) {
        if (index >= palette.size()) return Rgb{-1, -1, -1};
        return Rgb{palette[index].rgbRed, palette[index].rgbGreen, palette[index].rgbBlue};
    };
    switch (bits) {
        // One-bit rows hold the leftmost pixel in the top bit. Pixel 10, for instance, is byte 1
        // shifted right by 7 - 2 = 5.
        case 1: return fromPalette((row[x / 8] >> (7 - x % 8)) & 1);
        case 8: return fromPalette(row[x]);
        case 24: {
            const uint8_t* p = row + size_t(x) * 3;
            // With redFirst false the bytes are read in DIB order: blue, green, red.
            return redFirst ? Rgb{p[0], p[1], p[2]} : Rgb{p[2], p[1], p[0]};
        }
        case 48: {
            // Little-endian 16-bit samples: the high byte is the second one.
            const uint8_t* p = row + size_t(x) * 6;
            // Each pixel is six bytes, and only the high byte of each sample is kept, so a 48-bit
            // pixel compares like a 24-bit one.
            return redFirst ? Rgb{p[1], p[3], p[5]} : Rgb{p[5], p[3], p[1]};
        }
        default: return Rgb{-1, -1, -1};
    }
}

// Always yields pixels top-down. When bottomUp is set, output row y is read from stored row height
// - 1 - y. The caller must ensure that `rows` holds height * rowBytes bytes.
ScannedImage Decode(const uint8_t* rows, int width, int height, int bits, uint32_t rowBytes,
                    bool bottomUp, bool redFirst, const std::vector<RGBQUAD>& palette) {
    ScannedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bits;
    image.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows + size_t(bottomUp ? height - 1 - y : y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            image.pixels[size_t(y) * size_t(width) + size_t(x)] = PixelOfRow(row, x, bits, redFirst, palette);
        }
    }
    return image;
}

}  // namespace

// Pixels are stored bottom-up, because the header's height is positive.
bool WriteOriginal(const std::string& path, int width, int height,
                   const std::function<Rgb(int, int)>& colour) {
    const uint32_t rowBytes = PaddedRow(width, 24);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    // The 14-byte file header and the 40-byte info header come before the pixels; 24-bit images
    // have no colour table.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + rowBytes * uint32_t(height);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = rowBytes * uint32_t(height);
    std::vector<uint8_t> pixels(info.biSizeImage, 0);
    for (int y = 0; y < height; ++y) {
        // Top-down row y goes to stored row height - 1 - y, so that colour(x, 0) is the top of the
        // picture.
        uint8_t* row = pixels.data() + size_t(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            Rgb c = colour(x, y);
            row[x * 3] = uint8_t(c.blue);
            row[x * 3 + 1] = uint8_t(c.green);
            row[x * 3 + 2] = uint8_t(c.red);
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    // The stream's state after every write: false if the open or any write failed.
    return bool(out);
}

ScannedImage DecodeDib(const uint8_t* dib, size_t size) {
    BITMAPINFOHEADER info;
    // A buffer shorter than the header gives an empty image.
    if (size < sizeof info) return ScannedImage();
    memcpy(&info, dib, sizeof info);
    const int bits = info.biBitCount;
    const int width = info.biWidth;
    // A negative height marks top-down rows. Its magnitude is used here, and its sign is passed to
    // Decode as bottomUp below.
    const int height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    // Only depths of 8 bits or fewer have a table: biClrUsed entries, or 2^bits when that is 0. An
    // 8-bit DIB with biClrUsed 0 has 256 entries, so its pixels start at 40 + 1024 = 1064.
    const size_t entries = bits <= 8 ? (info.biClrUsed ? info.biClrUsed : (1u << bits)) : 0;
    const size_t offset = info.biSize + entries * sizeof(RGBQUAD);
    const uint32_t rowBytes = PaddedRow(width, bits);
    // Non-positive sizes, or pixel data that would run past `size`, give an empty image instead of
    // an out-of-bounds read.
    if (width <= 0 || height <= 0 || offset + size_t(rowBytes) * size_t(height) > size) {
        return ScannedImage();
    }
    std::vector<RGBQUAD> palette(entries);
    memcpy(palette.data(), dib + info.biSize, entries * sizeof(RGBQUAD));
    // DIB pixels are blue first, hence redFirst false.
    return Decode(dib + offset, width, height, bits, rowBytes, info.biHeight > 0, false, palette);
}

ScannedImage DecodeRows(const std::vector<uint8_t>& rows, int width, int height, int bits,
                        uint32_t rowBytes, const std::vector<RGBQUAD>& palette) {
    // Too few bytes for `height` rows gives an empty image. Memory-transfer rows are top-down with
    // red first.
    if (rows.size() < size_t(rowBytes) * size_t(height)) return ScannedImage();
    return Decode(rows.data(), width, height, bits, rowBytes, false, true, palette);
}

// If the file cannot be opened, the iterator starts at end and the vector is empty.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
