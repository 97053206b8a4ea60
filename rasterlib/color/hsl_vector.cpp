// Vector loop of the 8-bit RGB to HSL conversion: eight pixels a step in
// 32-bit lanes, the sector picked by blends instead of branches.
//
// Every quotient is floor(n / m) with 0 <= n < 2^19 and 1 <= m <= 1530, and
// the quotient is below 512. The single-precision quotient is exact to half
// of 2^-14, while a fraction n / m is at least 1 / m away from the integers
// around it, so truncating it gives floor(n / m): the bytes are the scalar
// formulas'.
#include "color/hsl.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Byte indices of each 128-bit lane: R, G or B of four 3-byte pixels into
// 32-bit words; -1 clears.
struct ChannelMasks {
    int8_t m[3][16];
};

constexpr ChannelMasks MakeChannelMasks() {
    ChannelMasks s{};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 16; ++i)
            s.m[c][i] = int8_t(i % 4 == 0 ? 3 * (i / 4) + c : -1);
    return s;
}

constexpr ChannelMasks kChannels = MakeChannelMasks();
// From h0..h3 s0..s3 l0..l3 back to h0 s0 l0 h1 ...
constexpr int8_t kToPixels[16] = {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1};

__attribute__((target("avx2"))) inline __m256i Lanes(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

__attribute__((target("avx2"))) inline __m256i Both(const int8_t* mask) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(m), m, 1);
}

// floor(n / m) for the ranges above; m of 0 (grey lanes, whose n is 0) is
// taken as 1.
__attribute__((target("avx2"))) inline __m256i Quotient(__m256i n, __m256i m) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_cvtepi32_ps(_mm256_max_epi32(m, one)));
    return _mm256_cvttps_epi32(q);
}

// Each step reads its pixels before it writes them, so `out` may be `in`.
__attribute__((target("avx2"))) void RgbToHsl8Avx2(const uint8_t* in, uint8_t* p, size_t count) {
    const __m256i mr = Both(kChannels.m[0]), mg = Both(kChannels.m[1]), mb = Both(kChannels.m[2]);
    const __m256i to_pixels = Both(kToPixels);
    const __m256i full = _mm256_set1_epi32(510), k255 = _mm256_set1_epi32(255);
    const __m256i k3 = _mm256_set1_epi32(3), k515 = _mm256_set1_epi32(515), k1027 = _mm256_set1_epi32(1027);
    const __m256i k1536 = _mm256_set1_epi32(1536);
    size_t i = 0;
    // The second load of a step reads 4 bytes past its 8 pixels: those must
    // still be pixels of the line.
    for (; i + 10 <= count; i += 8, in += 24, p += 24) {
        const __m256i v = Lanes(in, in + 12);
        const __m256i r = _mm256_shuffle_epi8(v, mr);
        const __m256i g = _mm256_shuffle_epi8(v, mg);
        const __m256i b = _mm256_shuffle_epi8(v, mb);
        const __m256i mx = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
        const __m256i mn = _mm256_min_epi32(r, _mm256_min_epi32(g, b));
        const __m256i d = _mm256_sub_epi32(mx, mn);
        const __m256i u = _mm256_add_epi32(mx, mn);
        // Lightness (u + 1) / 2 also gives a grey its own value.
        const __m256i l = _mm256_srli_epi32(_mm256_add_epi32(u, _mm256_set1_epi32(1)), 1);
        const __m256i sd = _mm256_min_epi32(u, _mm256_sub_epi32(full, u));
        const __m256i sn = _mm256_add_epi32(_mm256_mullo_epi32(d, k255), _mm256_srli_epi32(sd, 1));
        const __m256i s = Quotient(sn, sd);
        // Hue numerators of the three sectors; red wins ties, then green.
        const __m256i wrap = _mm256_and_si256(_mm256_cmpgt_epi32(b, g), _mm256_mullo_epi32(d, k1536));
        const __m256i nr = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(g, b), 8),
                                                             _mm256_mullo_epi32(d, k3)),
                                            wrap);
        const __m256i ng = _mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(b, r), 8), _mm256_mullo_epi32(d, k515));
        const __m256i nb = _mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(r, g), 8), _mm256_mullo_epi32(d, k1027));
        const __m256i red_max = _mm256_cmpeq_epi32(r, mx);
        const __m256i green_max = _mm256_cmpeq_epi32(g, mx);
        const __m256i n = _mm256_blendv_epi8(_mm256_blendv_epi8(nb, ng, green_max), nr, red_max);
        const __m256i m6 = _mm256_add_epi32(_mm256_slli_epi32(d, 2), _mm256_add_epi32(d, d));
        const __m256i h_raw = Quotient(n, m6);
        const __m256i h = _mm256_andnot_si256(_mm256_cmpgt_epi32(h_raw, k255), h_raw);
        const __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(h, s), _mm256_packs_epi32(l, l));
        const __m256i pixels = _mm256_shuffle_epi8(planar, to_pixels);
        // Twelve bytes per lane; the first store's last four bytes are
        // rewritten by the second, which must not pass the 24 bytes read.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(pixels));
        const __m128i high = _mm256_extracti128_si256(pixels, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), high);
        const int32_t last = _mm_extract_epi32(high, 2);
        __builtin_memcpy(p + 20, &last, 4);
    }
    RgbToHsl8Line(in, p, count - i);
}

}  // namespace

std::vector<RgbToHsl8Loop> RgbToHsl8VectorLoops() {
    std::vector<RgbToHsl8Loop> loops;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        loops.push_back(RgbToHsl8Avx2);
    return loops;
}

#else

std::vector<RgbToHsl8Loop> RgbToHsl8VectorLoops() { return {}; }

#endif
