// The in-memory image of the pixmill tool: the layout the library's exports
// take (rows first to last from the top, each padded to 4 bytes, colour as
// blue, green, red; 1-bit packed MSB first with a set bit bright).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Raster {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 8;       // 1 or 8
    int32_t channels = 1;   // 1 or 3
    std::vector<uint8_t> data;

    static size_t stride_for(int32_t width, int32_t bits, int32_t channels) {
        return ((size_t(width) * channels * bits + 7) / 8 + 3) / 4 * 4;
    }
    size_t stride() const { return stride_for(width, bits, channels); }
    size_t line_bytes() const { return (size_t(width) * channels * bits + 7) / 8; }
    uint8_t* row(int32_t r) { return data.data() + size_t(r) * stride(); }
    const uint8_t* row(int32_t r) const { return data.data() + size_t(r) * stride(); }
    void allocate(int32_t w, int32_t h, int32_t b, int32_t c) {
        width = w;
        height = h;
        bits = b;
        channels = c;
        data.assign(stride() * size_t(h), 0);
    }
};

// Reading and writing image files; the format follows the file's content when
// reading and its extension when writing. False with a message in `error`.
bool read_image(const std::string& path, Raster& image, std::string& error);
bool write_image(const std::string& path, const Raster& image, std::string& error);

// Per format; PNG only where the build has libpng.
bool read_bmp(const std::vector<uint8_t>& file, Raster& image, std::string& error);
bool write_bmp(const Raster& image, std::vector<uint8_t>& file, std::string& error);
bool read_pnm(const std::vector<uint8_t>& file, Raster& image, std::string& error);
bool write_pnm(const Raster& image, std::vector<uint8_t>& file, std::string& error);
bool png_available();
bool read_png(const std::vector<uint8_t>& file, Raster& image, std::string& error);
bool write_png(const Raster& image, std::vector<uint8_t>& file, std::string& error);
