// The HSL conversions: per-pixel integer formulas, a reciprocal-multiply line
// loop for 8-bit RGB to HSL, the transformers and their nodes.
#include "color/hsl.h"

#include <new>

#include "pipeline/status.h"

namespace {

// Formulas shared by both sizes: Max is full scale, Circle the hue units.
template <typename S, int64_t Max, int64_t Circle>
void RgbToHsl(const S* p, S* o) {
    // The arithmetic is 64-bit because the 16-bit products, for example d × 65535 at up to about
    // 4.3e9, exceed 32 bits.
    const int64_t r = p[0], g = p[1], b = p[2];
    const int64_t mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int64_t mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const int64_t d = mx - mn;
    // A grey pixel (max equals min) gets hue and saturation 0, and its lightness is the common
    // value.
    if (d == 0) {
        o[0] = 0;
        o[1] = 0;
        o[2] = S(mx);
        return;
    }
    const int64_t u = mx + mn;
    // (u + 1) × Max / (2 × Max) is floor((u + 1) / 2). For (255, 0, 0), u = 255, so the lightness
    // is 128.
    o[2] = S((u + 1) * Max / (2 * Max));
    // Saturation is d / u when u ≤ Max, else d / (2 × Max − u), each rounded to nearest by adding
    // half the divisor. For (255, 0, 0) it is (65025 + 127) / 255 = 255.
    o[1] = S(u <= Max ? (d * Max + u / 2) / u : (d * Max + (2 * Max - u) / 2) / (2 * Max - u));
    int64_t n;
    // The hue numerator is Circle × (difference) plus a sector offset of 0, 2 or 4 times Circle ×
    // d. The added 3 × d is half of the divisor 6 × d, so the quotient rounds to nearest. The red
    // sector adds a full circle when g < b to keep the numerator positive. For (0, 0, 255):
    // (261120 + 765) / 1530 = 171.
    if (r >= g && r >= b)
        n = Circle * (g - b) + 3 * d + (g < b ? Circle * 6 * d : 0);
    else if (g > r && g >= b)
        n = Circle * (b - r) + Circle * 2 * d + 3 * d;
    else
        n = Circle * (r - g) + Circle * 4 * d + 3 * d;
    const int64_t h = n / (6 * d);
    // A hue that rounds up to Circle wraps to 0.
    o[0] = S(h >= Circle ? 0 : h);
}

template <typename S, int64_t Max, int64_t Circle>
void HslToRgb(const S* p, S* o) {
    const int64_t h = p[0], s = p[1], l = p[2];
    // Zero saturation is grey: every channel equals the lightness.
    if (s == 0) {
        o[0] = o[1] = o[2] = S(l);
        return;
    }
    constexpr int64_t kHalfMax = Max / 2;
    int64_t m2, m1;
    // m2 is the largest channel and m1 the smallest. m2 = l × (1 + s) below half scale and l + s −
    // l × s otherwise, all in Max units with rounding.
    if (l < (Max + 1) / 2) {
        m2 = (l * (Max + s) + kHalfMax) / Max;
        m1 = ((Max - s) * l + kHalfMax) / Max;
    } else {
        m2 = ((l + s) * Max - l * s + kHalfMax) / Max;
        m1 = (Max * l - Max * s + l * s + kHalfMax) / Max;
    }
    const int64_t d = l - m1;
    // The ramp over half a sector of 3H units: 2D / (Circle / 2) per unit,
    // rounded to nearest.
    auto ramp = [&](int64_t u) { return m1 + (4 * d * u + Circle / 2) / Circle; };
    const int64_t h3 = 3 * h;
    int64_t c[3];
    // The sector index runs 0 to 5. For h = 171, s = 255, l = 128 in 8 bits: m2 = 255 and m1 = 1,
    // and 1026 / 256 = 4, so case 4 gives (ramp(1), m1, m2) = (3, 1, 255).
    switch ((6 * h) / Circle) {
    case 0: c[0] = m2; c[1] = ramp(h3); c[2] = m1; break;
    case 1: c[0] = ramp(Circle - h3); c[1] = m2; c[2] = m1; break;
    case 2: c[0] = m1; c[1] = m2; c[2] = ramp(h3 - Circle); break;
    case 3: c[0] = m1; c[1] = ramp(2 * Circle - h3); c[2] = m2; break;
    case 4: c[0] = ramp(h3 - 2 * Circle); c[1] = m1; c[2] = m2; break;
    default: c[0] = m2; c[1] = m1; c[2] = ramp(3 * Circle - h3); break;
    }
    // The rounding in the ramp and in m1 and m2 can step outside the range, so each channel is
    // clamped to 0..Max.
    for (int k = 0; k < 3; ++k)
        o[k] = S(c[k] < 0 ? 0 : c[k] > Max ? Max : c[k]);
}

// ceil(2^32 / m): floor(n / m) = (n × that) >> 32 whenever n × m < 2^32,
// which holds for every numerator of the 8-bit formulas (n < 400000, m <= 1530).
struct Reciprocals {
    // Entry 0 is never read: grey pixels return before any division, and every divisor used is
    // between 1 and 1530.
    uint64_t of[1531];
    Reciprocals() {
        of[0] = 0;
        for (uint64_t m = 1; m <= 1530; ++m)
            of[m] = ((uint64_t(1) << 32) + m - 1) / m;
    }
};

const Reciprocals& Recip() {
    // The table is built once, on first use, and shared by every call.
    static const Reciprocals r;
    return r;
}

}  // namespace

void RgbToHsl8(const uint8_t* rgb, uint8_t* hsl) { RgbToHsl<uint8_t, 255, 256>(rgb, hsl); }
void HslToRgb8(const uint8_t* hsl, uint8_t* rgb) { HslToRgb<uint8_t, 255, 256>(hsl, rgb); }
void RgbToHsl16(const uint16_t* rgb, uint16_t* hsl) { RgbToHsl<uint16_t, 65535, 65536>(rgb, hsl); }
void HslToRgb16(const uint16_t* hsl, uint16_t* rgb) { HslToRgb<uint16_t, 65535, 65536>(hsl, rgb); }

void RgbToHsl8LineReference(const uint8_t* in, uint8_t* out, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i)
        RgbToHsl8(in + 3 * i, out + 3 * i);
}

// This loop computes the same bytes as RgbToHsl8, with 32-bit arithmetic and each division
// replaced by a reciprocal-table multiply and a shift.
void RgbToHsl8Line(const uint8_t* in, uint8_t* out, size_t pixels) {
    const uint64_t* rc = Recip().of;
    for (size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
        const int32_t r = in[0], g = in[1], b = in[2];
        const int32_t mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const int32_t mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
        const int32_t d = mx - mn;
        const int32_t u = mx + mn;
        if (d == 0) {
            out[0] = 0;
            out[1] = 0;
            out[2] = uint8_t(mx);
            continue;
        }
        // (u + 1) × 255 / 510 is (u + 1) / 2 rounded down.
        out[2] = uint8_t((u + 1) >> 1);
        // sd is u or 510 − u, whichever is smaller. Because d > 0, it lies in 1..255, so it
        // indexes the table directly.
        const uint32_t sd = u <= 255 ? uint32_t(u) : uint32_t(510 - u);
        // sd >> 1 is the same rounding term as (2 × Max − u) / 2 in the per-pixel formula.
        out[1] = uint8_t((uint64_t(d * 255 + int32_t(sd >> 1)) * rc[sd]) >> 32);
        int32_t n;
        // The constants 515 and 1027 are 2 × 256 + 3 and 4 × 256 + 3, the sector offset plus
        // rounding folded together.
        if (r >= g && r >= b)
            n = 256 * (g - b) + 3 * d + (g < b ? 1536 * d : 0);
        else if (g > r && g >= b)
            n = 256 * (b - r) + 515 * d;
        else
            n = 256 * (r - g) + 1027 * d;
        // 6 × d is at most 1530, the size of the table. n is always positive here, so the unsigned
        // cast keeps its value.
        const uint32_t h = uint32_t((uint64_t(uint32_t(n)) * rc[6 * d]) >> 32);
        out[0] = uint8_t(h >= 256 ? 0 : h);
    }
}

// The processor is queried on every call, and the first vector loop listed wins.
RgbToHsl8Loop RgbToHsl8BestLoop() {
    const std::vector<RgbToHsl8Loop> loops = RgbToHsl8VectorLoops();
    return loops.empty() ? RgbToHsl8Line : loops.front();
}

template <>
void CtRGBToHSL<UIntNBit<8>, UIntNBit<8>>::transform_samples(InPtr in, OutPtr out, size_t count) const {
    // Only the 8-bit RGB-to-HSL transform goes through the loop chosen at construction. The other
    // three run the per-pixel formulas.
    loop8_(in, out, count);
}
template <>
void CtHSLToRGB<UIntNBit<8>, UIntNBit<8>>::transform_samples(InPtr in, OutPtr out, size_t count) const {
    for (size_t i = 0; i < count; ++i)
        HslToRgb8(in + 3 * i, out + 3 * i);
}
template <>
void CtRGBToHSL<UIntNBit<16>, UIntNBit<16>>::transform_samples(InPtr in, OutPtr out, size_t count) const {
    for (size_t i = 0; i < count; ++i)
        RgbToHsl16(in + 3 * i, out + 3 * i);
}
template <>
void CtHSLToRGB<UIntNBit<16>, UIntNBit<16>>::transform_samples(InPtr in, OutPtr out, size_t count) const {
    for (size_t i = 0; i < count; ++i)
        HslToRgb16(in + 3 * i, out + 3 * i);
}

namespace {

template <template <typename, typename> class Ct>
std::unique_ptr<ColorTransformer> MakeHsl(const ColorOutputAttributes& a, const char* message) {
    // Input and output share the upstream's size. Only three unsigned-integer channels of 8 or 16
    // bits are accepted. Any other bit count falls through to the colour-combination report.
    if (a.output_format() == RST_SAMPLE_UINT && a.output_channels() == 3) {
        try {
            if (a.output_bits() == 8)
                return std::make_unique<Ct<UIntNBit<8>, UIntNBit<8>>>();
            if (a.output_bits() == 16)
                return std::make_unique<Ct<UIntNBit<16>, UIntNBit<16>>>();
        } catch (const std::bad_alloc&) {
            // An allocation failure is reported as a memory error rather than as an unsupported
            // combination.
            rst_report(RST_E_MEMORY, message);
            return nullptr;
        }
    }
    rst_report(RST_E_COLOR_COMBINATION, message);
    return nullptr;
}

template <typename Node>
RstRead* CreateHslNode(RstRead* upstream, const RstColorType* color_type, const char* message) {
    // The guard is disarmed only after a transformer exists, just before upstream is handed to
    // RstTransformColor::create.
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, message);
        return nullptr;
    }
    // The transformer is selected from the upstream's output attributes.
    std::unique_ptr<ColorTransformer> t = Node::create_color_transformer(RstColorAttributes(upstream));
    if (!t)
        return nullptr;
    guard.disarm();
    return RstTransformColor::create(upstream, std::move(t), color_type);
}

}  // namespace

std::unique_ptr<ColorTransformer> RstTransformColorRGBToHSL::create_color_transformer(
    const ColorOutputAttributes& attributes) {
    return MakeHsl<CtRGBToHSL>(attributes, "RstTransformColorRGBToHSL::create_color_transformer()");
}

std::unique_ptr<ColorTransformer> RstTransformColorHSLToRGB::create_color_transformer(
    const ColorOutputAttributes& attributes) {
    return MakeHsl<CtHSLToRGB>(attributes, "RstTransformColorHSLToRGB::create_color_transformer()");
}

RstRead* RstTransformColorRGBToHSL::create(RstRead* upstream, const RstColorType* color_type) {
    // A null colour type falls back to the HSL instance.
    return CreateHslNode<RstTransformColorRGBToHSL>(
        upstream, color_type ? color_type : RstHSLColorType::instance(), "RstTransformColorRGBToHSL::create()");
}

RstRead* RstTransformColorHSLToRGB::create(RstRead* upstream, const RstColorType* color_type) {
    return CreateHslNode<RstTransformColorHSLToRGB>(
        upstream, color_type ? color_type : RstRGBColorType::instance(), "RstTransformColorHSLToRGB::create()");
}
