// RstTransformColorLUT and the tabulated gamma and lightness curves.
#include "color/transform_color_lut.h"

#include <new>

#include "color/lookup_tables.h"
#include "color/tone_curves.h"
#include "pipeline/status.h"

namespace {

// The table pointer is cast to the output sample type: bytes for 8-bit output, 16-bit words for
// 16-bit output.
template <typename In, typename Out>
std::unique_ptr<ColorTransformer> MakeLut(uint32_t channels, const void* table) {
    return std::make_unique<CtLUT<In, Out>>(channels,
                                            static_cast<const typename SampleTraits<Out>::value_type*>(table));
}

}  // namespace

// Input bits come from the attributes and output bits from out_bits. Only the four 8/16
// combinations of unsigned integer samples are built. Any other combination, a null table or zero
// channels ends in the -50 report.
std::unique_ptr<ColorTransformer> RstTransformColorLUT::create_transformer(const ColorOutputAttributes& attributes,
                                                                           const void* table, uint32_t format,
                                                                           uint32_t out_bits) {
    const uint32_t in_bits = attributes.output_bits();
    const uint32_t channels = attributes.output_channels();
    if (format == RST_SAMPLE_UINT && table && channels > 0) {
        try {
            if (in_bits == 8 && out_bits == 8)
                return MakeLut<UIntNBit<8>, UIntNBit<8>>(channels, table);
            if (in_bits == 8 && out_bits == 16)
                return MakeLut<UIntNBit<8>, UIntNBit<16>>(channels, table);
            if (in_bits == 16 && out_bits == 8)
                return MakeLut<UIntNBit<16>, UIntNBit<8>>(channels, table);
            if (in_bits == 16 && out_bits == 16)
                return MakeLut<UIntNBit<16>, UIntNBit<16>>(channels, table);
        } catch (const std::bad_alloc&) {
            rst_report(RST_E_MEMORY, "RstTransformColorLUT::create()");
            return nullptr;
        }
    }
    rst_report(RST_E_COLOR_COMBINATION, "RstTransformColorLUT::create()");
    return nullptr;
}

// Checks run in a fixed order. A null table or 0 bits comes first (-2), then non-integer samples
// (-3). A bit size other than 8 or 16 passes here and is reported by create_transformer (-50).
RstRead* RstTransformColorLUT::create(RstRead* upstream, const void* table, const RstColorType* color_type) {
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, "RstTransformColorLUT::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    const RstColorAttributes attributes(upstream);
    int32_t code = RST_OK;
    if (!table || h.bits_per_sample == 0)
        code = RST_E_ARGUMENT;
    else if (h.sample_format != RST_SAMPLE_UINT)
        code = RST_E_FORMAT;
    if (code != RST_OK) {
        rst_report(code, "RstTransformColorLUT::create()");
        return nullptr;
    }
    // out_bits is the upstream's own bit size, so this node maps 8 to 8 or 16 to 16 bits.
    std::unique_ptr<ColorTransformer> t =
        create_transformer(attributes, table, h.sample_format, h.bits_per_sample);
    return rst_create_end(new (std::nothrow) RstTransformColorLUT(upstream, std::move(t), color_type), guard);
}

// 8-bit data gets a 16-bit output table. A RstTransformColor node using it therefore reports 16
// bits per sample through get_header. 16-bit data stays 16-bit.
std::unique_ptr<ColorTransformer> RstTransformColorGamma::create(const ColorOutputAttributes& attributes,
                                                                 double exponent) {
    const uint32_t channels = attributes.output_channels();
    // Any format other than unsigned integer, zero channels, or bit sizes other than 8 and 16 fall
    // through to -50.
    if (attributes.output_format() == RST_SAMPLE_UINT && channels > 0) {
        try {
            if (attributes.output_bits() == 8)
                return std::make_unique<CtTablizedLUT<UIntNBit<8>, UIntNBit<16>>>(
                    CtGamma<UIntNBit<8>, UIntNBit<16>>(channels, exponent));
            if (attributes.output_bits() == 16)
                return std::make_unique<CtTablizedLUT<UIntNBit<16>, UIntNBit<16>>>(
                    CtGamma<UIntNBit<16>, UIntNBit<16>>(channels, exponent));
        } catch (const std::bad_alloc&) {
            rst_report(RST_E_MEMORY, "RstTransformColorGamma::create()");
            return nullptr;
        }
    }
    rst_report(RST_E_COLOR_COMBINATION, "RstTransformColorGamma::create()");
    return nullptr;
}

// reverse picks the inverse curve, lightness to brightness. Input and output bits are equal in
// each case built.
std::unique_ptr<ColorTransformer> RstTransformColorLightness::create(const ColorOutputAttributes& attributes,
                                                                     bool reverse) {
    const uint32_t channels = attributes.output_channels();
    if (attributes.output_format() == RST_SAMPLE_UINT && channels > 0) {
        // An allocation failure while the table is built is caught below and reported as a memory
        // error.
        try {
            if (attributes.output_bits() == 8) {
                using T8 = UIntNBit<8>;
                if (reverse)
                    return std::make_unique<CtTablizedLUT<T8, T8>>(CtLightnessToBrightness<T8, T8>(channels));
                return std::make_unique<CtTablizedLUT<T8, T8>>(CtBrightnessToLightness<T8, T8>(channels));
            }
            if (attributes.output_bits() == 16) {
                using T16 = UIntNBit<16>;
                if (reverse)
                    return std::make_unique<CtTablizedLUT<T16, T16>>(CtLightnessToBrightness<T16, T16>(channels));
                return std::make_unique<CtTablizedLUT<T16, T16>>(CtBrightnessToLightness<T16, T16>(channels));
            }
        } catch (const std::bad_alloc&) {
            rst_report(RST_E_MEMORY, "RstTransformColorLightness::create()");
            return nullptr;
        }
    }
    rst_report(RST_E_COLOR_COMBINATION, "RstTransformColorLightness::create()");
    return nullptr;
}
