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

// Byte indices of the sixteen-pixel loop: Y, Cb and Cr of pixel i into the
// low byte of 32-bit word i, the (Cb, Cr) word pairs, and from the packed
// r0..r3 g0..g3 b0..b3 b0..b3 of each 128-bit lane back to pixels.
struct WidePermutes {
    uint8_t channel[3][64];
    uint8_t pairs[64];
    uint8_t to_pixels[64];
};

constexpr WidePermutes MakeWidePermutes() {
    WidePermutes w{};
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c)
            w.channel[c][4 * i] = uint8_t(3 * i + c);
        w.pairs[4 * i] = uint8_t(3 * i + 1);
        w.pairs[4 * i + 2] = uint8_t(3 * i + 2);
    }
    for (int k = 0; k < 48; ++k) {
        const int pixel = k / 3, c = k % 3;
        w.to_pixels[k] = uint8_t(16 * (pixel / 4) + 4 * c + pixel % 4);
    }
    return w;
}

constexpr WidePermutes kWide = MakeWidePermutes();

#define YCC_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// GCC 12 takes the deliberately undefined source operand inside its AVX-512
// intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

YCC_AVX512 inline __m512i Rest512(__m512i pair, __m512i f, __m512i half) {
    return _mm512_srai_epi32(_mm512_add_epi32(_mm512_madd_epi16(pair, f), half), 16);
}

// The AVX2 loop's sums for sixteen pixels a step, the channels spread by
// zeroing byte permutes; masked loads and stores take the tail, and each
// step reads its 48 bytes before it writes them, so `out` may be `in`.
YCC_AVX512 void YCbCrToRgbAvx512(const uint8_t* in, uint8_t* p, size_t count) {
    const __m512i iy = _mm512_loadu_si512(kWide.channel[0]), icb = _mm512_loadu_si512(kWide.channel[1]);
    const __m512i icr = _mm512_loadu_si512(kWide.channel[2]), ipair = _mm512_loadu_si512(kWide.pairs);
    const __m512i to_pixels = _mm512_loadu_si512(kWide.to_pixels);
    const __mmask64 low_bytes = 0x1111111111111111ull, even_bytes = 0x5555555555555555ull;
    const __m512i centre = _mm512_set1_epi32(128), centre16 = _mm512_set1_epi16(128);
    const __m512i half = _mm512_set1_epi32(1 << 15);
    const __m512i fr = _mm512_set1_epi32(Pair(0, kRestR)), fb = _mm512_set1_epi32(Pair(kRestB, 0));
    const __m512i fg = _mm512_set1_epi32(Pair(kRestGb, kRestGr));
    for (size_t i = 0; i < count; i += 16, in += 48, p += 48) {
        const size_t n = count - i < 16 ? count - i : 16;
        const __mmask64 bytes = (~__mmask64(0)) >> (64 - 3 * n);
        // A whole 64-byte load where the line goes on that far: masked loads
        // are slow.
        const __m512i v = count - i >= 22 ? _mm512_loadu_si512(in) : _mm512_maskz_loadu_epi8(bytes, in);
        const __m512i y = _mm512_maskz_permutexvar_epi8(low_bytes, iy, v);
        const __m512i cb = _mm512_sub_epi32(_mm512_maskz_permutexvar_epi8(low_bytes, icb, v), centre);
        const __m512i cr = _mm512_sub_epi32(_mm512_maskz_permutexvar_epi8(low_bytes, icr, v), centre);
        const __m512i pair = _mm512_sub_epi16(_mm512_maskz_permutexvar_epi8(even_bytes, ipair, v), centre16);
        const __m512i r = _mm512_add_epi32(_mm512_add_epi32(y, cr), Rest512(pair, fr, half));
        const __m512i b =
            _mm512_add_epi32(_mm512_add_epi32(y, _mm512_add_epi32(cb, cb)), Rest512(pair, fb, half));
        const __m512i g = _mm512_add_epi32(_mm512_sub_epi32(y, cr), Rest512(pair, fg, half));
        // Saturating packs clip to 0..255 as the table loop does.
        const __m512i planar = _mm512_packus_epi16(_mm512_packs_epi32(r, g), _mm512_packs_epi32(b, b));
        const __m512i pixels = _mm512_permutexvar_epi8(to_pixels, planar);
        if (n == 16) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(pixels));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(pixels, 2));
        } else {
            _mm512_mask_storeu_epi8(p, bytes, pixels);
        }
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#undef YCC_AVX512

}  // namespace

std::vector<YCbCrToRgbLoop> YCbCrToRgbVectorLoops() {
    std::vector<YCbCrToRgbLoop> loops;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        loops.push_back(YCbCrToRgbAvx512);
    if (__builtin_cpu_supports("avx2"))
        loops.push_back(YCbCrToRgbAvx2);
    return loops;
}

#else

std::vector<YCbCrToRgbLoop> YCbCrToRgbVectorLoops() { return {}; }

#endif
