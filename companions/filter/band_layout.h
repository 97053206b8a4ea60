// Line sizes of bands held by the data source: every line padded to 4 bytes.
#ifndef K240_FILTER_BAND_LAYOUT_H
#define K240_FILTER_BAND_LAYOUT_H

#include <cstddef>
#include <cstdint>

inline size_t PaddedStride(int64_t width, int bitsPerPixel)
{
    return size_t((width * bitsPerPixel + 31) / 32 * 4);
}

// Widths and line counts a band may have; larger values are refused.
constexpr int32_t kMaxBandWidth = 200000;
constexpr int32_t kMaxBandLines = 200000;

#endif
