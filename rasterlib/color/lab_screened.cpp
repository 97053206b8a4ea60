// The screened sRGB to LAB loop: the constants and error bounds, and the
// AVX-512 loop that uses them.
#include "color/lab_screened.h"

#include <cmath>
#include <cstring>

#include "color/lab_avx512.h"

namespace {

constexpr double kUnits = 16384.0;                        // 2^14, the XYZ sums' fixed point
constexpr double kHalfUlpFloat = 1.0 / 16777216.0;        // 2^-24
constexpr double kHalfUlpDouble = 1.0 / 9007199254740992.0;  // 2^-53

}  // namespace

bool MakeLabScreen(const LabMatrix& xyz, const LabMatrix& encoding, const uint16_t (&gamma)[3][256],
                   LabScreen& s) {
    for (int c = 1; c < 3; ++c)
        if (std::memcmp(gamma[c], gamma[0], sizeof gamma[0]) != 0)
            return false;
    for (int v = 0; v < 256; ++v) {
        s.gamma_low[v] = uint8_t(gamma[0][v]);
        s.gamma_high[v] = uint8_t((gamma[0][v] >> 8) ^ 0x80);
    }
    double margin = 0;
    for (int j = 0; j < 3; ++j) {
        int64_t whole_sum = 0;
        double rest_sum = 0, rest_top = 0, rest_error = 0;
        double top = std::fabs(xyz.k[j]) * kUnits + 8192;  // the largest sum in units
        for (int c = 0; c < 3; ++c) {
            const double x = xyz.w[j][c] * kUnits;  // exact: a power of two
            // |W| <= 2^14 keeps both products of a multiply-add within 2^30.
            if (!(std::fabs(x) <= kUnits))
                return false;
            const double whole = std::nearbyint(x);
            const double rest = x - whole;  // exact, within one half
            s.xyz_whole[j][c] = int16_t(whole);
            s.xyz_rest[j][c] = float(rest);
            whole_sum += int64_t(whole);
            rest_sum += rest;
            // The rests multiply gammas offset by -32768.
            rest_top += 32768.0 * std::fabs(rest);
            rest_error += 32768.0 * std::fabs(rest - double(s.xyz_rest[j][c]));
            top += 65535.0 * std::fabs(x);
        }
        const double k = xyz.k[j] * kUnits;
        if (!(top < double(1 << 30)))
            return false;
        const double k_whole = std::nearbyint(k);
        s.xyz_constants[j] = int32_t(32768 * whole_sum + int64_t(k_whole) + 8192);
        const double rest_constant = (k - k_whole) + 32768.0 * rest_sum;
        s.xyz_rest_constants[j] = float(rest_constant);
        rest_top += std::fabs(rest_constant);
        // Half a unit from rounding the rests' sum to an integer, the rests
        // in single precision, three roundings of fused multiply-adds, and
        // the six roundings of the plain loop's doubles (products and sums).
        const double bound = 0.5 + rest_error + std::fabs(rest_constant - double(s.xyz_rest_constants[j])) +
                             3 * kHalfUlpFloat * rest_top + 6 * kHalfUlpDouble * top;
        margin = std::fmax(margin, bound);
    }
    // Twice the bound, whole units; a fraction of at least this much from
    // either boundary decides the sum.
    s.xyz_margin = int32_t(std::ceil(2 * margin));
    if (s.xyz_margin > 64)
        return false;

    for (int j = 0; j < 3; ++j) {
        const double k = encoding.k[j] + 0.5;
        s.lab_constants[j] = float(k);
        double top = std::fabs(k) + 1, error = std::fabs(k - double(s.lab_constants[j]));
        int used = 0;
        for (int i = 0; i < 3; ++i) {
            const double w = encoding.w[j][i];
            s.lab_weights[j][i] = float(w);
            used += w != 0;
            // f values are whole numbers up to 65535, exact in single precision.
            error += 65535.0 * std::fabs(w - double(s.lab_weights[j][i]));
            top += 65535.0 * std::fabs(w);
        }
        if (!(top < 1e6))
            return false;
        // One rounding per fused multiply-add with a weight other than 0 (a
        // weight of 0 adds an exact zero); the plain loop rounds each product
        // and sum and the added half.
        error += used * kHalfUlpFloat * top + (2 * used + 2) * kHalfUlpDouble * top;
        s.lab_margins[j] = float(2 * error);
    }
    return true;
}

#if defined(__x86_64__)

// GCC 12 takes the deliberately undefined source operand inside its AVX-512
// intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// Byte permutes from the gammas' low and high bytes (plane order, 64 + k for
// the high bytes) to 32-bit lanes of 16-bit words: (red, green) and (blue, 0).
struct LabPairs {
    uint8_t red_green[64];
    uint8_t blue[64];
};

constexpr LabPairs MakeLabPairs() {
    LabPairs p{};
    for (int i = 0; i < 16; ++i) {
        p.red_green[4 * i] = uint8_t(i);
        p.red_green[4 * i + 1] = uint8_t(64 + i);
        p.red_green[4 * i + 2] = uint8_t(16 + i);
        p.red_green[4 * i + 3] = uint8_t(80 + i);
        p.blue[4 * i] = uint8_t(32 + i);
        p.blue[4 * i + 1] = uint8_t(96 + i);
    }
    return p;
}

constexpr LabPairs kLabPairs = MakeLabPairs();
constexpr __mmask64 kLowWords = 0x3333333333333333ull;

// The low (signed) word of each 32-bit lane as a float.
LAB_AVX512 inline __m512 LowWord(__m512i v) {
    return _mm512_cvtepi32_ps(_mm512_srai_epi32(_mm512_slli_epi32(v, 16), 16));
}

struct XyzRow {
    __m512i red_green, blue, constant;
    __m512 rest[3], rest_constant;
};

// One XYZ sum of sixteen pixels as the clipped 16-bit value; `flags` gets
// the lanes whose fraction lies within the margin of a boundary.
LAB_AVX512 inline __m512i XyzSum(const XyzRow& r, __m512i red_green, __m512i blue, const __m512 (&g)[3],
                                 __m512i fraction_mask, __m512i margin, __m512i span, __mmask16& flags) {
    const __m512i whole = _mm512_add_epi32(
        _mm512_add_epi32(_mm512_madd_epi16(red_green, r.red_green), _mm512_madd_epi16(blue, r.blue)), r.constant);
    __m512 rest = _mm512_fmadd_ps(g[0], r.rest[0], r.rest_constant);
    rest = _mm512_fmadd_ps(g[1], r.rest[1], rest);
    rest = _mm512_fmadd_ps(g[2], r.rest[2], rest);
    const __m512i sum =
        _mm512_add_epi32(whole, _mm512_cvt_roundps_epi32(rest, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    const __m512i fraction = _mm512_sub_epi32(_mm512_and_si512(sum, fraction_mask), margin);
    flags |= _mm512_cmpgt_epu32_mask(fraction, span);
    const __m512i value = _mm512_srai_epi32(sum, 14);
    return _mm512_min_epi32(_mm512_max_epi32(value, _mm512_setzero_si512()), _mm512_set1_epi32(65535));
}

struct LabRow {
    __m512 w[3], constant, margin;
};

// One encoded channel of sixteen pixels as bytes; `flags` as above.
LAB_AVX512 inline __m128i LabSum(const LabRow& r, const __m512 (&f)[3], __mmask16& flags) {
    // A weight of 0 adds an exact zero.
    __m512 t = _mm512_fmadd_ps(f[0], r.w[0], r.constant);
    t = _mm512_fmadd_ps(f[1], r.w[1], t);
    t = _mm512_fmadd_ps(f[2], r.w[2], t);
    // t is the value plus one half: its whole part is the byte, and a t near
    // a whole number is near a rounding boundary.
    const __m512 off = _mm512_abs_ps(_mm512_reduce_ps(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    flags |= _mm512_cmp_ps_mask(off, r.margin, _CMP_LE_OQ);
    const __m512i whole = _mm512_cvttps_epi32(_mm512_max_ps(t, _mm512_setzero_ps()));
    return _mm512_cvtusepi32_epi8(whole);
}

}  // namespace

LAB_AVX512 void LabAvx512Screened(const LabScreen& s, const uint16_t* const (&f_tables)[3], const uint8_t* in,
                                  uint8_t* out, size_t count, LabExactPixel exact, const void* context) {
    const __m512i to_planes = _mm512_loadu_si512(kLabPermutes.to_planes);
    const __m512i to_pixels = _mm512_loadu_si512(kLabPermutes.to_pixels);
    const __m512i to_red_green = _mm512_loadu_si512(kLabPairs.red_green);
    const __m512i to_blue = _mm512_loadu_si512(kLabPairs.blue);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    const __m512i fraction_mask = _mm512_set1_epi32(0x3FFF);
    const __m512i margin = _mm512_set1_epi32(s.xyz_margin);
    const __m512i span = _mm512_set1_epi32(0x3FFF - 2 * s.xyz_margin);
    XyzRow xyz_rows[3];
    LabRow lab_rows[3];
    for (int j = 0; j < 3; ++j) {
        xyz_rows[j].red_green = _mm512_set1_epi32(int32_t(uint32_t(uint16_t(s.xyz_whole[j][0])) |
                                                          uint32_t(uint16_t(s.xyz_whole[j][1])) << 16));
        xyz_rows[j].blue = _mm512_set1_epi32(int32_t(uint16_t(s.xyz_whole[j][2])));
        xyz_rows[j].constant = _mm512_set1_epi32(s.xyz_constants[j]);
        for (int c = 0; c < 3; ++c)
            xyz_rows[j].rest[c] = _mm512_set1_ps(s.xyz_rest[j][c]);
        xyz_rows[j].rest_constant = _mm512_set1_ps(s.xyz_rest_constants[j]);
        for (int i = 0; i < 3; ++i)
            lab_rows[j].w[i] = _mm512_set1_ps(s.lab_weights[j][i]);
        lab_rows[j].constant = _mm512_set1_ps(s.lab_constants[j]);
        lab_rows[j].margin = _mm512_set1_ps(s.lab_margins[j]);
    }
    // Blocks of four steps, the XYZ values of all four first, so that the
    // gathers of a block overlap; a block reads its pixels before it writes.
    constexpr size_t kSteps = 4;
    for (size_t i = 0; i < count; i += 16 * kSteps, in += 48 * kSteps, out += 48 * kSteps) {
        const size_t pixels = count - i < 16 * kSteps ? count - i : 16 * kSteps;
        const size_t steps = (pixels + 15) / 16;
        __m512i source[kSteps], xyz[kSteps][3];
        __mmask16 flags[kSteps];
        for (size_t k = 0; k < steps; ++k) {
            const size_t n = pixels - 16 * k < 16 ? pixels - 16 * k : 16;
            const __mmask64 bytes = (~__mmask64(0)) >> (64 - 3 * n);
            // Masked loads are slow: whole ones where the line goes on far enough.
            source[k] = count - i - 16 * k >= 22 ? _mm512_loadu_si512(in + 48 * k)
                                                 : _mm512_maskz_loadu_epi8(bytes, in + 48 * k);
            const __m512i planes = _mm512_permutexvar_epi8(to_planes, source[k]);
            const __m512i low = Lookup256(s.gamma_low, planes);
            const __m512i high = Lookup256(s.gamma_high, planes);
            const __m512i red_green = _mm512_permutex2var_epi8(low, to_red_green, high);
            const __m512i blue = _mm512_maskz_permutex2var_epi8(kLowWords, low, to_blue, high);
            const __m512 g[3] = {LowWord(red_green), _mm512_cvtepi32_ps(_mm512_srai_epi32(red_green, 16)),
                                 LowWord(blue)};
            flags[k] = 0;
            for (int j = 0; j < 3; ++j)
                xyz[k][j] = XyzSum(xyz_rows[j], red_green, blue, g, fraction_mask, margin, span, flags[k]);
        }
        for (size_t k = 0; k < steps; ++k) {
            const size_t n = pixels - 16 * k < 16 ? pixels - 16 * k : 16;
            const __m512 f[3] = {
                _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_i32gather_epi32(xyz[k][0], f_tables[0], 2), low16)),
                _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_i32gather_epi32(xyz[k][1], f_tables[1], 2), low16)),
                _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_i32gather_epi32(xyz[k][2], f_tables[2], 2), low16))};
            __m512i packed = _mm512_castsi128_si512(LabSum(lab_rows[0], f, flags[k]));
            packed = _mm512_inserti32x4(packed, LabSum(lab_rows[1], f, flags[k]), 1);
            packed = _mm512_inserti32x4(packed, LabSum(lab_rows[2], f, flags[k]), 2);
            const __m512i result = _mm512_permutexvar_epi8(to_pixels, packed);
            uint8_t* to = out + 48 * k;
            if (n == 16) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm512_castsi512_si256(result));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), _mm512_extracti32x4_epi32(result, 2));
            } else {
                _mm512_mask_storeu_epi8(to, (~__mmask64(0)) >> (64 - 3 * n), result);
            }
            unsigned undecided = flags[k] & ((1u << n) - 1);
            if (__builtin_expect(undecided != 0, 0)) {
                uint8_t from[64];
                _mm512_storeu_si512(from, source[k]);
                for (; undecided; undecided &= undecided - 1) {
                    const int p = __builtin_ctz(undecided);
                    exact(context, from + 3 * p, to + 3 * p);
                }
            }
        }
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

void LabAvx512Screened(const LabScreen&, const uint16_t* const (&)[3], const uint8_t*, uint8_t*, size_t,
                       LabExactPixel, const void*) {}

#endif  // __x86_64__
