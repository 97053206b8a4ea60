// RstHeader: the description of the image a node delivers.
#pragma once

#include <cstdint>

#include "pipeline/colormap.h"
#include "pipeline/color_type.h"

class RstRoot;

// Sample format codes.
enum : uint32_t {
    RST_SAMPLE_UINT = 0,
    RST_SAMPLE_FIXED = 2,   // FixedReal<long,12>
    RST_SAMPLE_FLOAT = 3,
};

// Line format codes.
enum : uint32_t {
    RST_LINE_RAW = 0,
    RST_LINE_RLE1 = 15,     // run-length lines of a 1-bit image
    RST_LINE_RLEN = 16,     // run-length lines with counts of bits_per_sample width
};

class RstHeader {
public:
    RstHeader() = default;
    // An empty header filled by the node's get_header.
    explicit RstHeader(RstRoot* node);
    RstHeader(const RstHeader&) = default;
    RstHeader& operator=(const RstHeader&) = default;
    virtual ~RstHeader() = default;

    // Raw line size in bytes: (width × samples_per_pixel × bits_per_sample + 7) / 8.
    // Computed in 64 bits; callers that accept caller-sized images check it fits.
    uint64_t raw_line_size64() const {
        return (uint64_t(width) * samples_per_pixel * bits_per_sample + 7) / 8;
    }
    int32_t raw_line_size() const { return int32_t(uint32_t(raw_line_size64())); }

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits_per_sample = 0;
    uint32_t samples_per_pixel = 0;
    uint32_t sample_format = 0;
    uint32_t line_format = 0;
    RstColormapRef colormap;            // shared; may be empty
    const RstColorType* color_type = nullptr;  // process-wide instance, never owned
};
