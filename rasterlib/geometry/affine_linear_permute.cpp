// The linear kernel with AVX-512 byte permutes: sixteen output pixels per
// step without gathers.
//
// For a small rotation sixteen consecutive output pixels read a short span
// of columns in at most two consecutive source rows (and the row below
// each). Three masked loads bring rows R, R + 1 and R + 2 of that span into
// registers; every (pixel, channel) then finds its two horizontal
// neighbours by a two-register byte permute whose index is
// C × (column - first column) + channel, plus 64 when the pixel lies in row
// R + 1. The arithmetic is LinearKernel::eval's: the same products, sums,
// rounding and shifts, in 32-bit lanes. A block whose span does not fit
// goes through LinearKernel::eval.
#include "geometry/affine_linear_vector.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// GCC 12 takes the deliberately undefined source operand inside its AVX-512
// intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Per 32-bit lane d of register k (a (pixel, channel) pair, pixel
// (16k + d) / C, channel (16k + d) % C): which pixel's values to take, and
// the byte offsets of the channel's left and right neighbour.
template <uint32_t C>
struct LaneTables {
    int32_t pixel[C][16];
    int8_t offsets[C][64];
    constexpr LaneTables() : pixel(), offsets() {
        for (uint32_t k = 0; k < C; ++k)
            for (uint32_t d = 0; d < 16; ++d) {
                const uint32_t lane = 16 * k + d;
                pixel[k][d] = int32_t(lane / C);
                offsets[k][4 * d] = int8_t(lane % C);
                offsets[k][4 * d + 2] = int8_t(lane % C + C);
            }
    }
};

template <uint32_t C>
constexpr LaneTables<C> kLanes{};

// Shuffle (within 128-bit lanes) that copies each 32-bit lane's low byte
// into all four of its bytes.
constexpr int8_t kLowByteEverywhere[64] = {0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,  //
                                           0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,  //
                                           0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,  //
                                           0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12};

// Bytes 0 and 2 of every 32-bit lane: the two samples of a pair as words.
constexpr __mmask64 kPairBytes = 0x5555555555555555ull;

template <uint32_t C>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void RunPermute(const BorderedImage& src, int32_t x, int32_t y,
                                                                        int32_t step_x, int32_t step_y, uint8_t* out,
                                                                        int64_t count) {
    const uint8_t* pixels = src.pixels.data();
    const size_t stride = src.stride;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i lane_x = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(step_x));
    const __m512i lane_y = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(step_y));
    const __m512i one = _mm512_set1_epi32(4096), mask = _mm512_set1_epi32(4095), half = _mm512_set1_epi32(2048);
    const __m512i spread = _mm512_loadu_si512(kLowByteEverywhere);
    uintptr_t prefetched = 0;  // the last cache line asked for
    int64_t i = 0;
    for (; i + 16 <= count; i += 16, out += 16 * C) {
        const int32_t x_last = int32_t(uint32_t(x) + uint32_t(step_x) * 15u);
        const int32_t y_last = int32_t(uint32_t(y) + uint32_t(step_y) * 15u);
        const int32_t col_first = (x + 4096) >> 12, col_last = (x_last + 4096) >> 12;
        const int32_t row_first = (y + 4096) >> 12, row_last = (y_last + 4096) >> 12;
        const int32_t col0 = col_first < col_last ? col_first : col_last;
        const int32_t row0 = row_first < row_last ? row_first : row_last;
        const int32_t cols = (col_first < col_last ? col_last - col_first : col_first - col_last) + 2;
        const int32_t rows = row_first < row_last ? row_last - row_first : row_first - row_last;
        if (rows > 1 || int32_t(C) * cols > 64) {
            for (int j = 0; j < 16; ++j, x += step_x, y += step_y)
                LinearKernel::eval<C>(src, x, y, C, out + j * C);
            continue;
        }
        // Rows R, R + 1 and the row below the lower of the two the block
        // uses (R + 1 again when it uses one), only the bytes it reads.
        const __mmask64 span = (~__mmask64(0)) >> (64 - C * uint32_t(cols));
        const uint8_t* top = pixels + size_t(row0) * stride + size_t(col0) * C;
        const __m512i r0 = _mm512_maskz_loadu_epi8(span, top);
        const __m512i r1 = _mm512_maskz_loadu_epi8(span, top + stride);
        const __m512i r2 = _mm512_maskz_loadu_epi8(span, top + stride * size_t(1 + rows));
        // The next output row reads about one source row further down: ask
        // for it now, so that it arrives while this row is computed (the
        // diagonal walk through the source defeats the hardware prefetcher).
        // Measured, this pays for colour; grey, a third of the bytes, runs
        // as fast without it.
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(top) + 3 * stride;
        const uintptr_t first_line = ahead >> 6, last_line = (ahead + C * uint32_t(cols) - 1) >> 6;
        if (C > 1 && first_line != prefetched)
            _mm_prefetch(reinterpret_cast<const char*>(first_line << 6), _MM_HINT_T0);
        if (C > 1 && last_line != first_line && last_line != prefetched)
            _mm_prefetch(reinterpret_cast<const char*>(last_line << 6), _MM_HINT_T0);
        prefetched = last_line;

        const __m512i vx = _mm512_add_epi32(_mm512_set1_epi32(x + 4096), lane_x);
        const __m512i vy = _mm512_add_epi32(_mm512_set1_epi32(y + 4096), lane_y);
        const __m512i fx = _mm512_and_si512(vx, mask), fy = _mm512_and_si512(vy, mask);
        const __m512i wx = _mm512_or_si512(_mm512_sub_epi32(one, fx), _mm512_slli_epi32(fx, 16));
        const __m512i wy = _mm512_or_si512(_mm512_sub_epi32(one, fy), _mm512_slli_epi32(fy, 16));
        const __m512i dcol = _mm512_sub_epi32(_mm512_srai_epi32(vx, 12), _mm512_set1_epi32(col0));
        const __m512i drow = _mm512_sub_epi32(_mm512_srai_epi32(vy, 12), _mm512_set1_epi32(row0));
        const __m512i byte_col = C == 1   ? dcol
                                 : C == 3 ? _mm512_add_epi32(dcol, _mm512_slli_epi32(dcol, 1))
                                          : _mm512_slli_epi32(dcol, 2);
        const __m512i base = _mm512_add_epi32(byte_col, _mm512_slli_epi32(drow, 6));
        for (uint32_t k = 0; k < C; ++k) {
            const __m512i which = _mm512_loadu_si512(kLanes<C>.pixel[k]);
            const __m512i b = C == 1 ? base : _mm512_permutexvar_epi32(which, base);
            const __m512i w = C == 1 ? wx : _mm512_permutexvar_epi32(which, wx);
            const __m512i v = C == 1 ? wy : _mm512_permutexvar_epi32(which, wy);
            const __m512i index = _mm512_add_epi8(_mm512_shuffle_epi8(b, spread),
                                                  _mm512_loadu_si512(kLanes<C>.offsets[k]));
            const __m512i p = _mm512_maskz_permutex2var_epi8(kPairBytes, r0, index, r1);
            const __m512i q = _mm512_maskz_permutex2var_epi8(kPairBytes, r1, index, r2);
            const __m512i t = _mm512_srai_epi32(_mm512_add_epi32(_mm512_madd_epi16(p, w), half), 12);
            const __m512i u = _mm512_srai_epi32(_mm512_add_epi32(_mm512_madd_epi16(q, w), half), 12);
            const __m512i r = _mm512_srai_epi32(
                _mm512_add_epi32(_mm512_madd_epi16(_mm512_or_si512(t, _mm512_slli_epi32(u, 16)), v), half), 12);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), _mm512_cvtepi32_epi8(r));
        }
        x = int32_t(uint32_t(x) + uint32_t(step_x) * 16u);
        y = int32_t(uint32_t(y) + uint32_t(step_y) * 16u);
    }
    for (; i < count; ++i, x += step_x, y += step_y, out += C)
        LinearKernel::eval<C>(src, x, y, C, out);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

bool LinearPermuteUsable(uint32_t channels) {
    __builtin_cpu_init();
    return (channels == 1 || channels == 3 || channels == 4) && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
}

void LinearRunPermute(const BorderedImage& src, uint32_t channels, int32_t x, int32_t y, int32_t step_x,
                      int32_t step_y, uint8_t* out, int64_t count) {
    if (channels == 1)
        RunPermute<1>(src, x, y, step_x, step_y, out, count);
    else if (channels == 3)
        RunPermute<3>(src, x, y, step_x, step_y, out, count);
    else
        RunPermute<4>(src, x, y, step_x, step_y, out, count);
}

#else

bool LinearPermuteUsable(uint32_t) { return false; }

void LinearRunPermute(const BorderedImage& src, uint32_t channels, int32_t x, int32_t y, int32_t step_x,
                      int32_t step_y, uint8_t* out, int64_t count) {
    for (int64_t i = 0; i < count; ++i, x += step_x, y += step_y, out += channels)
        LinearKernel::eval(src, x, y, channels, out);
}

#endif
