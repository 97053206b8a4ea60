// Bit gathering and reversal for 1-bit quarter turns.
#include "geometry/rotate90_kernels.h"

namespace {

void gather_bits(const uint8_t* p, ptrdiff_t step, uint32_t rows, uint32_t column, uint8_t* out) {
    p += column >> 3;
    const unsigned shift = 7 - (column & 7);
    uint32_t j = 0;
    // Eight source rows make one output byte.
    for (; j + 8 <= rows; j += 8) {
        unsigned b = 0;
        for (int k = 0; k < 8; ++k, p += step) b = (b << 1) | ((*p >> shift) & 1u);
        *out++ = uint8_t(b);
    }
    if (j < rows) {
        unsigned b = 0;
        uint32_t n = rows - j;
        for (uint32_t k = 0; k < n; ++k, p += step) b = (b << 1) | ((*p >> shift) & 1u);
        *out = uint8_t(b << (8 - n));
    }
}

}  // namespace

void rot90_bits_column_up(const uint8_t* image, size_t line_bytes, uint32_t rows, uint32_t column, uint8_t* out) {
    gather_bits(image + size_t(rows - 1) * line_bytes, -ptrdiff_t(line_bytes), rows, column, out);
}

void rot90_bits_column_down(const uint8_t* image, size_t line_bytes, uint32_t rows, uint32_t column, uint8_t* out) {
    gather_bits(image, ptrdiff_t(line_bytes), rows, column, out);
}

void rot180_bits_row(const uint8_t* src, uint32_t width, const uint8_t* reverse, uint8_t* out) {
    const size_t bytes = (size_t(width) + 7) / 8;
    const unsigned shift = (8 - (width & 7)) & 7;
    if (shift == 0) {
        for (size_t k = 0; k < bytes; ++k) out[k] = reverse[src[bytes - 1 - k]];
        return;
    }
    // Reversed, the source's fill bits lead; shifting left by their count moves
    // them out and brings zeros in at the end.
    for (size_t k = 0; k < bytes; ++k) {
        unsigned hi = reverse[src[bytes - 1 - k]];
        unsigned lo = k + 1 < bytes ? reverse[src[bytes - 2 - k]] : 0u;
        out[k] = uint8_t((hi << shift) | (lo >> (8 - shift)));
    }
}
