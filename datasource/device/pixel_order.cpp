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

void SwapTail(uint8_t* line, uint32_t from, uint32_t pixels, int sampleBytes)
{
    const size_t pixelBytes = 3 * static_cast<size_t>(sampleBytes);
    for (uint32_t x = from; x < pixels; ++x) {
        uint8_t* pixel = line + x * pixelBytes;
        for (int b = 0; b < sampleBytes; ++b) {
            const uint8_t first = pixel[b];
            pixel[b] = pixel[2 * sampleBytes + b];
            pixel[2 * sampleBytes + b] = first;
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

void SwapFirstAndThirdSamples(uint8_t* line, uint32_t pixels, int sampleBytes)
{
    if (sampleBytes != 1 && sampleBytes != 2) return;
    uint32_t x = 0;
#if defined(__SSE2__)
    // One register holds five 3-byte pixels (15 bytes) or two 6-byte ones
    // (12 bytes); the bytes after them are written back as they were.
    const int pixelBytes = 3 * sampleBytes;
    const uint32_t perStep = sampleBytes == 1 ? 5 : 2;
    alignas(16) uint8_t fromRight[16] = {};
    alignas(16) uint8_t fromLeft[16] = {};
    alignas(16) uint8_t keep[16] = {};
    for (int i = 0; i < 16; ++i) {
        const int inPixel = i % pixelBytes;
        if (i >= static_cast<int>(perStep) * pixelBytes)
            keep[i] = 0xFF;
        else if (inPixel < sampleBytes)
            fromRight[i] = 0xFF;
        else if (inPixel >= 2 * sampleBytes)
            fromLeft[i] = 0xFF;
        else
            keep[i] = 0xFF;
    }
    const __m128i right = _mm_load_si128(reinterpret_cast<const __m128i*>(fromRight));
    const __m128i left = _mm_load_si128(reinterpret_cast<const __m128i*>(fromLeft));
    const __m128i same = _mm_load_si128(reinterpret_cast<const __m128i*>(keep));
    const size_t lineBytes = static_cast<size_t>(pixels) * pixelBytes;
    for (; static_cast<size_t>(x) * pixelBytes + 16 <= lineBytes; x += perStep) {
        __m128i* at = reinterpret_cast<__m128i*>(line + static_cast<size_t>(x) * pixelBytes);
        const __m128i v = _mm_loadu_si128(at);
        __m128i swapped;
        if (sampleBytes == 1)
            swapped = _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), right),
                                   _mm_and_si128(_mm_slli_si128(v, 2), left));
        else
            swapped = _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 4), right),
                                   _mm_and_si128(_mm_slli_si128(v, 4), left));
        _mm_storeu_si128(at, _mm_or_si128(swapped, _mm_and_si128(v, same)));
    }
#endif
    SwapTail(line, x, pixels, sampleBytes);
}
