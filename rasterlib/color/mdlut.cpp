// The multi-dimensional table transformer, its node and the choice between
// the transformer and the line engine.
#include "color/mdlut.h"

#include <algorithm>
#include <new>

#include "pipeline/status.h"

// Finds the cell holding the sample, then walks from its lowest corner one table step per axis in
// order of decreasing fraction, adding fraction × (next − previous corner) each step.
template <typename T, unsigned N>
void CtMDLUTLinear<T, N>::transform_samples(typename Base::InPtr in, typename Base::OutPtr out,
                                            size_t count) const {
    const uint32_t m = this->input_channels_;
    const uint32_t g = this->grid_points;
    const double c = this->spacing;
    const auto* table = this->table_.data();
    constexpr uint32_t kMaxAxes = 8;
    size_t stride[kMaxAxes];
    // Each grid point holds N outputs, so axis d has stride N × g^d; for N = 3 and g = 17 the
    // strides are 3, 51, 867.
    size_t s = N;
    for (uint32_t d = 0; d < m && d < kMaxAxes; ++d, s *= g)
        stride[d] = s;
    for (size_t p = 0; p < count; ++p, in += m, out += N) {
        size_t base = 0;
        double frac[kMaxAxes];
        uint32_t order[kMaxAxes];
        uint32_t steps = 0;
        for (uint32_t d = 0; d < m && d < kMaxAxes; ++d) {
            const double x = in[d];
            // Truncation gives the cell; for 8 bits and g = 17 the spacing is 15.9375, so x = 20
            // gives i = 1 and f ≈ 0.255, while x = 255 gives i = 16 = g − 1.
            uint32_t i = uint32_t(x / c);
            if (i > g - 1)
                i = g - 1;
            // Zeroing the fraction on the last grid point keeps the walk from stepping past the
            // end of that axis.
            double f = x / c - i;
            // On a grid point: no step along this axis.
            if (x == c * i || i == g - 1)
                f = 0.0;
            base += i * stride[d];
            frac[d] = f;
            if (f > 0.0)
                order[steps++] = d;
        }
        // Decreasing fraction, ties in axis order.
        std::stable_sort(order, order + steps, [&](uint32_t a, uint32_t b) { return frac[a] > frac[b]; });
        double acc[N];
        const auto* v0 = table + base;
        for (unsigned n = 0; n < N; ++n)
            acc[n] = v0[n];
        size_t at = base;
        // With fractions 0.7 on x and 0.2 on y the result is v0 + 0.7 (v_x − v0) + 0.2 (v_xy −
        // v_x).
        for (uint32_t k = 0; k < steps; ++k) {
            const uint32_t d = order[k];
            const auto* prev = table + at;
            at += stride[d];
            const auto* next = table + at;
            for (unsigned n = 0; n < N; ++n)
                acc[n] += frac[d] * (double(next[n]) - double(prev[n]));
        }
        // Adding 0.5 before the truncating conversion rounds non-negative results to nearest.
        for (unsigned n = 0; n < N; ++n)
            out[n] = typename Base::Value(acc[n] + 0.5);
    }
}

// transform_samples is defined only here, so the six (sample type, N) pairs MakeMdlut can ask for
// are instantiated explicitly.
template class CtMDLUTLinear<UIntNBit<8>, 1>;
template class CtMDLUTLinear<UIntNBit<8>, 3>;
template class CtMDLUTLinear<UIntNBit<8>, 4>;
template class CtMDLUTLinear<UIntNBit<16>, 1>;
template class CtMDLUTLinear<UIntNBit<16>, 3>;
template class CtMDLUTLinear<UIntNBit<16>, 4>;

namespace {

const char kMdlutCreate[] = "RstTransformColorMDLUTLinear::create()";

template <typename T>
std::unique_ptr<ColorTransformer> MakeMdlut(uint32_t m, uint32_t n, uint32_t g, const void* table) {
    using V = typename SampleTraits<T>::value_type;
    const V* t = static_cast<const V*>(table);
    if (n == 1)
        return std::make_unique<CtMDLUTLinear<T, 1>>(m, g, t);
    if (n == 3)
        return std::make_unique<CtMDLUTLinear<T, 3>>(m, g, t);
    if (n == 4)
        return std::make_unique<CtMDLUTLinear<T, 4>>(m, g, t);
    return nullptr;
}

// v − 1 clears the lowest set bit, leaving zero only for a single set bit; zero itself is
// excluded.
bool IsPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

// Smallest k with 2^k ≥ v, exact for powers of two: 16 gives 4, 1 gives 0.
uint32_t Log2(uint32_t v) {
    uint32_t k = 0;
    while ((1u << k) < v)
        ++k;
    return k;
}

// The engine's integer sums must fit 64 bits: every cell width is at most
// 2^(b - k) and the largest sample 2^b - 1.
bool EngineFits(uint32_t bits, uint32_t m, uint32_t g) {
    // For 8 bits, 3 inputs and g = 17, k = 4 and 3 × 4 + 8 = 20 ≤ 64; for 16 bits, 4 inputs and g
    // = 2, 80 fails.
    const uint32_t k = Log2(g - 1);
    return k <= bits && m * (bits - k) + bits <= 64;
}

}  // namespace

RstRead* RstTransformColorMDLUTLinear::create(RstRead* upstream, uint32_t n, uint32_t g, const void* table,
                                              const RstColorType* color_type, bool engine_layout) {
    RstCreationGuard guard(upstream);
    if (!upstream || n == 0 || g < 2 || !table) {
        rst_report(RST_E_ARGUMENT, kMdlutCreate);
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.bits_per_sample < 2 || h.sample_format != RST_SAMPLE_UINT) {
        rst_report(RST_E_FORMAT, kMdlutCreate);
        return nullptr;
    }
    const uint32_t m = h.samples_per_pixel;
    const bool bits_ok = h.bits_per_sample == 8 || h.bits_per_sample == 16;
    // A grid of 16 points (g − 1 = 15), a channel count other than 3 or 4, or sums too wide fall
    // through to the interpolating transformer.
    if (IsPowerOfTwo(g - 1) && m > 1 && (m == 3 || m == 4) && bits_ok && EngineFits(h.bits_per_sample, m, g)) {
        PavaneConfig config;
        config.bits = h.bits_per_sample;
        config.inputs = m;
        config.outputs = n;
        config.grid_points = g;
        config.color_code = PavaneColorCode(color_type ? color_type : h.color_type);
        try {
            if (engine_layout) {
                // Whole bytes per grid point times g^m: 8 bits, n = 3, m = 3, g = 17 gives 3 ×
                // 4913 = 14739 bytes.
                size_t entries = (size_t(h.bits_per_sample) * n + 7) / 8;
                for (uint32_t d = 0; d < m; ++d)
                    entries *= g;
                const auto* bytes = static_cast<const uint8_t*>(table);
                config.table.assign(bytes, bytes + entries);
            } else {
                config.table = ToEngineLayout(table, m, n, g, h.bits_per_sample);
            }
        } catch (const std::bad_alloc&) {
            // An allocation failure and an empty ToEngineLayout result both end in the memory
            // report below.
            config.table.clear();
        }
        if (config.table.empty()) {
            rst_report(RST_E_MEMORY, kMdlutCreate);
            return nullptr;
        }
        RstRead* node = RstReadPavaneCreator::create(upstream, std::move(config), color_type);
        // The guard is disarmed only once the engine node exists.
        if (node)
            guard.disarm();
        return node;
    }
    std::unique_ptr<ColorTransformer> t;
    try {
        // Up to 8 channels of 8 or 16 bits, the axis limit of transform_samples; anything else
        // leaves t null.
        if (m > 0 && m <= 8 && h.bits_per_sample == 8)
            t = MakeMdlut<UIntNBit<8>>(m, n, g, table);
        else if (m > 0 && m <= 8 && h.bits_per_sample == 16)
            t = MakeMdlut<UIntNBit<16>>(m, n, g, table);
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, kMdlutCreate);
        return nullptr;
    }
    if (!t) {
        rst_report(RST_E_COLOR_COMBINATION, kMdlutCreate);
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstTransformColorMDLUTLinear(upstream, std::move(t), color_type),
                          guard);
}
