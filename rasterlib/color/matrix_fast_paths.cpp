// Unrolled and vector loops of the 8-bit fixed-point matrices.
#include "color/matrix_fast_paths.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXMILL_X86 1
#endif

namespace {

inline uint8_t Store(uint32_t acc) {
    const int32_t a = int32_t(acc);
    const int32_t clipped = a < 0 ? 0 : a > 1044480 ? 1044480 : a;
    return uint8_t((clipped + 2048) >> 12);
}

}  // namespace

void Matrix3To1Fixed(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[3], int32_t k) {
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

#ifdef PIXMILL_X86

bool Matrix3To1VectorUsable(const int32_t c[3]) {
    for (int i = 0; i < 3; ++i)
        if (c[i] < -32768 || c[i] > 32767)
            return false;
    return __builtin_cpu_supports("sse4.1");
}

// The results of four pixels whose 16-bit R and G are interleaved in `rgw`
// and whose B words alternate with zeros in `bw`.
__attribute__((target("sse4.1"), always_inline)) inline __m128i FourPixels(__m128i rgw, __m128i bw, __m128i rg, __m128i bz,
                                                              __m128i k, __m128i high) {
    __m128i acc = _mm_add_epi32(_mm_add_epi32(k, _mm_madd_epi16(rgw, rg)), _mm_madd_epi16(bw, bz));
    acc = _mm_min_epi32(_mm_max_epi32(acc, _mm_setzero_si128()), high);
    return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(2048)), 12);
}

__attribute__((target("sse4.1"))) void Matrix3To1FixedVector(const uint8_t* in, uint8_t* out, size_t count,
                                                               const int32_t c[3], int32_t k) {
    // Byte positions of R, G and B of sixteen pixels across three 16-byte loads.
    const __m128i r0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i r2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i g2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i b0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    const __m128i rg = _mm_set1_epi32(int32_t((uint32_t(uint16_t(c[1])) << 16) | uint16_t(c[0])));
    const __m128i bz = _mm_set1_epi32(int32_t(uint16_t(c[2])));
    const __m128i kk = _mm_set1_epi32(k);
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi32(1044480);
    size_t i = 0;
    for (; i + 16 <= count; i += 16, in += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        const __m128i r = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, r0), _mm_shuffle_epi8(b, r1)),
                                       _mm_shuffle_epi8(d, r2));
        const __m128i g = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, g0), _mm_shuffle_epi8(b, g1)),
                                       _mm_shuffle_epi8(d, g2));
        const __m128i bl = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, b0), _mm_shuffle_epi8(b, b1)),
                                        _mm_shuffle_epi8(d, b2));
        // Interleaving R with G bytewise then widening gives (r, g) word pairs.
        const __m128i rg_lo = _mm_unpacklo_epi8(r, g), rg_hi = _mm_unpackhi_epi8(r, g);
        const __m128i b_lo = _mm_unpacklo_epi8(bl, zero), b_hi = _mm_unpackhi_epi8(bl, zero);
        const __m128i s0 = FourPixels(_mm_unpacklo_epi8(rg_lo, zero), _mm_unpacklo_epi16(b_lo, zero), rg, bz, kk, high);
        const __m128i s1 = FourPixels(_mm_unpackhi_epi8(rg_lo, zero), _mm_unpackhi_epi16(b_lo, zero), rg, bz, kk, high);
        const __m128i s2 = FourPixels(_mm_unpacklo_epi8(rg_hi, zero), _mm_unpacklo_epi16(b_hi, zero), rg, bz, kk, high);
        const __m128i s3 = FourPixels(_mm_unpackhi_epi8(rg_hi, zero), _mm_unpackhi_epi16(b_hi, zero), rg, bz, kk, high);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    Matrix3To1Fixed(in, out + i, count - i, c, k);
}

#else

bool Matrix3To1VectorUsable(const int32_t*) { return false; }
void Matrix3To1FixedVector(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[3], int32_t k) {
    Matrix3To1Fixed(in, out, count, c, k);
}

#endif
