// Vector loops of the 8-bit fixed-point 3-to-1 matrix (grey from colour).
//
// Each pixel's acc = k + c0 s0 + c1 s1 + c2 s2 comes from two 16-bit
// multiply-adds: (s0, s1) words against (c0, c1) and (s2, 0) against
// (c2, 0). With coefficients that fit 16 bits and |k| <= 2^30 no sum can
// overflow, so (acc + 2048) >> 12 followed by the saturating packs to bytes
// gives exactly clip-to-0..1044480-then-round: below 0 saturates to 0, above
// 1044480 to 255.
#include "color/matrix_fast_paths.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Shuffles of four 3-byte pixels starting at byte `o` of a 16-byte register
// into (s0, s1) word pairs and into (s2, 0) pairs.
struct FourPixelMasks {
    int8_t pairs[16];
    int8_t third[16];
};

constexpr FourPixelMasks MakeMasks(int o) {
    FourPixelMasks m{};
    for (int j = 0; j < 4; ++j) {
        m.pairs[4 * j] = int8_t(o + 3 * j);
        m.pairs[4 * j + 1] = -1;
        m.pairs[4 * j + 2] = int8_t(o + 3 * j + 1);
        m.pairs[4 * j + 3] = -1;
        m.third[4 * j] = int8_t(o + 3 * j + 2);
        m.third[4 * j + 1] = -1;
        m.third[4 * j + 2] = -1;
        m.third[4 * j + 3] = -1;
    }
    return m;
}

constexpr FourPixelMasks kAtStart = MakeMasks(0);
// For the last four pixels of a block, loaded 4 bytes early so that the
// load ends with the block.
constexpr FourPixelMasks kAtFour = MakeMasks(4);

inline int32_t PackPair(int32_t a, int32_t b) { return int32_t(uint32_t(uint16_t(a)) | uint32_t(b) << 16); }

__attribute__((target("ssse3"))) inline __m128i Load16(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

__attribute__((target("ssse3"))) inline __m128i Sums4(__m128i v, __m128i pairs, __m128i third, __m128i c01,
                                                       __m128i c2, __m128i kk) {
    const __m128i a = _mm_madd_epi16(_mm_shuffle_epi8(v, pairs), c01);
    const __m128i b = _mm_madd_epi16(_mm_shuffle_epi8(v, third), c2);
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(a, b), kk), 12);
}

// Sixteen pixels per step.
__attribute__((target("ssse3"))) void Matrix3To1Ssse3(const uint8_t* in, uint8_t* out, size_t count,
                                                       const int32_t c[3], int32_t k) {
    const __m128i pairs = Load16(kAtStart.pairs), third = Load16(kAtStart.third);
    const __m128i pairs4 = Load16(kAtFour.pairs), third4 = Load16(kAtFour.third);
    const __m128i c01 = _mm_set1_epi32(PackPair(c[0], c[1]));
    const __m128i c2 = _mm_set1_epi32(PackPair(c[2], 0));
    const __m128i kk = _mm_set1_epi32(k + 2048);
    size_t i = 0;
    for (; i + 16 <= count; i += 16, in += 48) {
        const __m128i s0 = Sums4(Load16(in), pairs, third, c01, c2, kk);
        const __m128i s1 = Sums4(Load16(in + 12), pairs, third, c01, c2, kk);
        const __m128i s2 = Sums4(Load16(in + 24), pairs, third, c01, c2, kk);
        const __m128i s3 = Sums4(Load16(in + 32), pairs4, third4, c01, c2, kk);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    Matrix3To1Fixed(in, out + i, count - i, c, k);
}

// Sixteen bytes at `low` in the low 128-bit lane, sixteen at `high` in the high one.
__attribute__((target("avx2"))) inline __m256i Lanes(const void* low, const void* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

__attribute__((target("avx2"))) inline __m256i Sums8(__m256i v, __m256i pairs, __m256i third, __m256i c01, __m256i c2,
                                                      __m256i kk) {
    const __m256i a = _mm256_madd_epi16(_mm256_shuffle_epi8(v, pairs), c01);
    const __m256i b = _mm256_madd_epi16(_mm256_shuffle_epi8(v, third), c2);
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(a, b), kk), 12);
}

// Thirty-two pixels per step: each 256-bit register holds two groups of
// four pixels, one per 128-bit lane.
__attribute__((target("avx2"))) void Matrix3To1Avx2(const uint8_t* in, uint8_t* out, size_t count,
                                                     const int32_t c[3], int32_t k) {
    const __m256i pairs = Lanes(kAtStart.pairs, kAtStart.pairs), third = Lanes(kAtStart.third, kAtStart.third);
    const __m256i pairs_last = Lanes(kAtStart.pairs, kAtFour.pairs);
    const __m256i third_last = Lanes(kAtStart.third, kAtFour.third);
    const __m256i c01 = _mm256_set1_epi32(PackPair(c[0], c[1]));
    const __m256i c2 = _mm256_set1_epi32(PackPair(c[2], 0));
    const __m256i kk = _mm256_set1_epi32(k + 2048);
    // The packs work per lane; this puts the groups of four back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t i = 0;
    for (; i + 32 <= count; i += 32, in += 96) {
        const __m256i s0 = Sums8(Lanes(in, in + 12), pairs, third, c01, c2, kk);
        const __m256i s1 = Sums8(Lanes(in + 24, in + 36), pairs, third, c01, c2, kk);
        const __m256i s2 = Sums8(Lanes(in + 48, in + 60), pairs, third, c01, c2, kk);
        const __m256i s3 = Sums8(Lanes(in + 72, in + 80), pairs_last, third_last, c01, c2, kk);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(s0, s1), _mm256_packs_epi32(s2, s3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(bytes, order));
    }
    Matrix3To1Ssse3(in, out + i, count - i, c, k);
}

// GCC 12 takes the deliberately undefined source operand inside its AVX-512
// intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Byte indices into the 192 bytes of 64 pixels (three 64-byte registers)
// that put sixteen pixels starting at pixel `first` into (s0, s1) word
// pairs, or (s2, 0) pairs, counted from register `base`.
struct SixteenPixelIndex {
    int8_t index[64];
    uint64_t keep;  // bytes taken from the source; the others are zeroed
};

constexpr SixteenPixelIndex MakeIndex(int first, int base, bool third) {
    SixteenPixelIndex m{};
    for (int j = 0; j < 16; ++j) {
        const int at = 3 * (first + j) - 64 * base;
        const int a = third ? at + 2 : at, b = third ? -1 : at + 1;
        m.index[4 * j] = int8_t(a);
        m.index[4 * j + 2] = int8_t(b < 0 ? 0 : b);
        m.keep |= uint64_t(1) << (4 * j);
        if (b >= 0)
            m.keep |= uint64_t(1) << (4 * j + 2);
    }
    return m;
}

constexpr SixteenPixelIndex kPairs[4] = {MakeIndex(0, 0, false), MakeIndex(16, 0, false), MakeIndex(32, 1, false),
                                         MakeIndex(48, 2, false)};
constexpr SixteenPixelIndex kThird[4] = {MakeIndex(0, 0, true), MakeIndex(16, 0, true), MakeIndex(32, 1, true),
                                         MakeIndex(48, 2, true)};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i Sums16(__m512i lo, __m512i hi, int g,
                                                                              __m512i c01, __m512i c2, __m512i kk) {
    const __m512i pi = _mm512_loadu_si512(kPairs[g].index), ti = _mm512_loadu_si512(kThird[g].index);
    // Indices 0..63 pick from `lo`, 64..127 from `hi`.
    const __m512i p = _mm512_maskz_permutex2var_epi8(kPairs[g].keep, lo, pi, hi);
    const __m512i t = _mm512_maskz_permutex2var_epi8(kThird[g].keep, lo, ti, hi);
    const __m512i sum = _mm512_add_epi32(_mm512_madd_epi16(p, c01), _mm512_madd_epi16(t, c2));
    return _mm512_srai_epi32(_mm512_add_epi32(sum, kk), 12);
}

// Sixty-four pixels per step: three 64-byte loads, each group of sixteen
// pixels gathered into words by one two-register byte permute.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void Matrix3To1Avx512(const uint8_t* in, uint8_t* out,
                                                                               size_t count, const int32_t c[3],
                                                                               int32_t k) {
    const __m512i c01 = _mm512_set1_epi32(PackPair(c[0], c[1]));
    const __m512i c2 = _mm512_set1_epi32(PackPair(c[2], 0));
    const __m512i kk = _mm512_set1_epi32(k + 2048);
    // The packs work per 128-bit lane; this puts the groups of four back in order.
    const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    size_t i = 0;
    for (; i + 64 <= count; i += 64, in += 192) {
        const __m512i a = _mm512_loadu_si512(in), b = _mm512_loadu_si512(in + 64), d = _mm512_loadu_si512(in + 128);
        const __m512i s0 = Sums16(a, b, 0, c01, c2, kk);
        const __m512i s1 = Sums16(a, b, 1, c01, c2, kk);
        const __m512i s2 = Sums16(b, d, 2, c01, c2, kk);
        const __m512i s3 = Sums16(d, d, 3, c01, c2, kk);
        const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(s0, s1), _mm512_packs_epi32(s2, s3));
        _mm512_storeu_si512(out + i, _mm512_permutexvar_epi32(order, bytes));
    }
    Matrix3To1Avx2(in, out + i, count - i, c, k);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

bool Matrix3To1VectorUsable(const int32_t c[3], int32_t k) {
    for (int i = 0; i < 3; ++i)
        if (c[i] < -32768 || c[i] > 32767)
            return false;
    return k >= -(1 << 30) && k <= (1 << 30);
}

std::vector<Matrix3To1Loop> Matrix3To1VectorLoops(const int32_t c[3], int32_t k) {
    std::vector<Matrix3To1Loop> loops;
    if (!Matrix3To1VectorUsable(c, k))
        return loops;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        loops.push_back(Matrix3To1Avx512);
    if (__builtin_cpu_supports("avx2"))
        loops.push_back(Matrix3To1Avx2);
    if (__builtin_cpu_supports("ssse3"))
        loops.push_back(Matrix3To1Ssse3);
    return loops;
}

#else

bool Matrix3To1VectorUsable(const int32_t*, int32_t) { return false; }
std::vector<Matrix3To1Loop> Matrix3To1VectorLoops(const int32_t*, int32_t) { return {}; }

#endif
