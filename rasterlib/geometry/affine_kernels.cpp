// The bordered source copy of the affine transform and the cubic weights.
#include "geometry/affine_kernels.h"

#include <cstring>

bool InitBorderedImage(BorderedImage& img, uint32_t width, uint32_t height, uint32_t pixel_bytes,
                       uint32_t border) {
    img.width = width;
    img.height = height;
    img.pixel_bytes = pixel_bytes;
    img.border = border;
    // With width 100, 3 bytes per pixel and border 2, the stride is 104 × 3 = 312 bytes, and 104
    // rows are allocated plus slack.
    img.stride = (size_t(width) + 2 * border) * pixel_bytes;
    // 8 bytes of slack: vector loops load whole words at the last pixels.
    return img.pixels.allocate(uint64_t(img.stride) * (uint64_t(height) + 2 * border) + 8);
}

bool InitBorderedBitImage(BorderedImage& img, uint32_t width, uint32_t height) {
    img.width = width;
    img.height = height;
    img.pixel_bytes = 0;
    img.border = 1;
    // Width 16 gives 3 bytes, where the third holds the repeated bit. Width 10 gives 2 bytes,
    // where bit 10 sits in the second.
    img.stride = size_t(width) / 8 + 1;  // room for the repeated last pixel
    return img.pixels.allocate(uint64_t(img.stride) * (uint64_t(height) + 2));
}

uint8_t* BorderedRowBody(BorderedImage& img, uint32_t row) {
    return img.pixels.data() + size_t(row + img.border) * img.stride + size_t(img.border) * img.pixel_bytes;
}

void ReplicateRowEdges(BorderedImage& img, uint32_t row) {
    uint8_t* body = BorderedRowBody(img, row);
    if (img.pixel_bytes == 0) {
        const uint32_t w = img.width;
        // Bits are packed with the most significant bit first.
        const int last = (body[(w - 1) >> 3] >> (7 - ((w - 1) & 7))) & 1;
        // Otherwise that byte is the last data byte and only the bit after the last pixel changes.
        if (w % 8 == 0)
            body[w >> 3] = 0;  // the extra byte of a width that is a multiple of 8
        const auto mask = uint8_t(0x80u >> (w & 7));
        body[w >> 3] = last ? uint8_t(body[w >> 3] | mask) : uint8_t(body[w >> 3] & ~mask);
        return;
    }
    const size_t pb = img.pixel_bytes;
    const size_t line_bytes = size_t(img.width) * pb;
    uint8_t* row_start = body - img.border * pb;
    // The first pixel is copied into each left border pixel and the last pixel into each right
    // border pixel.
    for (uint32_t i = 0; i < img.border; ++i) {
        std::memcpy(row_start + i * pb, body, pb);
        std::memcpy(body + line_bytes + i * pb, body + line_bytes - pb, pb);
    }
}

void StoreBorderedRow(BorderedImage& img, uint32_t row, const uint8_t* line) {
    const size_t bytes = img.pixel_bytes == 0 ? (size_t(img.width) + 7) / 8 : size_t(img.width) * img.pixel_bytes;
    std::memcpy(BorderedRowBody(img, row), line, bytes);
    ReplicateRowEdges(img, row);
}

// Whole bordered rows are copied, side borders included, so this must follow every
// StoreBorderedRow.
void FinishBorderedImage(BorderedImage& img) {
    const uint8_t* first = img.pixels.data() + size_t(img.border) * img.stride;
    const uint8_t* last = img.pixels.data() + (size_t(img.height) + img.border - 1) * img.stride;
    for (uint32_t i = 0; i < img.border; ++i) {
        std::memcpy(img.pixels.data() + size_t(i) * img.stride, first, img.stride);
        std::memcpy(img.pixels.data() + (size_t(img.height) + img.border + i) * img.stride, last, img.stride);
    }
}

namespace {

// The weight is for distance d ≥ 0. d = 0.5 gives 0.625 (2560) and d = 1.5 gives -0.125 (-512).
int32_t CubicWeight(double d) {
    double w;
    if (d < 1)
        w = 1 - 2 * d * d + d * d * d;
    else if (d < 2)
        w = 4 - 8 * d + 5 * d * d - d * d * d;
    else
        w = 0;
    return int32_t(w * 4096);
}

}  // namespace

CubicWeights::CubicWeights() {
    // Row f holds the four tap weights for the fraction f / 4096.
    for (int f = 0; f < 4096; ++f) {
        const double t = f / 4096.0;
        w[f][0] = CubicWeight(1 + t);
        w[f][1] = CubicWeight(t);
        w[f][2] = CubicWeight(1 - t);
        w[f][3] = CubicWeight(2 - t);
    }
}

const CubicWeights& GetCubicWeights() {
    // The table is built once on first use. C++11 makes this initialisation thread-safe.
    static const CubicWeights weights;
    return weights;
}
