// The byte shuffles of a line between the device and the application: the
// device's colour planes to blue-green-red pixels, and blue-green-red to
// red-green-blue. Both run on whole registers where the processor has them,
// so that they cost little more than the first touch of the line.
#ifndef K240_DEVICE_PIXEL_ORDER_H
#define K240_DEVICE_PIXEL_ORDER_H

#include <cstddef>
#include <cstdint>

// `pixels` pixels of three 8-bit planes (red, green, blue, each `pixels`
// bytes, one after the other in `planes`) into blue-green-red pixels in
// `out` (3 × `pixels` bytes). Nothing beyond those bytes is read or written.
void InterleaveColourPlanes(const uint8_t* planes, uint8_t* out, uint32_t pixels);

// Swaps the first and third sample of `pixels` pixels of three samples of
// `sampleBytes` bytes (1 or 2) in place. Nothing beyond the pixels is touched.
void SwapFirstAndThirdSamples(uint8_t* line, uint32_t pixels, int sampleBytes);

// The same from `in` into `out` (which may be `in`): the swap fused with the
// copy that would follow it. Other sample sizes copy nothing.
void CopySwappingFirstAndThirdSamples(const uint8_t* in, uint8_t* out, uint32_t pixels, int sampleBytes);

// Every bit of `bytes` bytes of `in` inverted into `out` (which may be `in`).
void InvertBytes(const uint8_t* in, uint8_t* out, size_t bytes);

#endif  // K240_DEVICE_PIXEL_ORDER_H
