// One-dimensional lookup tables: a caller's table per channel, or any
// one-dimensional transformer tabulated once over the whole input range.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include "color/byte_lut_loops.h"
#include "color/color_transformer.h"

template <typename In, typename Out>
class CtUpperBoundLUT : public CtColorTransformer1To1xM<In, Out> {
public:
    using Base = CtColorTransformer1To1xM<In, Out>;
    using typename Base::InPtr;
    using typename Base::OutPtr;
    using OutValue = typename SampleTraits<Out>::value_type;

    // The table holds `channels` × `upper_bound` entries, channel-major; it is
    // copied from `source` when one is given, else left for a subclass to fill.
    CtUpperBoundLUT(uint32_t upper_bound, uint32_t channels, const OutValue* source)
        : Base(channels), table_(size_t(upper_bound) * channels), upper_bound_(upper_bound) {
        if (source) {
            std::memcpy(table_.data(), source, table_.size() * sizeof(OutValue));
            choose_loop();
        }
    }

    // Input values must lie below the upper bound.
    void transform_samples(InPtr in, OutPtr out, size_t count) const override {
        const OutValue* t = table_.data();
        const uint32_t m = this->channel_count;
        if constexpr (sizeof(*in) == 1 && sizeof(OutValue) == 1) {
            if (same_table_loop_) {
                same_table_loop_(reinterpret_cast<const uint8_t*>(t), in, out, count * m);
                return;
            }
            if (m == 1 || m == 3) {
                TransformBytes(in, out, count * m, m);
                return;
            }
        }
        if (m == 1) {
            size_t i = 0;
            for (; i + 4 <= count; i += 4) {
                out[i] = t[in[i]];
                out[i + 1] = t[in[i + 1]];
                out[i + 2] = t[in[i + 2]];
                out[i + 3] = t[in[i + 3]];
            }
            for (; i < count; ++i)
                out[i] = t[in[i]];
        } else if (m == 3) {
            const OutValue* t1 = t + upper_bound_;
            const OutValue* t2 = t1 + upper_bound_;
            for (size_t i = 0; i < count; ++i, in += 3, out += 3) {
                out[0] = t[in[0]];
                out[1] = t1[in[1]];
                out[2] = t2[in[2]];
            }
        } else {
            transform_reference(in, out, count);
        }
    }

    // The plain per-sample loop; the unrolled shapes above must match it.
    void transform_reference(InPtr in, OutPtr out, size_t count) const {
        const uint32_t m = this->channel_count;
        for (size_t i = 0; i < count; ++i)
            for (uint32_t c = 0; c < m; ++c)
                out[i * m + c] = table_[size_t(c) * upper_bound_ + in[i * m + c]];
    }

    InverseResult inverse() const override { return {nullptr, kInverseUnsupported}; }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }

    // Bytes to bytes, 1 or 3 channels: twelve samples (four 3-byte pixels)
    // per step, all read before any is written.
    void TransformBytes(const uint8_t* in, uint8_t* out, size_t samples, uint32_t m) const {
        const uint8_t* t0 = reinterpret_cast<const uint8_t*>(table_.data());
        const uint8_t* t1 = m == 3 ? t0 + upper_bound_ : t0;
        const uint8_t* t2 = m == 3 ? t1 + upper_bound_ : t0;
        size_t i = 0;
        for (; i + 12 <= samples; i += 12) {
            uint8_t v[12];
            std::memcpy(v, in + i, 12);
            const uint8_t o[12] = {t0[v[0]], t1[v[1]], t2[v[2]],  t0[v[3]], t1[v[4]],  t2[v[5]],
                                   t0[v[6]], t1[v[7]], t2[v[8]], t0[v[9]], t1[v[10]], t2[v[11]]};
            std::memcpy(out + i, o, 12);
        }
        const uint8_t* tables[3] = {t0, t1, t2};
        for (; i < samples; ++i)
            out[i] = tables[i % 3][in[i]];
    }

    const OutValue* table() const { return table_.data(); }
    uint32_t upper_bound() const { return upper_bound_; }

protected:
    // Once the table is filled: bytes to bytes with a full table that is the
    // same for every channel are one run of samples through one table.
    void choose_loop() {
        same_table_loop_ = nullptr;
        if constexpr (std::is_same_v<In, UIntNBit<8>> && std::is_same_v<Out, UIntNBit<8>>) {
            if (upper_bound_ != 256)
                return;
            for (uint32_t c = 1; c < this->channel_count; ++c)
                if (std::memcmp(table_.data(), table_.data() + size_t(c) * 256, 256) != 0)
                    return;
            same_table_loop_ = ByteLutBest();
        }
    }

    std::vector<OutValue> table_;
    uint32_t upper_bound_;
    ByteLutLoop same_table_loop_ = nullptr;
};

// A table over the whole input range: 256 entries per channel for 8-bit
// input, 65536 for 16-bit input.
template <typename In, typename Out>
class CtLUT : public CtUpperBoundLUT<In, Out> {
public:
    using OutValue = typename SampleTraits<Out>::value_type;
    static constexpr uint32_t kEntries = SampleTraits<In>::max_value + 1;

    CtLUT(uint32_t channels, const OutValue* source)
        : CtUpperBoundLUT<In, Out>(kEntries, channels, source) {}
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

// Any one-dimensional transformer with the same sample types, run once over
// every input value; the table alone then serves the transform.
template <typename In, typename Out>
class CtTablizedLUT : public CtLUT<In, Out> {
public:
    using InValue = typename SampleTraits<In>::value_type;

    // Throws std::bad_alloc when the table or the copy of the source cannot be made.
    explicit CtTablizedLUT(const CtColorTransformer<In, Out>& source)
        : CtLUT<In, Out>(source.input_channels(), nullptr), source_(CloneOrThrow(source)) {
        const uint32_t m = this->channel_count;
        const uint32_t n = this->upper_bound_;
        std::vector<InValue> ramp(size_t(m) * n);
        for (uint32_t v = 0; v < n; ++v)
            for (uint32_t c = 0; c < m; ++c)
                ramp[size_t(v) * m + c] = InValue(v);
        std::vector<typename CtLUT<In, Out>::OutValue> mapped(ramp.size());
        source_->transform(ramp.data(), mapped.data(), n);
        for (uint32_t v = 0; v < n; ++v)
            for (uint32_t c = 0; c < m; ++c)
                this->table_[size_t(c) * n + v] = mapped[size_t(v) * m + c];
        this->choose_loop();
    }

    CtTablizedLUT(const CtTablizedLUT& other)
        : CtLUT<In, Out>(other), source_(CloneOrThrow(*other.source_)) {}
    CtTablizedLUT& operator=(const CtTablizedLUT&) = delete;

    // The source's inverse, tabulated in turn.
    InverseResult inverse() const override {
        InverseResult r = source_->inverse();
        if (!r.transformer)
            return {nullptr, r.status};
        auto* typed = dynamic_cast<CtColorTransformer<Out, In>*>(r.transformer.get());
        if (!typed)
            return {nullptr, kInverseNone};
        try {
            return {std::unique_ptr<ColorTransformer>(new CtTablizedLUT<Out, In>(*typed)), kInverseOk};
        } catch (const std::bad_alloc&) {
            return {nullptr, kInverseNone};
        }
    }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
    const ColorTransformer& source() const { return *source_; }

private:
    static std::unique_ptr<ColorTransformer> CloneOrThrow(const ColorTransformer& t) {
        std::unique_ptr<ColorTransformer> copy = t.clone();
        if (!copy)
            throw std::bad_alloc();
        return copy;
    }

    std::unique_ptr<ColorTransformer> source_;
};
