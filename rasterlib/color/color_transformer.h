// The colour transformer model: stateless per-pixel converters from M input
// channels of one sample type to N output channels of another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "color/sample_types.h"

class ColorTransformer;

// Bits, channels and sample format of the data something delivers.
class ColorOutputAttributes {
public:
    virtual ~ColorOutputAttributes() = default;
    virtual uint32_t output_bits() const = 0;
    virtual uint32_t output_channels() const = 0;
    virtual uint32_t output_format() const = 0;
};

template <typename T>
class Cloneable {
public:
    virtual ~Cloneable() = default;
    // An independent deep copy, or null when memory runs out.
    virtual std::unique_ptr<T> clone() const = 0;
};

// Status of ColorTransformer::inverse.
enum : int {
    kInverseOk = 0,
    kInverseNone = 2,         // no inverse for these parameters
    kInverseUnsupported = 3,  // the kind has no inverse at all
};

struct InverseResult {
    std::unique_ptr<ColorTransformer> transformer;
    int status = kInverseUnsupported;
};

class ColorTransformer : public ColorOutputAttributes, public Cloneable<ColorTransformer> {
public:
    virtual uint32_t input_bits() const = 0;
    virtual uint32_t input_channels() const = 0;
    virtual uint32_t input_format() const = 0;
    virtual InverseResult inverse() const = 0;
    // `in` and `out` address the first sample of `count` interleaved pixels.
    virtual void transform(const void* in, void* out, size_t count) const = 0;
    virtual bool is_valid() const { return true; }
};

// Copy of a concrete transformer as a ColorTransformer; null when memory runs out.
template <typename Concrete>
std::unique_ptr<ColorTransformer> CloneTransformer(const Concrete& t) {
    try {
        return std::unique_ptr<ColorTransformer>(new Concrete(t));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <typename In, typename Out>
class CtColorTransformer : public ColorTransformer {
public:
    using InTraits = SampleTraits<In>;
    using OutTraits = SampleTraits<Out>;
    using InPtr = typename InTraits::const_pointer;
    using OutPtr = typename OutTraits::pointer;

    uint32_t output_bits() const override { return OutTraits::bits; }
    uint32_t output_format() const override { return OutTraits::format; }
    uint32_t input_bits() const override { return InTraits::bits; }
    uint32_t input_format() const override { return InTraits::format; }

    void transform(const void* in, void* out, size_t count) const override {
        transform_samples(InTraits::from_bytes(in), OutTraits::from_bytes(out), count);
    }
    // `count` pixels (not samples).
    virtual void transform_samples(InPtr in, OutPtr out, size_t count) const = 0;
};

// M channels in, M out, each mapped by its own one-dimensional function.
template <typename In, typename Out>
class CtColorTransformer1To1xM : public CtColorTransformer<In, Out> {
public:
    explicit CtColorTransformer1To1xM(uint32_t channels) : channel_count(channels) {}
    uint32_t input_channels() const override { return channel_count; }
    uint32_t output_channels() const override { return channel_count; }

protected:
    uint32_t channel_count;
};

template <typename In, typename Out>
class CtColorTransformerMToN : public CtColorTransformer<In, Out> {
public:
    CtColorTransformerMToN(uint32_t m, uint32_t n) : input_channels_(m), output_channels_(n) {}
    uint32_t input_channels() const override { return input_channels_; }
    uint32_t output_channels() const override { return output_channels_; }

protected:
    uint32_t input_channels_;
    uint32_t output_channels_;
};
