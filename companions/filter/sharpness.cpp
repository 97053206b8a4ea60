// 3x3 binomial blur, and unsharp masking built on it, a line at a time. Every
// intermediate fits 16 bits (a blur x 16 is at most 4080, the mask's detail
// times its amount at most 20400), so SSE2 takes eight samples at a time;
// the scalar loops do the rest with the same arithmetic.
#include "filter/sharpness.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool SharpnessApplies(int sharpness)
{
    return sharpness == kSharpnessSharp || sharpness == kSharpnessSharper || sharpness == kSharpnessSoft;
}

namespace {

#if defined(__SSE2__)
__m128i Load8(const uint8_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
__m128i Load16(const int16_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

}  // namespace

void BlurAcross(const uint8_t* line, size_t samples, int channels, int16_t* across)
{
    const size_t c = size_t(channels);
    if (samples <= c) {   // one pixel: both neighbours are itself
        for (size_t i = 0; i < samples; ++i)
            across[i] = int16_t(4 * line[i]);
        return;
    }
    for (size_t i = 0; i < c; ++i) {
        across[i] = int16_t(3 * line[i] + line[i + c]);
        across[samples - c + i] = int16_t(line[samples - 2 * c + i] + 3 * line[samples - c + i]);
    }
    size_t i = c;
#if defined(__SSE2__)
    for (; i + 8 + c <= samples; i += 8) {
        const __m128i mid = Load8(line + i);
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(Load8(line + i - c), Load8(line + i + c)), _mm_add_epi16(mid, mid));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(across + i), sum);
    }
#endif
    for (; i < samples - c; ++i)
        across[i] = int16_t(line[i - c] + 2 * line[i] + line[i + c]);
}

void SharpenLine(const uint8_t* line, const int16_t* up, const int16_t* mid, const int16_t* down, size_t samples,
                 int sharpness, uint8_t* out)
{
    size_t i = 0;
    if (sharpness == kSharpnessSoft) {
#if defined(__SSE2__)
        const __m128i eight = _mm_set1_epi16(8);
        for (; i + 8 <= samples; i += 8) {
            const __m128i m = Load16(mid + i);
            const __m128i blur = _mm_add_epi16(_mm_add_epi16(Load16(up + i), Load16(down + i)), _mm_add_epi16(m, m));
            const __m128i v = _mm_srli_epi16(_mm_add_epi16(blur, eight), 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
        }
#endif
        for (; i < samples; ++i)
            out[i] = uint8_t((up[i] + 2 * mid[i] + down[i] + 8) / 16);   // never above 255
        return;
    }
    // Amount of the unsharp mask, in quarters.
    const int amount = sharpness == kSharpnessSharper ? 5 : 2;
#if defined(__SSE2__)
    // The quotient rounds half away from zero: taken on the magnitude, then signed.
    const __m128i amounts = _mm_set1_epi16(int16_t(amount)), half = _mm_set1_epi16(32), zero = _mm_setzero_si128();
    for (; i + 8 <= samples; i += 8) {
        const __m128i m = Load16(mid + i);
        const __m128i blur = _mm_add_epi16(_mm_add_epi16(Load16(up + i), Load16(down + i)), _mm_add_epi16(m, m));
        const __m128i p = Load8(line + i);
        const __m128i detail = _mm_sub_epi16(_mm_slli_epi16(p, 4), blur);
        const __m128i negative = _mm_cmplt_epi16(detail, zero);
        const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(detail, negative), negative);
        const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(magnitude, amounts), half), 6);
        const __m128i v = _mm_add_epi16(p, _mm_sub_epi16(_mm_xor_si128(q, negative), negative));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < samples; ++i) {
        const int blur = up[i] + 2 * mid[i] + down[i];   // x 16
        const int detail = line[i] * 16 - blur;          // x 16
        const int v = line[i] + (detail * amount + (detail >= 0 ? 32 : -32)) / 64;
        out[i] = uint8_t(std::clamp(v, 0, 255));
    }
}
