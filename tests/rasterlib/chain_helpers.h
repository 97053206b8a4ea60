// Helpers for pipeline tests: images in vectors, readers over them, draining a
// node into rows, and a deterministic random source.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pipeline/color_type.h"
#include "pipeline/header.h"
#include "pipeline/node.h"
#include "pipeline/raw_read.h"
#include "pipeline/status.h"

namespace rst_test {

inline RstHeader make_header(uint32_t width, uint32_t height, uint32_t bits, uint32_t channels) {
    RstHeader h;
    h.width = width;
    h.height = height;
    h.bits_per_sample = bits;
    h.samples_per_pixel = channels;
    h.color_type = channels == 3 ? RstRGBColorType::instance() : RstGrayColorType::instance();
    return h;
}

// An image as raw lines back to back (no padding).
struct Image {
    RstHeader header;
    std::vector<uint8_t> bytes;
    size_t line() const { return size_t(header.raw_line_size()); }
    const uint8_t* row(uint32_t r) const { return bytes.data() + r * line(); }
};

inline Image random_image(std::mt19937& rng, uint32_t width, uint32_t height, uint32_t bits, uint32_t channels) {
    Image img{make_header(width, height, bits, channels), {}};
    img.bytes.resize(img.line() * height);
    for (auto& b : img.bytes) b = uint8_t(rng());
    // 1-bit lines carry zero fill bits, as every node delivers them.
    if (bits == 1 && width % 8)
        for (uint32_t r = 0; r < height; ++r) img.bytes[(r + 1) * img.line() - 1] &= uint8_t(0xff00 >> (width % 8));
    return img;
}

// A reader over `img` (which must outlive the chain).
inline RstRead* reader_over(const Image& img) {
    return RstReadRawFromByteArray::create(img.bytes.data(), img.header, uint32_t(img.line()), false, false);
}

// Reads every line a node delivers.
inline Image drain(RstRead* node) {
    Image out{RstHeader(node), {}};
    std::vector<uint8_t> line(size_t(node->line_bytes()) + 16);
    for (;;) {
        int32_t n = node->read(line.data());
        if (n == 0) break;
        out.bytes.insert(out.bytes.end(), line.begin(), line.begin() + n);
    }
    return out;
}

// Context receivers that record instead of throwing, for tests of fallbacks.
struct RecordingMessager : RstMessager {
    std::vector<std::pair<int, std::string>>* log;
    int replace_with = 0;   // non-zero: every code becomes this
    explicit RecordingMessager(std::vector<std::pair<int, std::string>>* l, int replace = 0)
        : log(l), replace_with(replace) {}
    void notify(void*, int& code, const char* message) override {
        log->emplace_back(code, message);
        if (replace_with) code = replace_with;
    }
};

// Runs `fn` and returns the RstStatus code it threw (1 when it threw nothing).
template <class Fn>
int32_t thrown_code(Fn&& fn) {
    try {
        fn();
    } catch (const RstStatus& s) {
        return s.code;
    }
    return RST_OK;
}

}  // namespace rst_test
