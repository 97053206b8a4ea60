// Selecting channels of every pixel (the luminance of YCbCr, L* of LAB).
#pragma once

#include <type_traits>

#include "color/color_transformer.h"
#include "color/transform_color.h"

// Output channels = input channels offset ... offset + N - 1.
template <typename T>
class CtSelectChannel : public CtColorTransformerMToN<T, T> {
public:
    using Base = CtColorTransformerMToN<T, T>;
    CtSelectChannel(uint32_t m, uint32_t n, uint32_t offset) : Base(m, n), offset(offset) {}

    void transform_samples(typename Base::InPtr in, typename Base::OutPtr out, size_t count) const override {
        const uint32_t m = this->input_channels_, n = this->output_channels_;
        for (size_t i = 0; i < count; ++i)
            for (uint32_t j = 0; j < n; ++j)
                Copy(in, i * m + offset + j, out, i * n + j);
    }
    InverseResult inverse() const override { return {nullptr, kInverseNone}; }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }

    uint32_t offset;

private:
    template <typename In, typename Out>
    static void Copy(In in, size_t from, Out out, size_t to) {
        if constexpr (std::is_same_v<T, UIntNBit<1>>)
            (out + to).set((in + from).get());
        else
            out[to] = in[from];
    }
};

class RstSelectChannel : public RstTransformColor {
public:
    // Selects channel `offset` of c channels: the upstream itself when c is
    // 1; -2 unless offset < c; 1-, 8- or 16-bit integers only (-50).
    static RstRead* create(RstRead* upstream, uint32_t offset, const RstColorType* color_type);
    // Selects channels offset ... offset + n - 1: the upstream itself when n
    // is c and offset 0; -2 unless 0 < n < c and offset + n <= c.
    static RstRead* create(RstRead* upstream, uint32_t offset, uint32_t n, const RstColorType* color_type);

private:
    using RstTransformColor::RstTransformColor;
};
