// Netpbm binary formats: P4 (bitmap, 1 = black), P5 (grey), P6 (colour), 8-bit.
#include <cctype>
#include <cstring>
#include <string>

#include "raster.h"

namespace {

// Reads the next header number, skipping white space and comments.
bool next_number(const std::vector<uint8_t>& f, size_t& pos, long& value) {
    // Loops so that any run of space and comment lines is skipped before each number.
    for (;;) {
        while (pos < f.size() && std::isspace(f[pos])) ++pos;
        if (pos < f.size() && f[pos] == '#') {
            while (pos < f.size() && f[pos] != '\n') ++pos;
            continue;
        }
        break;
    }
    // A sign or any other non-digit ends the header as damaged.
    if (pos >= f.size() || !std::isdigit(f[pos])) return false;
    value = 0;
    while (pos < f.size() && std::isdigit(f[pos])) {
        value = value * 10 + (f[pos++] - '0');
        // The cap stops the value well before it can overflow long.
        if (value > 100000000) return false;
    }
    return true;
}

}  // namespace

bool read_pnm(const std::vector<uint8_t>& f, Raster& image, std::string& error) {
    if (f.size() < 3 || f[0] != 'P' || (f[1] != '4' && f[1] != '5' && f[1] != '6')) {
        error = "not a binary PBM, PGM or PPM file";
        return false;
    }
    const char kind = char(f[1]);
    size_t pos = 2;
    long w = 0, h = 0, maxval = 1;
    // P4 has no maxval, so it keeps 1. Exactly one whitespace byte must follow the last number.
    if (!next_number(f, pos, w) || !next_number(f, pos, h) || (kind != '4' && !next_number(f, pos, maxval)) ||
        pos >= f.size() || !std::isspace(f[pos])) {
        error = "damaged PNM header";
        return false;
    }
    ++pos;   // the single white space before the data
    if (w <= 0 || h <= 0 || w > 1000000 || h > 1000000) {
        error = "PNM has an unusable size";
        return false;
    }
    if (kind != '4' && maxval != 255) {
        error = "only 8-bit PGM/PPM files (maxval 255) are supported";
        return false;
    }
    const int32_t bits = kind == '4' ? 1 : 8, channels = kind == '6' ? 3 : 1;
    // The data must all be there before the header's size is believed.
    const size_t line = (size_t(w) * size_t(channels) * size_t(bits) + 7) / 8;
    // line is never 0 since w > 0, and pos cannot pass the end because a byte was found there
    // before the increment. For example, P4 w = 10 gives 2 bytes a row, and P6 w = 10 gives 30.
    if ((f.size() - pos) / line < size_t(h)) {
        error = "PNM file is truncated";
        return false;
    }
    image.allocate(int32_t(w), int32_t(h), bits, channels);
    for (int32_t r = 0; r < image.height; ++r) {
        const uint8_t* src = &f[pos + line * size_t(r)];
        uint8_t* dst = image.row(r);
        if (kind == '4') {
            // PBM marks black with 1; here a set bit is bright.
            for (size_t i = 0; i < line; ++i) dst[i] = uint8_t(~src[i]);
            // Clears the padding bits that the inversion set beyond the last pixel. For example, w
            // = 10 gives 0xff00 >> 2, whose low byte 0xc0 keeps the two real bits.
            if (w % 8) dst[line - 1] &= uint8_t(0xff00 >> (w % 8));
        } else if (kind == '5') {
            std::memcpy(dst, src, line);
        } else {
            // File order is red, green, blue, and Raster wants blue, green, red.
            for (long x = 0; x < w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
    }
    return true;
}

// Inverts 1-bit rows back to PBM's black-is-1 and reorders colour to RGB. Only line_bytes per row
// are written, so stride padding is dropped. It never reports an error.
bool write_pnm(const Raster& image, std::vector<uint8_t>& f, std::string&) {
    const char* magic = image.bits == 1 ? "P4" : image.channels == 3 ? "P6" : "P5";
    std::string head = std::string(magic) + "\n" + std::to_string(image.width) + " " + std::to_string(image.height) +
                       "\n" + (image.bits == 1 ? "" : "255\n");
    f.assign(head.begin(), head.end());
    const size_t line = image.line_bytes();
    for (int32_t r = 0; r < image.height; ++r) {
        const uint8_t* src = image.row(r);
        if (image.bits == 1) {
            for (size_t i = 0; i < line; ++i) f.push_back(uint8_t(~src[i]));
        } else if (image.channels == 1) {
            f.insert(f.end(), src, src + line);
        } else {
            for (int32_t x = 0; x < image.width; ++x) f.insert(f.end(), {src[3 * x + 2], src[3 * x + 1], src[3 * x]});
        }
    }
    return true;
}
