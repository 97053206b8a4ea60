// Pixel byte shuffles, with SSE2 where the compiler targets it (every 64-bit
// build) and plain loops for the rest of a line and elsewhere.
#include "device/pixel_order.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void InterleaveTail(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out, uint32_t from,
                    uint32_t pixels)
{
    for (uint32_t x = from; x < pixels; ++x) {
        out[3 * x] = blue[x];
        out[3 * x + 1] = green[x];
        out[3 * x + 2] = red[x];
    }
}

void SwapTail(const uint8_t* in, uint8_t* out, uint32_t from, uint32_t pixels, int sampleBytes)
{
    const size_t pixelBytes = 3 * static_cast<size_t>(sampleBytes);
    for (uint32_t x = from; x < pixels; ++x) {
        const uint8_t* pixel = in + x * pixelBytes;
        uint8_t* to = out + x * pixelBytes;
        for (int b = 0; b < sampleBytes; ++b) {
            const uint8_t first = pixel[b];
            const uint8_t middle = pixel[sampleBytes + b];
            to[b] = pixel[2 * sampleBytes + b];
            to[sampleBytes + b] = middle;
            to[2 * sampleBytes + b] = first;
        }
    }
}

#if defined(__SSE2__)

// Four pixels of blue, green, red and a zero byte to their twelve bytes at `out`.
inline void StoreFourPixels(__m128i pixels, uint8_t* out)
{
    // In each 64-bit half: pixel 0's three bytes, then pixel 1's.
    const __m128i low = _mm_set1_epi64x(0x0000000000FFFFFFll);
    const __m128i high = _mm_set1_epi64x(0x0000FFFFFF000000ll);
    const __m128i packed =
        _mm_or_si128(_mm_and_si128(pixels, low), _mm_and_si128(_mm_srli_epi64(pixels, 8), high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    const __m128i second = _mm_srli_si128(packed, 8);
    uint8_t rest[8];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rest), second);
    // Bytes 6 and 7 of the first half were zeros: the second half follows at 6.
    std::memcpy(out + 6, rest, 6);
}

// Swaps 48 bytes at a time (16 pixels of 3 bytes, 8 of 6) in three
// registers, each byte taken from its neighbours in the same or the next
// or previous register, so that no load reads what a store has just
// written (`in` may be `out`). Returns the pixels done.
template <int kSample>
uint32_t SwapWhole(const uint8_t* in, uint8_t* out, uint32_t pixels)
{
    constexpr int kShift = 2 * kSample;  // from the third sample to the first
    constexpr int kPixelBytes = 3 * kSample;
    constexpr uint32_t kPixelsPerStep = 48 / kPixelBytes;
    // Per register: which bytes come from the right, from the left, or stay.
    alignas(16) uint8_t masks[3][3][16] = {};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 16; ++i) {
            const int inPixel = (16 * r + i) % kPixelBytes;
            const int kind = inPixel < kSample ? 0 : inPixel >= 2 * kSample ? 1 : 2;
            masks[r][kind][i] = 0xFF;
        }
    __m128i right[3], left[3], same[3];
    for (int r = 0; r < 3; ++r) {
        right[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[r][0]));
        left[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[r][1]));
        same[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[r][2]));
    }
    uint32_t x = 0;
    for (; x + kPixelsPerStep <= pixels; x += kPixelsPerStep) {
        const __m128i* from = reinterpret_cast<const __m128i*>(in + static_cast<size_t>(x) * kPixelBytes);
        __m128i* at = reinterpret_cast<__m128i*>(out + static_cast<size_t>(x) * kPixelBytes);
        const __m128i v0 = _mm_loadu_si128(from);
        const __m128i v1 = _mm_loadu_si128(from + 1);
        const __m128i v2 = _mm_loadu_si128(from + 2);
        // Byte i of fromRightN is byte i + kShift of the 48; of fromLeftN, i - kShift.
        const __m128i fromRight0 = _mm_or_si128(_mm_srli_si128(v0, kShift), _mm_slli_si128(v1, 16 - kShift));
        const __m128i fromRight1 = _mm_or_si128(_mm_srli_si128(v1, kShift), _mm_slli_si128(v2, 16 - kShift));
        const __m128i fromRight2 = _mm_srli_si128(v2, kShift);
        const __m128i fromLeft0 = _mm_slli_si128(v0, kShift);
        const __m128i fromLeft1 = _mm_or_si128(_mm_slli_si128(v1, kShift), _mm_srli_si128(v0, 16 - kShift));
        const __m128i fromLeft2 = _mm_or_si128(_mm_slli_si128(v2, kShift), _mm_srli_si128(v1, 16 - kShift));
        _mm_storeu_si128(at, _mm_or_si128(_mm_or_si128(_mm_and_si128(fromRight0, right[0]),
                                                       _mm_and_si128(fromLeft0, left[0])),
                                          _mm_and_si128(v0, same[0])));
        _mm_storeu_si128(at + 1, _mm_or_si128(_mm_or_si128(_mm_and_si128(fromRight1, right[1]),
                                                           _mm_and_si128(fromLeft1, left[1])),
                                              _mm_and_si128(v1, same[1])));
        _mm_storeu_si128(at + 2, _mm_or_si128(_mm_or_si128(_mm_and_si128(fromRight2, right[2]),
                                                           _mm_and_si128(fromLeft2, left[2])),
                                              _mm_and_si128(v2, same[2])));
    }
    return x;
}

#endif

}  // namespace

void InterleaveColourPlanes(const uint8_t* planes, uint8_t* out, uint32_t pixels)
{
    const uint8_t* red = planes;
    const uint8_t* green = planes + pixels;
    const uint8_t* blue = planes + 2 * static_cast<size_t>(pixels);
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= pixels; x += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x));
        const __m128i blueGreenLow = _mm_unpacklo_epi8(b, g);
        const __m128i blueGreenHigh = _mm_unpackhi_epi8(b, g);
        const __m128i redLow = _mm_unpacklo_epi8(r, zero);
        const __m128i redHigh = _mm_unpackhi_epi8(r, zero);
        uint8_t* o = out + 3 * static_cast<size_t>(x);
        StoreFourPixels(_mm_unpacklo_epi16(blueGreenLow, redLow), o);
        StoreFourPixels(_mm_unpackhi_epi16(blueGreenLow, redLow), o + 12);
        StoreFourPixels(_mm_unpacklo_epi16(blueGreenHigh, redHigh), o + 24);
        StoreFourPixels(_mm_unpackhi_epi16(blueGreenHigh, redHigh), o + 36);
    }
#endif
    InterleaveTail(red, green, blue, out, x, pixels);
}

void CopySwappingFirstAndThirdSamples(const uint8_t* in, uint8_t* out, uint32_t pixels, int sampleBytes)
{
    if (sampleBytes != 1 && sampleBytes != 2) return;
    uint32_t x = 0;
#if defined(__SSE2__)
    x = sampleBytes == 1 ? SwapWhole<1>(in, out, pixels) : SwapWhole<2>(in, out, pixels);
#endif
    SwapTail(in, out, x, pixels, sampleBytes);
}

void SwapFirstAndThirdSamples(uint8_t* line, uint32_t pixels, int sampleBytes)
{
    CopySwappingFirstAndThirdSamples(line, line, pixels, sampleBytes);
}

void InvertBytes(const uint8_t* in, uint8_t* out, size_t bytes)
{
    size_t i = 0;
    // Eight bytes a step through a word (memcpy: no alignment assumed).
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        word = ~word;
        std::memcpy(out + i, &word, 8);
    }
    for (; i < bytes; ++i) out[i] = static_cast<uint8_t>(~in[i]);
}
