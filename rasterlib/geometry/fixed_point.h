// Fixed point with 12 fraction bits for the geometric transforms.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int32_t kGeomOne = 4096;

// floor(a × b / 4096), wrapping at 32 bits: the exact 64-bit product gives
// the same bits as combining the 16-bit halves of both operands.
inline int32_t FixedMul(int32_t a, int32_t b) {
    return int32_t(uint32_t(uint64_t((int64_t(a) * b) >> 12)));
}

// trunc(v + 0.5): the rounding of the edge list.
inline double RoundHalfUp(double v) { return std::trunc(v + 0.5); }
