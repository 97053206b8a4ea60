// Vector loop of the YCbCr to RGB conversion: the table loop's sums formed
// in 32-bit lanes from the same 16-bit fixed-point factors, eight pixels a
// step. Every sum is exact and shifted as the tables shift, so the bytes are
// the table loop's.
#include "color/ycbcr_to_rgb.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

constexpr int32_t Fix(double v) { return int32_t(v * 65536 + 0.5); }

// Byte indices of each 128-bit lane: the Y, Cb or Cr of four 3-byte
// pixels into 32-bit words; -1 clears.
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
// The Cb and Cr of four pixels as (Cb, Cr) pairs of 16-bit words.
constexpr int8_t kPairs[16] = {1, -1, 2, -1, 4, -1, 5, -1, 7, -1, 8, -1, 10, -1, 11, -1};
// From r0..r3 g0..g3 b0..b3 back to r0 g0 b0 r1 ...
constexpr int8_t kToPixels[16] = {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1};

__attribute__((target("avx2"))) inline __m256i Lanes(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

__attribute__((target("avx2"))) inline __m256i Both(const int8_t* mask) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(m), m, 1);
}

// (Cb - 128, Cr - 128) word pairs and the three 16-bit multiply-adds: each
// factor above 2^15 is split into a whole multiple of 2^16 and a 16-bit
// rest, f x = m x 2^16 + r x, so (f x + 2^15) >> 16 = m x + ((r x + 2^15) >> 16)
// exactly, and the green sum of two products likewise.
constexpr int32_t kRestR = Fix(1.40200) - 65536;
constexpr int32_t kRestB = Fix(1.77200) - 2 * 65536;
constexpr int32_t kRestGb = -Fix(0.34414);
constexpr int32_t kRestGr = 65536 - Fix(0.71414);
static_assert(kRestR >= -32768 && kRestR <= 32767 && kRestB >= -32768 && kRestB <= 32767 &&
                  kRestGb >= -32768 && kRestGr <= 32767,
              "16-bit rests");

constexpr int32_t Pair(int32_t cb, int32_t cr) { return int32_t(uint32_t(uint16_t(cb)) | uint32_t(uint16_t(cr)) << 16); }

__attribute__((target("avx2"))) inline __m256i Rest(__m256i pair, __m256i f, __m256i half) {
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pair, f), half), 16);
}

// Each step reads its pixels before it writes them, so `out` may be `in`.
__attribute__((target("avx2"))) void YCbCrToRgbAvx2(const uint8_t* in, uint8_t* p, size_t count) {
    const __m256i my = Both(kChannels.m[0]), mcb = Both(kChannels.m[1]), mcr = Both(kChannels.m[2]);
    const __m256i mpair = Both(kPairs);
    const __m256i to_pixels = Both(kToPixels);
    const __m256i centre = _mm256_set1_epi32(128), centre16 = _mm256_set1_epi16(128);
    const __m256i half = _mm256_set1_epi32(1 << 15);
    const __m256i fr = _mm256_set1_epi32(Pair(0, kRestR)), fb = _mm256_set1_epi32(Pair(kRestB, 0));
    const __m256i fg = _mm256_set1_epi32(Pair(kRestGb, kRestGr));
    size_t i = 0;
    // The second load of a step reads 4 bytes past its 8 pixels: those must
    // still be pixels of the line.
    for (; i + 10 <= count; i += 8, in += 24, p += 24) {
        const __m256i v = Lanes(in, in + 12);
        const __m256i y = _mm256_shuffle_epi8(v, my);
        const __m256i cb = _mm256_sub_epi32(_mm256_shuffle_epi8(v, mcb), centre);
        const __m256i cr = _mm256_sub_epi32(_mm256_shuffle_epi8(v, mcr), centre);
        const __m256i pair = _mm256_sub_epi16(_mm256_shuffle_epi8(v, mpair), centre16);
        const __m256i r = _mm256_add_epi32(_mm256_add_epi32(y, cr), Rest(pair, fr, half));
        const __m256i b = _mm256_add_epi32(_mm256_add_epi32(y, _mm256_add_epi32(cb, cb)), Rest(pair, fb, half));
        const __m256i g = _mm256_add_epi32(_mm256_sub_epi32(y, cr), Rest(pair, fg, half));
        // Saturating packs clip to 0..255 as the table loop does.
        const __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(r, g), _mm256_packs_epi32(b, b));
        const __m256i pixels = _mm256_shuffle_epi8(planar, to_pixels);
        // Twelve bytes per lane; the first store's last four bytes are
        // rewritten by the second, which must not pass the 24 bytes read.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(pixels));
        const __m128i high = _mm256_extracti128_si256(pixels, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), high);
        const int32_t last = _mm_extract_epi32(high, 2);
        __builtin_memcpy(p + 20, &last, 4);
    }
    YCbCrToRgb(in, p, count - i);
}

}  // namespace

std::vector<YCbCrToRgbLoop> YCbCrToRgbVectorLoops() {
    std::vector<YCbCrToRgbLoop> loops;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        loops.push_back(YCbCrToRgbAvx2);
    return loops;
}

#else

std::vector<YCbCrToRgbLoop> YCbCrToRgbVectorLoops() { return {}; }

#endif
