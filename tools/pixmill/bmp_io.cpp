// Windows bitmaps: 1-, 8- and 24-bit uncompressed, bottom-up or top-down.
#include <cstring>

#include "raster.h"

namespace {

// Little-endian reads: the byte at p is the lowest. le32 assembles four bytes and le16 two, so
// header fields decode the same on any host.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Appends x low byte first, the order of every BMP header field. put16 below does the same for two
// bytes.
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// Brightness of one colour-table entry stored blue, green, red. The weights add up to 256, so
// after the shift white (255,255,255) gives 255 and black gives 0.
int luminance(const uint8_t* bgr) { return (bgr[0] * 29 + bgr[1] * 150 + bgr[2] * 77) >> 8; }

}  // namespace

// Parses the whole file in `f` and fills `image` with rows top first: 24-bit as stored
// blue-green-red, 1-bit as packed bits, 8-bit through the colour table as grey or three channels.
// On failure it returns false with a message in `error`, and `image` is allocated only after every
// check has passed.
bool read_bmp(const std::vector<uint8_t>& f, Raster& image, std::string& error) {
    // 54 bytes is the 14-byte file header plus the smallest 40-byte info header, so every fixed
    // field read below lies inside it.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    const uint32_t offset = le32(&f[10]);
    const uint32_t info = le32(&f[14]);
    const int32_t w = int32_t(le32(&f[18]));
    const int32_t raw_h = int32_t(le32(&f[22]));
    const uint16_t bpp = le16(&f[28]);
    const uint32_t compression = le32(&f[30]);
    uint32_t colours = le32(&f[46]);
    // The field at byte 26 is the plane count, which must be 1.
    if (info < 40 || le16(&f[26]) != 1 || compression != 0 || (bpp != 1 && bpp != 8 && bpp != 24)) {
        error = "unsupported BMP (only uncompressed 1-, 8- and 24-bit images are read)";
        return false;
    }
    // A negative height marks a top-down file. INT32_MIN is refused because negating it overflows,
    // and the million limits keep the size arithmetic below in range.
    if (w <= 0 || raw_h == 0 || raw_h == INT32_MIN || w > 1000000 || raw_h > 1000000 || raw_h < -1000000) {
        error = "BMP has an unusable size";
        return false;
    }
    const bool top_down = raw_h < 0;
    const int32_t h = top_down ? -raw_h : raw_h;
    // Rows are padded to whole 32-bit words. For example, w = 10 at 24 bits gives (240 + 31) / 32
    // = 8 words, or 32 bytes per row.
    const size_t file_stride = ((size_t(w) * bpp + 31) / 32) * 4;
    // The headers lie before the pixels, inside the file.
    if (offset > f.size() || size_t(14) + info > offset) {
        error = "BMP header is damaged";
        return false;
    }
    // The check subtracts from the file size, which the check above keeps non-negative, so huge
    // dimensions cannot wrap a sum.
    if (file_stride * size_t(h) > f.size() - offset) {
        error = "BMP file is truncated";
        return false;
    }
    // A zero colour count in the header means a full table: 2 entries at 1 bit, 256 at 8 bits.
    if (bpp != 24 && colours == 0) colours = 1u << bpp;
    const uint8_t* palette = &f[14 + info];
    // Each table entry takes 4 bytes (blue, green, red, unused), and the table must end before the
    // pixels start.
    if (bpp != 24 && (colours > (1u << bpp) || size_t(14) + info + size_t(colours) * 4 > offset)) {
        error = "BMP colour table is damaged";
        return false;
    }
    // Maps image row r (top first) to its row in the file. Bottom-up files store the last image
    // row first.
    auto file_row = [&](int32_t r) { return &f[offset + file_stride * size_t(top_down ? r : h - 1 - r)]; };
    if (bpp == 24) {
        image.allocate(w, h, 8, 3);
        for (int32_t r = 0; r < h; ++r) std::memcpy(image.row(r), file_row(r), size_t(w) * 3);
        return true;
    }
    if (bpp == 1) {
        // A set bit must be the brighter of the two table entries.
        bool invert = colours == 2 && luminance(palette) > luminance(palette + 4);
        image.allocate(w, h, 1, 1);
        // Bits are copied byte for byte and inverted when entry 0 is the brighter one, so a set
        // bit always stands for the brighter colour.
        for (int32_t r = 0; r < h; ++r)
            for (size_t i = 0; i < image.line_bytes(); ++i)
                image.row(r)[i] = uint8_t(invert ? ~file_row(r)[i] : file_row(r)[i]);
        // The last byte of each row can hold padding bits past the width, and those are cleared.
        // For w = 10, 0xff00 >> 2 is 0x3fc0, whose low byte 0xc0 keeps the two real pixels.
        if (w % 8)
            for (int32_t r = 0; r < h; ++r) image.row(r)[image.line_bytes() - 1] &= uint8_t(0xff00 >> (w % 8));
        return true;
    }
    // The result has one grey channel only when every table entry has equal blue, green and red;
    // otherwise it has three channels in table order.
    bool grey = true;
    for (uint32_t i = 0; i < colours; ++i)
        grey &= palette[4 * i] == palette[4 * i + 1] && palette[4 * i] == palette[4 * i + 2];
    image.allocate(w, h, 8, grey ? 1 : 3);
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* src = file_row(r);
        uint8_t* dst = image.row(r);
        for (int32_t x = 0; x < w; ++x) {
            // Indices past the table's `colours` entries take entry 0.
            uint32_t index = src[x] < colours ? src[x] : 0;
            if (grey) dst[x] = palette[4 * index];
            else std::memcpy(dst + 3 * x, palette + 4 * index, 3);
        }
    }
    return true;
}

// Writes a bottom-up file with a 40-byte info header: a black/white table for 1-bit images, a
// 256-step grey ramp for 8-bit ones, and no table for 24-bit ones.
bool write_bmp(const Raster& image, std::vector<uint8_t>& f, std::string&) {
    // bits times channels gives 1, 8 or 24 for the layouts read_bmp produces.
    const uint16_t bpp = uint16_t(image.bits * image.channels);
    const uint32_t colours = bpp == 24 ? 0 : 1u << bpp;
    const size_t stride = image.stride();   // BMP rows are padded to 4 bytes as well
    // For an 8-bit image this is 14 + 40 + 256 * 4 = 1078 bytes before the pixels.
    const uint32_t offset = 14 + 40 + colours * 4;
    f.clear();
    f.push_back('B');
    f.push_back('M');
    // File size first, then a reserved zero and the pixel offset.
    put32(f, uint32_t(offset + stride * size_t(image.height)));
    put32(f, 0);
    put32(f, offset);
    put32(f, 40);
    put32(f, uint32_t(image.width));
    put32(f, uint32_t(image.height));   // bottom-up
    put16(f, 1);
    put16(f, bpp);
    // No compression, then the pixel data size, then the resolution in pixels per metre twice.
    put32(f, 0);
    put32(f, uint32_t(stride * size_t(image.height)));
    put32(f, 2835);
    put32(f, 2835);
    put32(f, colours);
    put32(f, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        // With two entries, i * 255 gives black for 0 and white for 1, matching the reader's rule
        // that a set bit is the brighter colour. With 256 entries, index i is grey level i.
        uint8_t v = uint8_t(colours == 2 ? i * 255 : i);
        f.insert(f.end(), {v, v, v, 0});
    }
    // Rows go last first, because the height was written as a positive number.
    for (int32_t r = image.height - 1; r >= 0; --r) f.insert(f.end(), image.row(r), image.row(r) + stride);
    return true;
}
