// Fast loops of the 8-bit fixed-point matrices. Each gives exactly the bytes
// of the reference loop in CtMatrix: same products, same 32-bit sums, same
// clip and rounding; they only do the work in fewer instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One output of three inputs: acc = k + c0 s0 + c1 s1 + c2 s2, clipped, rounded.
void Matrix3To1Fixed(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[3], int32_t k);

using Matrix3To1Loop = void (*)(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[3], int32_t k);
// True when the coefficients fit the 16-bit multiplier and |k| <= 2^30: the
// vector sums are then exact and never overflow.
bool Matrix3To1VectorUsable(const int32_t c[3], int32_t k);
// The vector loops of the same arithmetic this processor runs for (c, k),
// fastest first (AVX-512 with byte permutes, AVX2, SSSE3); empty when none
// applies.
std::vector<Matrix3To1Loop> Matrix3To1VectorLoops(const int32_t c[3], int32_t k);

// Three outputs of three inputs.
void Matrix3To3Fixed(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[9], const int32_t k[3]);

// Three outputs through a vector 3-to-1 loop, one output row at a time over
// blocks of pixels, then interleaved.
struct Matrix3To3Vector {
    using Interleave = void (*)(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, size_t count);
    Matrix3To1Loop row = nullptr;
    Interleave interleave = nullptr;
    void run(const uint8_t* in, uint8_t* out, size_t count, const int32_t c[9], const int32_t k[3]) const;
};
// The vector loops this processor runs for (c, k), fastest first; empty
// when a row does not fit the 16-bit multiplier or none applies.
std::vector<Matrix3To3Vector> Matrix3To3VectorLoops(const int32_t c[9], const int32_t k[3]);
