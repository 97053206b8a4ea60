// RstExtendChannel and RstAppendChannelMaxValue.
#include "color/channel_ops.h"

#include <new>

#include "pipeline/status.h"

// Chooses one CtExtendChannel by sample format and bit depth, each filling the added channels with
// 0 of its type, and wraps it in a node; every failure reports an error code and returns null.
RstRead* RstExtendChannel::create(RstRead* upstream, uint32_t offset, uint32_t n,
                                  const RstColorType* color_type) {
    const char kCreate[] = "RstExtendChannel::create()";
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    RstHeader h(upstream);
    const uint32_t c = h.samples_per_pixel;
    // Nothing placed around the channels: no node.
    if (n == c && offset == 0) {
        // The upstream is handed back as the result, so the guard must not act on it.
        guard.disarm();
        return upstream;
    }
    // The sum is taken in 64 bits so a huge offset cannot wrap. With c = 3 and n = 4 only offsets
    // 0 and 1 pass (3 + 2 > 4); n equal to c with a non-zero offset also fails here, because c < n
    // is false.
    if (!(c > 0 && c < n && uint64_t(offset) + c <= n)) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    std::unique_ptr<ColorTransformer> t;
    // make_unique may throw std::bad_alloc; it is turned into a memory report instead of leaving
    // create().
    try {
        if (h.sample_format == RST_SAMPLE_UINT && h.bits_per_sample == 1)
            t = std::make_unique<CtExtendChannel<UIntNBit<1>>>(c, n, offset, 0);
        else if (h.sample_format == RST_SAMPLE_UINT && h.bits_per_sample == 8)
            t = std::make_unique<CtExtendChannel<UIntNBit<8>>>(c, n, offset, 0);
        else if (h.sample_format == RST_SAMPLE_UINT && h.bits_per_sample == 16)
            t = std::make_unique<CtExtendChannel<UIntNBit<16>>>(c, n, offset, 0);
        else if (h.sample_format == RST_SAMPLE_FIXED && h.bits_per_sample == 32)
            t = std::make_unique<CtExtendChannel<float>>(c, n, offset, 0.0f);
        else if (h.sample_format == RST_SAMPLE_FIXED && h.bits_per_sample == 64)
            t = std::make_unique<CtExtendChannel<double>>(c, n, offset, 0.0);
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, kCreate);
        return nullptr;
    }
    // No branch matched, for example 4-bit or 32-bit unsigned integers.
    if (!t) {
        rst_report(RST_E_COLOR_COMBINATION, kCreate);
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstExtendChannel(upstream, std::move(t), color_type), guard);
}

// A zero channel count takes the empty first branch and, like an unlisted format, ends as a
// colour-combination error; there is no 64-bit branch, and 32-bit fixed point is compared as raw
// int32_t values.
RstRead* RstAppendChannelMaxValue::create(RstRead* upstream, const RstColorType* color_type) {
    const char kCreate[] = "RstAppendChannelMaxValue::create()";
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    RstHeader h(upstream);
    const uint32_t c = h.samples_per_pixel;
    std::unique_ptr<ColorTransformer> t;
    try {
        if (c == 0) {
        } else if (h.sample_format == RST_SAMPLE_UINT && h.bits_per_sample == 1)
            t = std::make_unique<CtAppendChannelOperation<UIntNBit<1>, std::greater<uint8_t>>>(c);
        else if (h.sample_format == RST_SAMPLE_UINT && h.bits_per_sample == 8)
            t = std::make_unique<CtAppendChannelOperation<UIntNBit<8>, std::greater<uint8_t>>>(c);
        else if (h.sample_format == RST_SAMPLE_UINT && h.bits_per_sample == 16)
            t = std::make_unique<CtAppendChannelOperation<UIntNBit<16>, std::greater<uint16_t>>>(c);
        else if (h.sample_format == RST_SAMPLE_FIXED && h.bits_per_sample == 32)
            t = std::make_unique<CtAppendChannelOperation<Fixed12, std::greater<int32_t>>>(c);
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, kCreate);
        return nullptr;
    }
    if (!t) {
        rst_report(RST_E_COLOR_COMBINATION, kCreate);
        return nullptr;
    }
    // The nothrow new yields null rather than throwing when memory runs out; that result goes to
    // rst_create_end together with the guard.
    return rst_create_end(new (std::nothrow) RstAppendChannelMaxValue(upstream, std::move(t), color_type),
                          guard);
}
