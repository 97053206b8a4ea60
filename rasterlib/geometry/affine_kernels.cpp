// The bordered source copy of the affine transform and the cubic weights.
#include "geometry/affine_kernels.h"

#include <cstring>

bool InitBorderedImage(BorderedImage& img, uint32_t width, uint32_t height, uint32_t pixel_bytes,
                       uint32_t border) {
    img.width = width;
    img.height = height;
    img.pixel_bytes = pixel_bytes;
    img.border = border;
    img.stride = (size_t(width) + 2 * border) * pixel_bytes;
    // 8 bytes of slack: vector loops load whole words at the last pixels.
    return img.pixels.allocate(uint64_t(img.stride) * (uint64_t(height) + 2 * border) + 8);
}

bool InitBorderedBitImage(BorderedImage& img, uint32_t width, uint32_t height) {
    img.width = width;
    img.height = height;
    img.pixel_bytes = 0;
    img.border = 1;
    img.stride = size_t(width) / 8 + 1;  // room for the repeated last pixel
    return img.pixels.allocate(uint64_t(img.stride) * (uint64_t(height) + 2));
}

void StoreBorderedRow(BorderedImage& img, uint32_t row, const uint8_t* line) {
    uint8_t* dst = img.pixels.data() + size_t(row + img.border) * img.stride;
    if (img.pixel_bytes == 0) {
        const uint32_t w = img.width;
        dst[img.stride - 1] = 0;  // the extra byte of a width that is a multiple of 8
        std::memcpy(dst, line, (size_t(w) + 7) / 8);
        const int last = (line[(w - 1) >> 3] >> (7 - ((w - 1) & 7))) & 1;
        const auto mask = uint8_t(0x80u >> (w & 7));
        dst[w >> 3] = last ? uint8_t(dst[w >> 3] | mask) : uint8_t(dst[w >> 3] & ~mask);
        return;
    }
    const size_t pb = img.pixel_bytes;
    const size_t line_bytes = size_t(img.width) * pb;
    uint8_t* body = dst + img.border * pb;
    std::memcpy(body, line, line_bytes);
    for (uint32_t i = 0; i < img.border; ++i) {
        std::memcpy(dst + i * pb, line, pb);
        std::memcpy(body + line_bytes + i * pb, line + line_bytes - pb, pb);
    }
}

void FinishBorderedImage(BorderedImage& img) {
    const uint8_t* first = img.pixels.data() + size_t(img.border) * img.stride;
    const uint8_t* last = img.pixels.data() + (size_t(img.height) + img.border - 1) * img.stride;
    for (uint32_t i = 0; i < img.border; ++i) {
        std::memcpy(img.pixels.data() + size_t(i) * img.stride, first, img.stride);
        std::memcpy(img.pixels.data() + (size_t(img.height) + img.border + i) * img.stride, last, img.stride);
    }
}

namespace {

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
    for (int f = 0; f < 4096; ++f) {
        const double t = f / 4096.0;
        w[f][0] = CubicWeight(1 + t);
        w[f][1] = CubicWeight(t);
        w[f][2] = CubicWeight(1 - t);
        w[f][3] = CubicWeight(2 - t);
    }
}

const CubicWeights& GetCubicWeights() {
    static const CubicWeights weights;
    return weights;
}
