// RGB and HSL in 8 and 16 bits with integer arithmetic: hue on a circle of
// 256 (65536) units, saturation and lightness full scale.
#pragma once

#include <cstdint>
#include <vector>

#include "color/color_transformer.h"
#include "color/transform_color.h"

// One pixel, the plain integer formulas; the line loops must match these.
void RgbToHsl8(const uint8_t* rgb, uint8_t* hsl);
void HslToRgb8(const uint8_t* hsl, uint8_t* rgb);
void RgbToHsl16(const uint16_t* rgb, uint16_t* hsl);
void HslToRgb16(const uint16_t* hsl, uint16_t* rgb);

// Line loops of the 8-bit conversion: divisions by reciprocal multiplication.
void RgbToHsl8Line(const uint8_t* in, uint8_t* out, size_t pixels);
void RgbToHsl8LineReference(const uint8_t* in, uint8_t* out, size_t pixels);

using RgbToHsl8Loop = void (*)(const uint8_t* in, uint8_t* out, size_t pixels);
// The vector loops of the 8-bit conversion this processor runs, fastest
// first; empty when none applies. `out` may be `in`, not otherwise overlap it.
std::vector<RgbToHsl8Loop> RgbToHsl8VectorLoops();
// The fastest of those, else RgbToHsl8Line.
RgbToHsl8Loop RgbToHsl8BestLoop();

template <typename In, typename Out>
class CtHSLToRGB;

template <typename In, typename Out>
class CtRGBToHSL : public CtColorTransformerMToN<In, Out> {
public:
    using Base = CtColorTransformerMToN<In, Out>;
    CtRGBToHSL() : Base(3, 3) {}
    void transform_samples(typename Base::InPtr in, typename Base::OutPtr out, size_t count) const override;
    InverseResult inverse() const override { return {CloneTransformer(CtHSLToRGB<Out, In>()), kInverseOk}; }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }

private:
    // The 8-bit line loop, chosen when the transformer is built.
    RgbToHsl8Loop loop8_ = RgbToHsl8BestLoop();
};

template <typename In, typename Out>
class CtHSLToRGB : public CtColorTransformerMToN<In, Out> {
public:
    using Base = CtColorTransformerMToN<In, Out>;
    CtHSLToRGB() : Base(3, 3) {}
    void transform_samples(typename Base::InPtr in, typename Base::OutPtr out, size_t count) const override;
    InverseResult inverse() const override { return {CloneTransformer(CtRGBToHSL<Out, In>()), kInverseOk}; }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

class RstTransformColorRGBToHSL : public RstTransformColor {
public:
    // 3 channels of 8- or 16-bit integers, else -50; null upstream: -2. A
    // null colour type reports HSL.
    static RstRead* create(RstRead* upstream, const RstColorType* color_type);
    static std::unique_ptr<ColorTransformer> create_color_transformer(const ColorOutputAttributes& attributes);

private:
    using RstTransformColor::RstTransformColor;
};

class RstTransformColorHSLToRGB : public RstTransformColor {
public:
    // As RstTransformColorRGBToHSL; a null colour type reports RGB.
    static RstRead* create(RstRead* upstream, const RstColorType* color_type);
    static std::unique_ptr<ColorTransformer> create_color_transformer(const ColorOutputAttributes& attributes);

private:
    using RstTransformColor::RstTransformColor;
};
