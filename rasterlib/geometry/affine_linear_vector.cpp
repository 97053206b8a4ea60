// SSE4.1 loops of the linear kernel.
#include "geometry/affine_linear_vector.h"

#include <climits>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// (4096 - f) in the low word, f in the high word: the weights of one pair.
inline int32_t WeightPair(int32_t f) { return int32_t(uint32_t(4096 - f) | uint32_t(f) << 16); }

// The interpolation of (a, b) word pairs in `pairs` with the pairs of weights.
__attribute__((target("sse4.1"), always_inline)) inline __m128i Blend(__m128i pairs, __m128i weights) {
    // Each 32-bit lane holds words (a, b) and the weights (4096 - f, f); madd gives a × (4096 - f)
    // + b × f, and adding 2048 before the arithmetic shift by 12 rounds halves up. Example: a =
    // 10, b = 20, f = 1024 gives 30720 + 20480 = 51200, plus 2048 is 53248, shifted 13 (the exact
    // value 12.5 rounded up). Inputs are 0 to 255 and weights at most 4096, so the sum fits in 32
    // bits.
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), _mm_set1_epi32(2048)), 12);
}

}  // namespace

// One pixel of 3 or 4 channels: the two neighbours of each channel side by
// side as words, horizontal then vertical blend.
__attribute__((target("sse4.1"))) void LinearRunChannelsSse(const BorderedImage& src, uint32_t channels, int32_t x,
                                                   int32_t y, int32_t step_x, int32_t step_y, uint8_t* out,
                                                   int64_t count) {
    // Loaded bytes are the left pixel's channels followed by the right pixel's, so for 3 channels
    // channel c sits at bytes c and c + 3, for 4 at c and c + 4; this order puts each channel's
    // two neighbours into one 32-bit lane as zero-extended words, and -1 clears the unused bytes.
    const __m128i order = channels == 3
                              ? _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1)
                              : _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const uint8_t* base = src.pixels.data();
    const size_t stride = src.stride;
    for (int64_t i = 0; i < count; ++i, x += step_x, y += step_y, out += channels) {
        // Adding 4096, one whole pixel in the 12-bit fraction, makes xx >> 12 the column of the
        // left neighbour in the bordered copy and xx & 4095 the right neighbour's weight. The
        // arithmetic shift floors, so x = -2048 lands on column 0 at fraction 2048, halfway
        // between columns 0 and 1.
        const int32_t xx = x + 4096, yy = y + 4096;
        const uint8_t* p = base + size_t(yy >> 12) * stride + size_t(xx >> 12) * channels;
        // A fraction of 1024 gives the pair (3072, 1024): three quarters of the left sample and
        // one quarter of the right.
        const __m128i wx = _mm_set1_epi32(WeightPair(xx & 4095));
        const __m128i wy = _mm_set1_epi32(WeightPair(yy & 4095));
        // The 8-byte load covers both neighbours of every channel in one row; for 3 channels it
        // also reads two bytes beyond them, which is why the bordered copy needs slack after its
        // last row.
        const __m128i top = Blend(_mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), order), wx);
        const __m128i bottom =
            Blend(_mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), order), wx);
        // Top and bottom are already 0 to 255, so shifting bottom into the high word forms a (top,
        // bottom) pair without carries, and the same blend with wy gives the vertical
        // interpolation.
        const __m128i v = Blend(_mm_or_si128(top, _mm_slli_epi32(bottom, 16)), wy);
        // The saturating packs do not change values in 0 to 255; they only move channel k's result
        // into byte k of the low 32 bits.
        const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), v)));
        // Only `channels` bytes are copied out, so a 3-channel pixel never writes a fourth byte
        // over the next output pixel.
        uint8_t b[4];
        std::memcpy(b, &bytes, 4);
        std::memcpy(out, b, channels);
    }
}

namespace {

// Grey with AVX2: eight pixels per step, each pixel's two neighbour pairs
// gathered as 32-bit words (the slack after the copy covers the last ones).
__attribute__((target("avx2"))) void RunGrey(const BorderedImage& src, int32_t x, int32_t y, int32_t step_x,
                                             int32_t step_y, uint8_t* out, int64_t count) {
    // Gathers with scale 1 take byte offsets; `below` starts one row down, so the same offset
    // reads the lower neighbour pair.
    const int* base = reinterpret_cast<const int*>(src.pixels.data());
    const int* below = reinterpret_cast<const int*>(src.pixels.data() + src.stride);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane i starts at x + i × step_x; mullo keeps only the low 32 bits, wrapping like the
    // unsigned step arithmetic used elsewhere.
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step_x)));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(y), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step_y)));
    const __m256i step8x = _mm256_set1_epi32(int32_t(uint32_t(step_x) * 8));
    const __m256i step8y = _mm256_set1_epi32(int32_t(uint32_t(step_y) * 8));
    const __m256i one = _mm256_set1_epi32(4096), mask = _mm256_set1_epi32(4095), half = _mm256_set1_epi32(2048);
    const __m256i stride = _mm256_set1_epi32(int32_t(src.stride));
    // Bytes 0 and 1 of each word as the words of a pair.
    const __m256i pairs = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1,  //
                                           0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
    int64_t i = 0;
    for (; i + 8 <= count; i += 8, out += 8) {
        const __m256i xx = _mm256_add_epi32(vx, one), yy = _mm256_add_epi32(vy, one);
        const __m256i fx = _mm256_and_si256(xx, mask), fy = _mm256_and_si256(yy, mask);
        // Byte offset of the top-left neighbour in the bordered copy, which must fit in a signed
        // 32-bit lane; LinearRunVector only calls this when the pixel buffer is smaller than
        // INT32_MAX bytes.
        const __m256i offset =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(yy, 12), stride), _mm256_srai_epi32(xx, 12));
        // Each gather reads four bytes starting at the top-left neighbour; bytes 0 and 1 are the
        // left and right grey samples and become the word pair, bytes 2 and 3 are read but
        // dropped.
        const __m256i p = _mm256_shuffle_epi8(_mm256_i32gather_epi32(base, offset, 1), pairs);
        const __m256i q = _mm256_shuffle_epi8(_mm256_i32gather_epi32(below, offset, 1), pairs);
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(one, fx), _mm256_slli_epi32(fx, 16));
        const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(one, fy), _mm256_slli_epi32(fy, 16));
        const __m256i top = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(p, wx), half), 12);
        const __m256i bottom = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(q, wx), half), 12);
        const __m256i v = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_or_si256(top, _mm256_slli_epi32(bottom, 16)), wy), half), 12);
        // The packs work within each 128-bit half, so the low four bytes of the lower half are
        // pixels 0 to 3 and those of the upper half pixels 4 to 7, copied out as `lo` and `hi`.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(v, v), v);
        const uint32_t lo = uint32_t(_mm256_cvtsi256_si32(bytes));
        const uint32_t hi = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
        std::memcpy(out, &lo, 4);
        std::memcpy(out + 4, &hi, 4);
        vx = _mm256_add_epi32(vx, step8x);
        vy = _mm256_add_epi32(vy, step8y);
    }
    // The vector loop advanced only vx and vy, so x and y are moved on by i steps here for the
    // scalar tail. Example: count 13 leaves i = 8, and LinearKernel::eval does the last 5 pixels.
    x = int32_t(uint32_t(x) + uint32_t(step_x) * uint32_t(i));
    y = int32_t(uint32_t(y) + uint32_t(step_y) * uint32_t(i));
    for (; i < count; ++i, x += step_x, y += step_y, ++out)
        LinearKernel::eval<1>(src, x, y, 1, out);
}

// Three channels with AVX2: eight pixels per step, one gather per channel
// and row (the channel's two neighbours are 3 bytes apart in one word).
__attribute__((target("avx2"))) void RunRgb(const BorderedImage& src, int32_t x, int32_t y, int32_t step_x,
                                            int32_t step_y, uint8_t* out, int64_t count) {
    const uint8_t* first = src.pixels.data();
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step_x)));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(y), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step_y)));
    const __m256i step8x = _mm256_set1_epi32(int32_t(uint32_t(step_x) * 8));
    const __m256i step8y = _mm256_set1_epi32(int32_t(uint32_t(step_y) * 8));
    const __m256i one = _mm256_set1_epi32(4096), mask = _mm256_set1_epi32(4095), half = _mm256_set1_epi32(2048);
    const __m256i stride = _mm256_set1_epi32(int32_t(src.stride)), three = _mm256_set1_epi32(3);
    // In a word gathered at a pixel's byte offset plus c, byte 0 is channel c of the left
    // neighbour and byte 3 the same channel of the right one, three bytes later.
    const __m256i pairs = _mm256_setr_epi8(0, -1, 3, -1, 4, -1, 7, -1, 8, -1, 11, -1, 12, -1, 15, -1,  //
                                           0, -1, 3, -1, 4, -1, 7, -1, 8, -1, 11, -1, 12, -1, 15, -1);
    // Drops the empty top byte of each word, leaving four packed 3-byte pixels at the start of
    // each 128-bit half.
    const __m256i compact = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                             0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int64_t i = 0;
    for (; i + 8 <= count; i += 8, out += 24) {
        const __m256i xx = _mm256_add_epi32(vx, one), yy = _mm256_add_epi32(vy, one);
        const __m256i fx = _mm256_and_si256(xx, mask), fy = _mm256_and_si256(yy, mask);
        const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(yy, 12), stride),
                                                _mm256_mullo_epi32(_mm256_srai_epi32(xx, 12), three));
        // The next output row reads about one source row further down: ask
        // for it now (the diagonal walk defeats the hardware prefetcher).
        const uintptr_t ahead =
            reinterpret_cast<uintptr_t>(first) + uint32_t(_mm256_cvtsi256_si32(offset)) + 3 * src.stride;
        // Only lane 0's address is prefetched, one request per eight output pixels.
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(one, fx), _mm256_slli_epi32(fx, 16));
        const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(one, fy), _mm256_slli_epi32(fy, 16));
        // Each channel's result (0 to 255) is ORed into byte c of its pixel's word, so the three
        // passes never overlap.
        __m256i packed = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            // Offsetting the base pointer by c lets all three channel passes reuse one offset
            // vector.
            const int* top_row = reinterpret_cast<const int*>(first + c);
            const int* bottom_row = reinterpret_cast<const int*>(first + src.stride + c);
            const __m256i p = _mm256_shuffle_epi8(_mm256_i32gather_epi32(top_row, offset, 1), pairs);
            const __m256i q = _mm256_shuffle_epi8(_mm256_i32gather_epi32(bottom_row, offset, 1), pairs);
            const __m256i top = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(p, wx), half), 12);
            const __m256i bottom = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(q, wx), half), 12);
            const __m256i v = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_madd_epi16(_mm256_or_si256(top, _mm256_slli_epi32(bottom, 16)), wy), half),
                12);
            packed = _mm256_or_si256(packed, _mm256_slli_epi32(v, 8 * c));
        }
        // R, G, B in the low three bytes of each word: twelve bytes per lane.
        alignas(32) uint8_t bytes[32];
        // Bytes 0 to 11 hold pixels 0 to 3 and bytes 16 to 27 pixels 4 to 7; the two copies write
        // exactly 24 bytes, eight pixels.
        _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), _mm256_shuffle_epi8(packed, compact));
        std::memcpy(out, bytes, 12);
        std::memcpy(out + 12, bytes + 16, 12);
        vx = _mm256_add_epi32(vx, step8x);
        vy = _mm256_add_epi32(vy, step8y);
    }
    // As for grey: x and y catch up with the i pixels done by the vector loop before the scalar
    // tail.
    x = int32_t(uint32_t(x) + uint32_t(step_x) * uint32_t(i));
    y = int32_t(uint32_t(y) + uint32_t(step_y) * uint32_t(i));
    for (; i < count; ++i, x += step_x, y += step_y, out += 3)
        LinearKernel::eval<3>(src, x, y, 3, out);
}

}  // namespace

// Channel counts other than 1, 3 and 4 give false. Three channels need only SSE4.1, because
// LinearRunVector falls back to the SSE loop when AVX2 is absent.
bool LinearVectorUsable(uint32_t channels) {
    if (channels == 1)
        return __builtin_cpu_supports("avx2");
    return (channels == 3 || channels == 4) && __builtin_cpu_supports("sse4.1");
}

void LinearRunVector(const BorderedImage& src, uint32_t channels, int32_t x, int32_t y, int32_t step_x,
                     int32_t step_y, uint8_t* out, int64_t count) {
    // Gather offsets are 32-bit.
    const bool small = src.pixels.size() < size_t(INT32_MAX);
    // RunGrey is entered without checking AVX2 here, so the caller must have had
    // LinearVectorUsable(1) true. Grey images too large for 32-bit offsets use the scalar loop; 3
    // channels without AVX2 or on a large buffer, and all 4-channel runs, use the SSE loop, whose
    // addresses are size_t.
    if (channels == 1 && small)
        RunGrey(src, x, y, step_x, step_y, out, count);
    else if (channels == 3 && small && __builtin_cpu_supports("avx2"))
        RunRgb(src, x, y, step_x, step_y, out, count);
    else if (channels != 1)
        LinearRunChannelsSse(src, channels, x, y, step_x, step_y, out, count);
    else
        for (int64_t i = 0; i < count; ++i, x += step_x, y += step_y, ++out)
            LinearKernel::eval<1>(src, x, y, 1, out);
}

#else

// Without x86 the functions below compute the same pixels one at a time with LinearKernel::eval.
bool LinearVectorUsable(uint32_t) { return false; }

void LinearRunChannelsSse(const BorderedImage& src, uint32_t channels, int32_t x, int32_t y, int32_t step_x,
                          int32_t step_y, uint8_t* out, int64_t count) {
    for (int64_t i = 0; i < count; ++i, x += step_x, y += step_y, out += channels)
        LinearKernel::eval(src, x, y, channels, out);
}

void LinearRunVector(const BorderedImage& src, uint32_t channels, int32_t x, int32_t y, int32_t step_x,
                     int32_t step_y, uint8_t* out, int64_t count) {
    for (int64_t i = 0; i < count; ++i, x += step_x, y += step_y, out += channels)
        LinearKernel::eval(src, x, y, channels, out);
}

#endif
