// RstSelectChannel: a run of consecutive channels of every pixel.
#include "color/select_channel.h"

#include <new>

#include "pipeline/status.h"

// Passes n = 1. With a single-channel upstream and offset 0, this reaches the n == c case and
// returns the upstream itself.
RstRead* RstSelectChannel::create(RstRead* upstream, uint32_t offset, const RstColorType* color_type) {
    return create(upstream, offset, 1, color_type);
}

RstRead* RstSelectChannel::create(RstRead* upstream, uint32_t offset, uint32_t n,
                                  const RstColorType* color_type) {
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, "RstSelectChannel::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    const uint32_t c = h.samples_per_pixel;
    // All channels in order change nothing: no node.
    if (n == c && offset == 0) {
        // The guard is disarmed because the upstream is the result and must not be ended.
        guard.disarm();
        return upstream;
    }
    // Offset + n is summed in 64 bits, so a huge offset cannot wrap round. With c = 3, offset 2
    // and n 1 pass, while offset 3 fails. The n == c case with a nonzero offset also fails here.
    if (!(n > 0 && n < c && uint64_t(offset) + n <= c)) {
        rst_report(RST_E_ARGUMENT, "RstSelectChannel::create()");
        return nullptr;
    }
    std::unique_ptr<ColorTransformer> t;
    if (h.sample_format == RST_SAMPLE_UINT) {
        try {
            if (h.bits_per_sample == 1)
                t = std::make_unique<CtSelectChannel<UIntNBit<1>>>(c, n, offset);
            else if (h.bits_per_sample == 8)
                t = std::make_unique<CtSelectChannel<UIntNBit<8>>>(c, n, offset);
            else if (h.bits_per_sample == 16)
                t = std::make_unique<CtSelectChannel<UIntNBit<16>>>(c, n, offset);
        } catch (const std::bad_alloc&) {
            rst_report(RST_E_MEMORY, "RstSelectChannel::create()");
            return nullptr;
        }
    }
    // Reached for non-integer samples and for bit sizes other than 1, 8 and 16.
    if (!t) {
        rst_report(RST_E_COLOR_COMBINATION, "RstSelectChannel::create()");
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstSelectChannel(upstream, std::move(t), color_type), guard);
}
