// Fast loops of the 8-bit fixed-point matrices. Each gives exactly the bytes
// of the reference loop in CtMatrix: same products, same 32-bit sums, same
// clip and rounding; they only do the work in fewer instructions.
#pragma once

#include <cstddef>
#include <cstdint>

// One output of three inputs: acc = k + c0 r + c1 g + c2 b, clipped, rounded.
void Matrix3To1Fixed(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[3], int32_t k);
// The same sixteen pixels at a time with SSE4.1; the caller checks
// Matrix3To1VectorUsable first.
void Matrix3To1FixedVector(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[3], int32_t k);
// True when the processor has SSE4.1 and the coefficients fit the 16-bit
// multiplier (the vector products are then exact).
bool Matrix3To1VectorUsable(const int32_t c[3]);

// Three outputs of three inputs.
void Matrix3To3Fixed(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[9], const int32_t k[3]);
