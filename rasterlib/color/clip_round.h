// Storing a wide result into an unsigned integer sample: clip to the range of
// the output type first, then round half up.
#pragma once

#include <cstdint>

#include "color/sample_types.h"

template <typename T, typename Out>
struct Clipper;

template <int N>
struct Clipper<Fixed12, UIntNBit<N>> {
    static constexpr int32_t kHigh = int32_t(SampleTraits<UIntNBit<N>>::max_value) * kFixedOne;
    int32_t operator()(int32_t raw) const { return raw < 0 ? 0 : raw > kHigh ? kHigh : raw; }
};

template <int N>
struct Clipper<double, UIntNBit<N>> {
    static constexpr double kHigh = double(SampleTraits<UIntNBit<N>>::max_value);
    // NaN goes to 0 like a negative value, so the conversion stays defined.
    double operator()(double v) const { return !(v > 0.0) ? 0.0 : v > kHigh ? kHigh : v; }
};

template <typename T, typename Out>
struct NearestRounder;

template <int N>
struct NearestRounder<Fixed12, UIntNBit<N>> {
    using result_type = typename SampleTraits<UIntNBit<N>>::value_type;
    result_type operator()(int32_t raw) const { return result_type((raw + 2048) >> 12); }
};

template <int N>
struct NearestRounder<double, UIntNBit<N>> {
    using result_type = typename SampleTraits<UIntNBit<N>>::value_type;
    result_type operator()(double v) const { return result_type(v + 0.5); }
};

// f2(f1(x)): the clipper is F1, the rounder F2.
template <typename F1, typename F2>
struct UnaryFunctionComposer2 {
    template <typename T>
    auto operator()(T v) const {
        return F2()(F1()(v));
    }
};

template <typename T, typename Out>
using ClipRound = UnaryFunctionComposer2<Clipper<T, Out>, NearestRounder<T, Out>>;

// The clip-then-round rule for the curves computed directly in doubles,
// with the output maximum as the upper bound.
inline uint32_t StoreClipped(double x, double max_out) {
    if (!(x > 0.0))
        x = 0.0;
    if (x > max_out)
        x = max_out;
    return uint32_t(x + 0.5);
}
