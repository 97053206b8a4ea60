// Resampling kernels of the affine transform over a source copy with a
// border of replicated edge pixels. Positions are 12-bit fixed point; every
// 8-bit kernel evaluates one pixel left of and above the position it is
// given (the bordered coordinates start at the first border pixel).
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/fixed_point.h"
#include "pipeline/buffer.h"

// The whole source with `border` replicated pixels on every side (8-bit
// samples), or packed 1-bit rows with one border row above and below and
// the last pixel repeated in the bit after it.
struct BorderedImage {
    RstBuffer pixels;
    size_t stride = 0;  // bytes per bordered row
    uint32_t width = 0;  // source width and height, border excluded
    uint32_t height = 0;
    uint32_t pixel_bytes = 0;  // bytes per pixel; 0 for the packed 1-bit form
    uint32_t border = 0;
};

// Allocates the bordered copy, uninitialised (false when memory is short).
// Every byte a kernel reads is then written by StoreBorderedRow for each
// row and FinishBorderedImage.
bool InitBorderedImage(BorderedImage& img, uint32_t width, uint32_t height, uint32_t pixel_bytes,
                       uint32_t border);
bool InitBorderedBitImage(BorderedImage& img, uint32_t width, uint32_t height);
// Copies source row `row` (its raw line) and replicates its edge pixels.
void StoreBorderedRow(BorderedImage& img, uint32_t row, const uint8_t* line);
// Where the raw line of source row `row` goes, for reading it in place; then
// ReplicateRowEdges fills the border beside it.
uint8_t* BorderedRowBody(BorderedImage& img, uint32_t row);
void ReplicateRowEdges(BorderedImage& img, uint32_t row);
// Replicates the first and last rows into the border rows.
void FinishBorderedImage(BorderedImage& img);

// Valid positions of a kernel: those whose taps lie inside the bordered
// copy, as [low, high] for a side of n source pixels.
struct PositionRange {
    int64_t low;
    int64_t high;
};

// The kernels. `eval` writes the samples of the pixel at (x, y): C of them,
// or `channels` when C is 0.
struct NearestKernel {
    static constexpr uint32_t kBorder = 1;
    static PositionRange range(uint32_t n) { return {-4095, (int64_t(n) + 2) * 4096 - 1}; }
    template <uint32_t C = 0>
    static void eval(const BorderedImage& img, int32_t x, int32_t y, uint32_t n, uint8_t* out) {
        const uint32_t channels = C ? C : n;
        const uint8_t* p = img.pixels.data() + size_t(y / 4096) * img.stride + size_t(x / 4096) * channels;
        for (uint32_t c = 0; c < channels; ++c)
            out[c] = p[c];
    }
};

struct LinearKernel {
    static constexpr uint32_t kBorder = 2;
    static PositionRange range(uint32_t n) { return {-4096, (int64_t(n) + 2) * 4096 - 1}; }
    template <uint32_t C = 0>
    static void eval(const BorderedImage& img, int32_t x, int32_t y, uint32_t n, uint8_t* out) {
        const uint32_t channels = C ? C : n;
        const int32_t xx = x + 4096, yy = y + 4096;
        const int32_t fx = xx & 4095, fy = yy & 4095;
        const uint8_t* p = img.pixels.data() + size_t(yy >> 12) * img.stride + size_t(xx >> 12) * channels;
        const uint8_t* q = p + img.stride;
        for (uint32_t c = 0; c < channels; ++c) {
            const int32_t top = (p[c] * (4096 - fx) + p[c + channels] * fx + 2048) >> 12;
            const int32_t bottom = (q[c] * (4096 - fx) + q[c + channels] * fx + 2048) >> 12;
            out[c] = uint8_t((top * (4096 - fy) + bottom * fy + 2048) >> 12);
        }
    }
};

struct QuadraticKernel {
    static constexpr uint32_t kBorder = 3;
    static PositionRange range(uint32_t n) { return {-6144, (int64_t(n) + 2) * 4096 + 2047}; }
    // The three-point step for samples (a, b, c) at offset t in -2048..2047.
    static int32_t Step(int32_t a, int32_t b, int32_t c, int32_t t) {
        const int32_t u = (a + c - 2 * b) * t + (c - a) * 4096;
        return b * 4096 + FixedMul(u, t) / 2;
    }
    static int32_t RoundRow(int32_t q) {
        if (q > 0)
            return (q + 2048) >> 12;
        if (q < 0)
            return -((2048 - q) >> 12);
        return 0;
    }
    // Centre sample index and offset for a position already shifted by 8192.
    static void Centre(int32_t v, int32_t& index, int32_t& t) {
        index = v >> 12;
        t = v & 4095;
        if (t >= 2048) {
            index += 1;
            t -= 4096;
        }
    }
    template <uint32_t C = 0>
    static void eval(const BorderedImage& img, int32_t x, int32_t y, uint32_t n, uint8_t* out) {
        const uint32_t channels = C ? C : n;
        int32_t cx, tx, cy, ty;
        Centre(x + 8192, cx, tx);
        Centre(y + 8192, cy, ty);
        const size_t stride = img.stride;
        const uint8_t* mid = img.pixels.data() + size_t(cy) * stride + size_t(cx) * channels;
        for (uint32_t c = 0; c < channels; ++c) {
            int32_t rows[3];
            for (int r = 0; r < 3; ++r) {
                const uint8_t* p = mid + c + (ptrdiff_t(r) - 1) * ptrdiff_t(stride);
                rows[r] = RoundRow(Step(p[-ptrdiff_t(channels)], p[0], p[channels], tx));
            }
            const int32_t q = Step(rows[0], rows[1], rows[2], ty);
            if (q < 2048)
                out[c] = 0;
            else
                out[c] = uint8_t(((q + 2048) >> 12) > 255 ? 255 : (q + 2048) >> 12);
        }
    }
};

// Cubic convolution weights (a = -1) for the taps at distances 1 + f, f,
// 1 - f and 2 - f, times 4096 and truncated, for every fraction f.
struct CubicWeights {
    int32_t w[4096][4];
    CubicWeights();
};
const CubicWeights& GetCubicWeights();

struct CubicKernel {
    static constexpr uint32_t kBorder = 3;
    static PositionRange range(uint32_t n) { return {-4096, (int64_t(n) + 2) * 4096 - 1}; }
    template <uint32_t C = 0>
    static void eval(const BorderedImage& img, int32_t x, int32_t y, uint32_t n, uint8_t* out) {
        const uint32_t channels = C ? C : n;
        const CubicWeights& cw = GetCubicWeights();
        const int32_t xx = x + 8192, yy = y + 8192;
        const int32_t* wx = cw.w[xx & 4095];
        const int32_t* wy = cw.w[yy & 4095];
        const size_t stride = img.stride;
        const uint8_t* first = img.pixels.data() + size_t((yy >> 12) - 1) * stride +
                               size_t((xx >> 12) - 1) * channels;
        for (uint32_t c = 0; c < channels; ++c) {
            int32_t sum = 0;
            for (int r = 0; r < 4; ++r) {
                const uint8_t* p = first + c + size_t(r) * stride;
                const int32_t row = p[0] * wx[0] + p[channels] * wx[1] + p[2 * channels] * wx[2] +
                                    p[3 * channels] * wx[3];
                sum += ((row + 2048) >> 12) * wy[r];
            }
            const int32_t v = (sum + 2048) >> 12;
            out[c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
};

// Nearest neighbour over packed 1-bit rows: no left border, one row above.
struct NearestBitKernel {
    static PositionRange x_range(uint32_t n) { return {-4095, (int64_t(n) + 1) * 4096 - 1}; }
    static PositionRange y_range(uint32_t n) { return {-4095, (int64_t(n) + 2) * 4096 - 1}; }
    static int eval(const BorderedImage& img, int32_t x, int32_t y) {
        const int32_t bit = x / 4096;
        const uint8_t byte = img.pixels.data()[size_t(y / 4096) * img.stride + size_t(bit >> 3)];
        return (byte >> (7 - (bit & 7))) & 1;
    }
};
