// Widening pixels: channels placed among fill samples (CtExtendChannel) and
// the maximum of the channels appended (CtAppendChannelOperation).
#pragma once

#include <functional>
#include <type_traits>

#include "color/color_transformer.h"
#include "color/select_channel.h"
#include "color/transform_color.h"

// Reads and writes sample i of a sequence, bit-packed or not.
template <typename T>
struct SampleAt {
    using Value = typename SampleTraits<T>::value_type;
    template <typename P>
    static Value get(P p, size_t i) {
        if constexpr (std::is_same_v<T, UIntNBit<1>>)
            return Value((p + i).get());
        else
            return p[i];
    }
    template <typename P>
    static void set(P p, size_t i, Value v) {
        if constexpr (std::is_same_v<T, UIntNBit<1>>)
            (p + i).set(v);
        else
            p[i] = v;
    }
};

// `offset` fill samples, the M input channels, then fill up to N channels.
template <typename T>
class CtExtendChannel : public CtColorTransformerMToN<T, T> {
public:
    using Base = CtColorTransformerMToN<T, T>;
    using Value = typename SampleTraits<T>::value_type;
    CtExtendChannel(uint32_t m, uint32_t n, uint32_t offset, Value fill)
        : Base(m, n), offset(offset), fill(fill) {}

    void transform_samples(typename Base::InPtr in, typename Base::OutPtr out, size_t count) const override {
        const uint32_t m = this->input_channels_, n = this->output_channels_;
        for (size_t i = 0; i < count; ++i) {
            for (uint32_t j = 0; j < n; ++j) {
                const bool inside = j >= offset && j < offset + m;
                SampleAt<T>::set(out, i * n + j, inside ? SampleAt<T>::get(in, i * m + j - offset) : fill);
            }
        }
    }
    InverseResult inverse() const override {
        return {CloneTransformer(CtSelectChannel<T>(this->output_channels_, this->input_channels_, offset)),
                kInverseOk};
    }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }

    uint32_t offset;
    Value fill;
};

// The M input channels followed by their maximum under Compare (for 1-bit
// samples the logical OR).
template <typename T, typename Compare>
class CtAppendChannelOperation : public CtColorTransformerMToN<T, T> {
public:
    using Base = CtColorTransformerMToN<T, T>;
    using Value = typename SampleTraits<T>::value_type;
    explicit CtAppendChannelOperation(uint32_t m) : Base(m, m + 1) {}

    void transform_samples(typename Base::InPtr in, typename Base::OutPtr out, size_t count) const override {
        const uint32_t m = this->input_channels_;
        const Compare better;
        if constexpr (std::is_same_v<T, UIntNBit<8>>) {
            if (m == 3) {
                for (size_t i = 0; i < count; ++i, in += 3, out += 4) {
                    const uint8_t r = in[0], g = in[1], b = in[2];
                    const uint8_t x = r > g ? r : g;
                    out[0] = r;
                    out[1] = g;
                    out[2] = b;
                    out[3] = x > b ? x : b;
                }
                return;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            Value best = SampleAt<T>::get(in, i * m);
            for (uint32_t j = 0; j < m; ++j) {
                const Value v = SampleAt<T>::get(in, i * m + j);
                SampleAt<T>::set(out, i * (m + 1) + j, v);
                if (better(v, best))
                    best = v;
            }
            SampleAt<T>::set(out, i * (m + 1) + m, best);
        }
    }
    InverseResult inverse() const override {
        const uint32_t m = this->input_channels_;
        return {CloneTransformer(CtSelectChannel<T>(m + 1, m, 0)), kInverseOk};
    }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

class RstExtendChannel : public RstTransformColor {
public:
    // Places the c upstream channels at `offset` of n, the others 0: the
    // upstream itself when n is c and offset 0; -2 unless 0 < c < n and
    // offset + c <= n; 1-, 8-, 16-bit integers or 32/64-bit reals, else -50.
    static RstRead* create(RstRead* upstream, uint32_t offset, uint32_t n, const RstColorType* color_type);

private:
    using RstTransformColor::RstTransformColor;
};

class RstAppendChannelMaxValue : public RstTransformColor {
public:
    // Appends the maximum of the c channels as channel c + 1. Null upstream:
    // -2; 1-, 8-, 16-bit integers or 32-bit fixed point, else -50.
    static RstRead* create(RstRead* upstream, const RstColorType* color_type);

private:
    using RstTransformColor::RstTransformColor;
};
