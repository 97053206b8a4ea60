// Unrolled loops of the 8-bit fixed-point matrices.
#include "color/matrix_fast_paths.h"

namespace {

// Clips the 32-bit sum, read back as signed, to 0..1044480 (255 × 4096) and rounds off the 12
// fraction bits by adding 2048 before the shift; e.g. 524288 gives 128, and a wrapped negative sum
// gives 0.
inline uint8_t Store(uint32_t acc) {
    const int32_t a = int32_t(acc);
    const int32_t clipped = a < 0 ? 0 : a > 1044480 ? 1044480 : a;
    return uint8_t((clipped + 2048) >> 12);
}

}  // namespace

void Matrix3To1Fixed(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[3], int32_t k) {
    // Unsigned copies make every product and sum wrap modulo 2^32 without signed overflow, as the
    // wrapping reference sums do.
    const uint32_t c0 = uint32_t(c[0]), c1 = uint32_t(c[1]), c2 = uint32_t(c[2]), k0 = uint32_t(k);
    for (size_t i = 0; i < count; ++i, in += 3)
        out[i] = Store(k0 + in[0] * c0 + in[1] * c1 + in[2] * c2);
}

void Matrix3To3Fixed(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[9], const int32_t k[3]) {
    uint32_t m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = uint32_t(c[i]);
    const uint32_t k0 = uint32_t(k[0]), k1 = uint32_t(k[1]), k2 = uint32_t(k[2]);
    for (size_t i = 0; i < count; ++i, in += 3, out += 3) {
        const uint32_t r = in[0], g = in[1], b = in[2];
        out[0] = Store(k0 + r * m[0] + g * m[1] + b * m[2]);
        out[1] = Store(k1 + r * m[3] + g * m[4] + b * m[5]);
        out[2] = Store(k2 + r * m[6] + g * m[7] + b * m[8]);
    }
}
