// Sample types of the colour transformers: their storage, bit size and the
// sample format code a raster header carries for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "pipeline/header.h"

// Unsigned integer samples of N bits (1, 8 or 16).
template <int N>
struct UIntNBit {};

// Signed fixed point: the real value times 2^FractionBits held in Rep. The
// library instantiates it with a 32-bit Rep in every build, so 64-bit hosts
// keep the 32-bit arithmetic that the fixed-point rules are defined in.
template <typename Rep, int FractionBits>
struct FixedReal {};

using Fixed12 = FixedReal<int32_t, 12>;
constexpr int32_t kFixedOne = 4096;

// Position of one bit-packed sample: the byte and the bit inside it, bit 0
// being the most significant one.
template <typename Byte>
struct BitCursor {
    Byte* byte;
    int bit;

    int get() const { return (*byte >> (7 - bit)) & 1; }
    void set(int v) const {
        const auto mask = uint8_t(0x80u >> bit);
        *byte = v ? uint8_t(*byte | mask) : uint8_t(*byte & ~mask);
    }
    BitCursor& operator++() {
        if (++bit == 8) {
            bit = 0;
            ++byte;
        }
        return *this;
    }
    BitCursor operator+(size_t n) const {
        const size_t total = size_t(bit) + n;
        return BitCursor{byte + total / 8, int(total % 8)};
    }
};

template <typename T>
struct SampleTraits;

template <>
struct SampleTraits<UIntNBit<1>> {
    using value_type = uint8_t;
    using pointer = BitCursor<uint8_t>;
    using const_pointer = BitCursor<const uint8_t>;
    static constexpr uint32_t bits = 1;
    static constexpr uint32_t format = RST_SAMPLE_UINT;
    static constexpr uint32_t max_value = 1;
    static pointer from_bytes(void* p) { return {static_cast<uint8_t*>(p), 0}; }
    static const_pointer from_bytes(const void* p) { return {static_cast<const uint8_t*>(p), 0}; }
};

template <typename Storage, uint32_t Bits, uint32_t Format>
struct PlainSampleTraits {
    using value_type = Storage;
    using pointer = Storage*;
    using const_pointer = const Storage*;
    static constexpr uint32_t bits = Bits;
    static constexpr uint32_t format = Format;
    static pointer from_bytes(void* p) { return static_cast<pointer>(p); }
    static const_pointer from_bytes(const void* p) { return static_cast<const_pointer>(p); }
};

template <>
struct SampleTraits<UIntNBit<8>> : PlainSampleTraits<uint8_t, 8, RST_SAMPLE_UINT> {
    static constexpr uint32_t max_value = 255;
};

template <>
struct SampleTraits<UIntNBit<16>> : PlainSampleTraits<uint16_t, 16, RST_SAMPLE_UINT> {
    static constexpr uint32_t max_value = 65535;
};

template <>
struct SampleTraits<Fixed12> : PlainSampleTraits<int32_t, 32, RST_SAMPLE_FIXED> {};

template <>
struct SampleTraits<float> : PlainSampleTraits<float, 32, RST_SAMPLE_FLOAT> {};

template <>
struct SampleTraits<double> : PlainSampleTraits<double, 64, RST_SAMPLE_FLOAT> {};

// Truncation of a double toward zero into 32 bits. Values that do not fit
// (and NaN) give INT32_MIN, the "integer indefinite" of an x86 conversion,
// rather than undefined behaviour.
inline int32_t TruncToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// 32-bit two's-complement arithmetic that wraps instead of overflowing.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
