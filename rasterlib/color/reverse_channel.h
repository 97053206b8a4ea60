// Reversing the channel order of every pixel (BGR to RGB and back).
#pragma once

#include "color/color_transformer.h"
#include "color/transform_color.h"

// Output channel j = input channel n - 1 - j.
template <typename T>
class CtReverseChannel : public CtColorTransformerMToN<T, T> {
public:
    using Base = CtColorTransformerMToN<T, T>;
    explicit CtReverseChannel(uint32_t n) : Base(n, n) {}

    void transform_samples(typename Base::InPtr in, typename Base::OutPtr out, size_t count) const override {
        const uint32_t n = this->input_channels_;
        for (size_t i = 0; i < count; ++i, in += n, out += n)
            for (uint32_t j = 0; j < n; ++j)
                out[j] = in[n - 1 - j];
    }
    // Its own inverse.
    InverseResult inverse() const override { return {this->clone(), kInverseOk}; }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

// The same unrolled for n = 3 or 4.
template <typename T, unsigned N>
class CtReverseChannelN : public CtReverseChannel<T> {
public:
    using Base = CtReverseChannel<T>;
    CtReverseChannelN() : Base(N) {}

    void transform_samples(typename Base::InPtr in, typename Base::OutPtr out, size_t count) const override {
        for (size_t i = 0; i < count; ++i, in += N, out += N) {
            typename SampleTraits<T>::value_type v[N];
            for (unsigned j = 0; j < N; ++j)
                v[j] = in[N - 1 - j];
            for (unsigned j = 0; j < N; ++j)
                out[j] = v[j];
        }
    }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

class RstReverseChannel : public RstTransformColor {
public:
    // 1 channel: the upstream itself. 3 channels of 8 bits: the in-place
    // RstReverseChannel3UInt8. Otherwise a transformer node for 8- or 16-bit
    // integers, 32-bit (float) or 64-bit (double) real samples; -50 for other
    // formats, -2 for a null upstream.
    static RstRead* create(RstRead* upstream, const RstColorType* color_type);

private:
    using RstTransformColor::RstTransformColor;
};

// Swaps the first and third byte of every 3-byte pixel in the caller's line,
// without a transformer or a second buffer.
class RstReverseChannel3UInt8 : public RstProcess {
public:
    // The upstream must have 3 channels of 8-bit integers, else -2.
    static RstRead* create(RstRead* upstream);

    void get_header(RstHeader& out) override { forward_get_header(out); }
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override { return forward_skip(count); }
    void reset() override { forward_reset(); }
    int32_t line_bytes() override { return forward_line_bytes(); }

private:
    explicit RstReverseChannel3UInt8(RstRead* upstream);
    size_t (*swap_)(uint8_t*, size_t);
};

// The swap over `bytes` bytes of 3-byte pixels, in place; each returns the
// bytes of whole pixels. The plain loop is the reference; the word and
// vector loops must match it; ChooseSwap picks the fastest the processor has.
using SwapFunction = size_t (*)(uint8_t* line, size_t bytes);
size_t SwapFirstAndThirdBytesReference(uint8_t* line, size_t bytes);
size_t SwapFirstAndThirdBytesWords(uint8_t* line, size_t bytes);
SwapFunction ChooseSwap();
size_t SwapFirstAndThirdBytes(uint8_t* line, size_t bytes);
