// Tone curves with a costly formula: gamma, CIE lightness and their inverses.
// They are always used through a CtTablizedLUT; the formulas run only while
// the table is filled.
#pragma once

#include <cmath>

#include "color/clip_round.h"
#include "color/color_transformer.h"

// A one-dimensional formula applied to every sample of every channel.
template <typename In, typename Out, typename Derived>
class CtCurve : public CtColorTransformer1To1xM<In, Out> {
public:
    using Base = CtColorTransformer1To1xM<In, Out>;
    using typename Base::InPtr;
    using typename Base::OutPtr;
    using OutValue = typename SampleTraits<Out>::value_type;
    // Input samples are divided by kMaxIn into 0…1. Each evaluate returns a value already scaled
    // to 0…kMaxOut.
    static constexpr double kMaxIn = SampleTraits<In>::max_value;
    static constexpr double kMaxOut = SampleTraits<Out>::max_value;

    explicit CtCurve(uint32_t channels) : Base(channels) {}

    // Channels are not told apart: count pixels give count × channel_count samples, and each
    // sample goes through the same formula.
    void transform_samples(InPtr in, OutPtr out, size_t count) const override {
        const size_t samples = count * this->channel_count;
        // Static dispatch to the derived class's evaluate, which is a plain non-virtual member.
        const auto& self = static_cast<const Derived&>(*this);
        for (size_t i = 0; i < samples; ++i)
            out[i] = OutValue(StoreClipped(self.evaluate(in[i] / kMaxIn), kMaxOut));
    }
    std::unique_ptr<ColorTransformer> clone() const override {
        return CloneTransformer(static_cast<const Derived&>(*this));
    }
};

template <typename In, typename Out>
class CtGamma : public CtCurve<In, Out, CtGamma<In, Out>> {
public:
    CtGamma(uint32_t channels, double exponent)
        : CtCurve<In, Out, CtGamma<In, Out>>(channels), exponent(exponent) {}

    // Example with 8-bit input, 16-bit output and exponent 2.2: input 128 gives a ≈ 0.502, a^2.2 ≈
    // 0.22, and × 65535 about 14390.
    double evaluate(double a) const { return std::pow(a, exponent) * this->kMaxOut; }
    InverseResult inverse() const override {
        // The inverse swaps the sample types and uses 1 / exponent, so 2.2 becomes about 0.4545.
        return {CloneTransformer(CtGamma<Out, In>(this->channel_count, 1.0 / exponent)), kInverseOk};
    }

    double exponent;
};

template <typename In, typename Out>
class CtLstarToGamma;

// CIE L*/100 of the luminance a^gamma.
template <typename In, typename Out>
class CtGammaToLstar : public CtCurve<In, Out, CtGammaToLstar<In, Out>> {
public:
    CtGammaToLstar(uint32_t channels, double gamma)
        : CtCurve<In, Out, CtGammaToLstar<In, Out>>(channels),
          gamma(gamma),
          gamma_third(gamma / 3),
          threshold(std::pow(6.0 / 29.0, 3.0 / gamma)) {}

    // Above the threshold, (116 Y^(1/3) − 16) / 100 with Y = a^gamma is written as (29 a^(gamma/3)
    // − 4) × 0.04. For a = 1 this gives 25 × 0.04 = 1, so full input maps to kMaxOut.
    double evaluate(double a) const {
        const double l = a > threshold ? (29 * std::pow(a, gamma_third) - 4) * 0.04
                                       : std::pow(a, gamma) * 24389 / 2700;
        return l * this->kMaxOut;
    }
    InverseResult inverse() const override {
        return {CloneTransformer(CtLstarToGamma<Out, In>(this->channel_count, gamma)), kInverseOk};
    }

    double gamma;
    double gamma_third;
    double threshold;
};

template <typename In, typename Out>
class CtLstarToGamma : public CtCurve<In, Out, CtLstarToGamma<In, Out>> {
public:
    CtLstarToGamma(uint32_t channels, double gamma)
        : CtCurve<In, Out, CtLstarToGamma<In, Out>>(channels),
          inverse_gamma(1 / gamma),
          three_over_gamma(3 / gamma),
          threshold(0.08) {}

    double evaluate(double a) const {
        double out;
        if (a > threshold) {
            const double t = (25 * a + 4) / 29;
            out = std::pow(t, three_over_gamma);
        } else {
            out = std::pow(a * 2700 / 24389, inverse_gamma);
        }
        return out * this->kMaxOut;
    }
    InverseResult inverse() const override {
        // Gamma is not stored here, so it is rebuilt as 1 / inverse_gamma.
        return {CloneTransformer(CtGammaToLstar<Out, In>(this->channel_count, 1 / inverse_gamma)),
                kInverseOk};
    }

    double inverse_gamma;
    double three_over_gamma;
    double threshold;
};

template <typename In, typename Out>
class CtLightnessToBrightness;

// The CIE f function (not 116 f - 16).
template <typename In, typename Out>
class CtBrightnessToLightness : public CtCurve<In, Out, CtBrightnessToLightness<In, Out>> {
public:
    explicit CtBrightnessToLightness(uint32_t channels)
        : CtCurve<In, Out, CtBrightnessToLightness<In, Out>>(channels) {}

    // The linear branch joins the cube root at the threshold, where both give 6/29. At a = 0 it
    // gives 4/29, not 0.
    double evaluate(double a) const {
        const double f = a > 0.008856451679035631 ? std::pow(a, 1.0 / 3.0)
                                                  : 7.787037037037037 * a + 4.0 / 29.0;
        return f * this->kMaxOut;
    }
    InverseResult inverse() const override {
        return {CloneTransformer(CtLightnessToBrightness<Out, In>(this->channel_count)), kInverseOk};
    }
};

template <typename In, typename Out>
class CtLightnessToBrightness : public CtCurve<In, Out, CtLightnessToBrightness<In, Out>> {
public:
    explicit CtLightnessToBrightness(uint32_t channels)
        : CtCurve<In, Out, CtLightnessToBrightness<In, Out>>(channels) {}

    double evaluate(double a) const {
        // Inverts CtBrightnessToLightness: 0.12841854934601665 × 7.787037037037037 is 1, and 6/29
        // is the cube root of the other curve's threshold. For example, a = 4/29 maps back to 0.
        const double y = a > 6.0 / 29.0 ? a * a * a : (a - 4.0 / 29.0) * 0.12841854934601665;
        return y * this->kMaxOut;
    }
    InverseResult inverse() const override {
        return {CloneTransformer(CtBrightnessToLightness<Out, In>(this->channel_count)), kInverseOk};
    }
};
