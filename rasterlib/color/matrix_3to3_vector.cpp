// Three-output 8-bit matrices (RGB to YCbCr and the like) through the vector
// 3-to-1 loops: a block of pixels goes through the loop once per output row
// into three small planes, which are then interleaved. Each plane holds
// exactly the bytes of the reference row, so the result does too.
#include "color/matrix_fast_paths.h"

namespace {

// Small enough for the planes to stay in the first-level cache.
constexpr size_t kBlock = 1024;

void InterleaveScalar(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i, out += 3) {
        out[0] = a[i];
        out[1] = b[i];
        out[2] = c[i];
    }
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// For each 16-byte third of 48 output bytes and each plane, the plane byte
// that lands there, -1 where another plane's byte goes.
struct InterleaveMasks {
    int8_t m[3][3][16];
};

constexpr InterleaveMasks MakeInterleaveMasks() {
    InterleaveMasks s{};
    for (int q = 0; q < 3; ++q)
        for (int plane = 0; plane < 3; ++plane)
            for (int i = 0; i < 16; ++i) {
                const int at = 16 * q + i;
                s.m[q][plane][i] = int8_t(at % 3 == plane ? at / 3 : -1);
            }
    return s;
}

constexpr InterleaveMasks kInterleave = MakeInterleaveMasks();

__attribute__((target("ssse3"))) void InterleaveSsse3(const uint8_t* a, const uint8_t* b, const uint8_t* c,
                                                       uint8_t* out, size_t count) {
    __m128i m[3][3];
    for (int q = 0; q < 3; ++q)
        for (int p = 0; p < 3; ++p)
            m[q][p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleave.m[q][p]));
    size_t i = 0;
    for (; i + 16 <= count; i += 16, out += 48) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        for (int q = 0; q < 3; ++q) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(va, m[q][0]), _mm_shuffle_epi8(vb, m[q][1])),
                                           _mm_shuffle_epi8(vc, m[q][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * q), v);
        }
    }
    InterleaveScalar(a + i, b + i, c + i, out, count - i);
}

}  // namespace

std::vector<Matrix3To3Vector> Matrix3To3VectorLoops(const int32_t c[9], const int32_t k[3]) {
    std::vector<Matrix3To3Vector> loops;
    for (int j = 0; j < 3; ++j)
        if (!Matrix3To1VectorUsable(c + 3 * j, k[j]))
            return loops;
    __builtin_cpu_init();
    const Matrix3To3Vector::Interleave interleave =
        __builtin_cpu_supports("ssse3") ? InterleaveSsse3 : InterleaveScalar;
    for (Matrix3To1Loop row : Matrix3To1VectorLoops(c, k[0]))
        loops.push_back({row, interleave});
    return loops;
}

#else

std::vector<Matrix3To3Vector> Matrix3To3VectorLoops(const int32_t*, const int32_t*) { return {}; }

#endif

void Matrix3To3Vector::run(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[9],
                           const int32_t k[3]) const {
    uint8_t planes[3][kBlock];
    while (count > 0) {
        const size_t n = count < kBlock ? count : kBlock;
        for (int j = 0; j < 3; ++j)
            row(in, planes[j], n, c + 3 * j, k[j]);
        interleave(planes[0], planes[1], planes[2], out, n);
        in += 3 * n;
        out += 3 * n;
        count -= n;
    }
}
