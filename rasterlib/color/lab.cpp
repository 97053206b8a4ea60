// The LAB encodings and the sRGB/LAB transformer lists and nodes.
#include "color/lab.h"

#include <new>

#include "color/lab_fused.h"
#include "color/transform_color_lut.h"
#include "color/transform_color_matrix.h"
#include "pipeline/status.h"

// The encoding is a function-local static, so the returned pointer stays valid for the whole
// program.
const RstLabEncoding* RstLabEncoding::itu_default() {
    static const RstLabEncoding e = {{8, 100, 0}, {8, 170, 128}, {8, 200, 96}};
    return &e;
}

const RstLabEncoding* RstLabEncoding::full_range() {
    static const RstLabEncoding e = {{8, 100, 0}, {8, 255, 128}, {8, 255, 128}};
    return &e;
}

namespace {

// (fx, fy, fz) to the encoded samples, normalized: E' × F.
RstMatrix EncodingMatrix(const RstLabEncoding& e) {
    // f turns (fx, fy, fz, 1) into CIELAB divided by 100: L = 1.16 fy − 0.16, a = 5 (fx − fy), b =
    // 2 (fy − fz).
    const RstMatrix f(4, 4,
                      {0, 1.16, 0, -0.16,  //
                       5, -5, 0, 0,        //
                       0, 2, -2, 0,        //
                       0, 0, 0, 1},
                      true);
    // Scaling by 100 / range makes a range of 100 leave L unchanged. An a channel with range 170
    // becomes a / 170.
    auto scale = [](const RstLabEncoding::Channel& c) { return 100.0 / c.range; };
    // The offset is expressed as a fraction of the channel's full scale. For example, 128 / 255 is
    // about 0.502.
    auto shift = [](const RstLabEncoding::Channel& c) { return c.offset / double((1u << c.bits) - 1); };
    const RstMatrix enc(4, 4,
                        {scale(e.l), 0, 0, shift(e.l),  //
                         0, scale(e.a), 0, shift(e.a),  //
                         0, 0, scale(e.b), shift(e.b),  //
                         0, 0, 0, 1},
                        true);
    // In enc × f, f is applied first and the encoding second.
    return enc * f;
}

// diag(1 / white) × adaptation from D65 × sRGB to XYZ.
RstMatrix RelativeXyzMatrix(const ColorXYZ& white) {
    // Dividing by the white's components sends the white to (1, 1, 1) before the lightness
    // function.
    const RstMatrix norm(3, 3, {1 / white.x, 0, 0, 0, 1 / white.y, 0, 0, 0, 1 / white.z}, false);
    // Right to left: linear sRGB to XYZ under D65, adaptation to `white`, then normalisation.
    return norm * ChromaticAdaptation(kWhiteD65, white) * SrgbToXyzMatrix();
}

bool ValidEncoding(const RstLabEncoding& e) {
    // Only 8-bit channels with a positive range are accepted.
    for (const RstLabEncoding::Channel* c : {&e.l, &e.a, &e.b})
        if (c->bits != 8 || c->range <= 0)
            return false;
    return true;
}

}  // namespace

TransformerList BuildSrgbToLabList(const ColorOutputAttributes& rgb, const RstLabEncoding& e,
                                   const ColorXYZ& white) {
    TransformerList list;
    // On any failure the list is returned empty. Callers treat an empty list as the failure
    // signal.
    if (rgb.output_channels() != 3 || !ValidEncoding(e)) {
        rst_report(RST_E_COLOR_COMBINATION, "RstTransformColorSRGBToITULAB::create()");
        return list;
    }
    // The stages run gamma, XYZ matrix, lightness function, encoding. Each stage is created from
    // the previous stage's output attributes, so they must be built in this order.
    std::unique_ptr<ColorTransformer> gamma = RstTransformColorGamma::create(rgb, 2.2);
    if (!gamma)
        return list;
    std::unique_ptr<ColorTransformer> xyz = RstTransformColorMatrix::create_transformer(*gamma, RelativeXyzMatrix(white));
    if (!xyz)
        return list;
    std::unique_ptr<ColorTransformer> f = RstTransformColorLightness::create(*xyz, false);
    if (!f)
        return list;
    std::unique_ptr<ColorTransformer> enc = RstTransformColorMatrix::create_transformer_16_to_8(*f, EncodingMatrix(e));
    if (!enc)
        return list;
    // The stages are pushed only after all four exist, so the list is either complete or empty.
    list.push_back(std::move(gamma));
    list.push_back(std::move(xyz));
    list.push_back(std::move(f));
    list.push_back(std::move(enc));
    return list;
}

TransformerList BuildLabToSrgbList(const ColorOutputAttributes& rgb, const RstLabEncoding& e,
                                   const ColorXYZ& white) {
    // The inverse list inverts the forward stages in reverse order. If any stage has no inverse,
    // the whole result is empty.
    TransformerList forward = BuildSrgbToLabList(rgb, e, white);
    TransformerList list;
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) {
        InverseResult r = (*it)->inverse();
        if (!r.transformer)
            return {};
        list.push_back(std::move(r.transformer));
    }
    return list;
}

namespace {

RstRead* CreateFromList(RstRead* upstream, const TransformerList& list, const RstColorType* color_type) {
    std::vector<const ColorTransformer*> raw;
    for (const auto& t : list)
        raw.push_back(t.get());
    // A list that could not be built leaves the node without a transformer:
    // its initiate reports -1.
    if (raw.empty())
        raw.push_back(nullptr);
    return RstTransformColor::create(upstream, raw, color_type);
}

// These fixed attributes describe 8-bit, three-channel unsigned RGB. They build the forward list
// whose inverse is used for LAB to sRGB.
struct RgbOf8Bits : ColorOutputAttributes {
    uint32_t output_bits() const override { return 8; }
    uint32_t output_channels() const override { return 3; }
    uint32_t output_format() const override { return RST_SAMPLE_UINT; }
};

}  // namespace

RstRead* RstTransformColorSRGBToITULAB::create(RstRead* upstream, const RstLabEncoding* encoding,
                                                const ColorXYZ& white, const RstColorType* color_type) {
    const char kCreate[] = "RstTransformColorSRGBToITULAB::create()";
    if (!upstream || !encoding) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    const RstColorAttributes attributes(upstream);
    // Upstream must deliver three unsigned-integer channels of 8 or 16 bits.
    if (attributes.output_format() != RST_SAMPLE_UINT || attributes.output_channels() != 3 ||
        (attributes.output_bits() != 8 && attributes.output_bits() != 16)) {
        rst_report(RST_E_COLOR_COMBINATION, kCreate);
        return nullptr;
    }
    // The list is built even for 8-bit input, because the fused transformer is made from it.
    const TransformerList list = BuildSrgbToLabList(attributes, *encoding, white);
    const RstColorType* type = color_type ? color_type : RstLABColorType::itu_instance();
    // Bytes in: one node of one pass; without memory for its tables the
    // list's four nodes give the same bytes.
    std::unique_ptr<ColorTransformer> fused;
    // Only 8-bit input is offered the fused transformer. 16-bit input always goes through the
    // list.
    if (attributes.output_bits() == 8) {
        try {
            fused = CtSrgb8ToLab8::make(list);
        } catch (const std::bad_alloc&) {
            fused = nullptr;
        }
    }
    if (fused)
        return RstTransformColor::create(upstream, std::move(fused), type);
    return CreateFromList(upstream, list, type);
}

RstRead* RstTransformColorITULABToSRGB::create(RstRead* upstream, const RstLabEncoding* encoding,
                                                const ColorXYZ& white) {
    const char kCreate[] = "RstTransformColorITULABToSRGB::create()";
    if (!upstream || !encoding) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    const RstColorAttributes attributes(upstream);
    // Only 8-bit LAB input is accepted.
    if (attributes.output_format() != RST_SAMPLE_UINT || attributes.output_channels() != 3 ||
        attributes.output_bits() != 8) {
        rst_report(RST_E_COLOR_COMBINATION, kCreate);
        return nullptr;
    }
    const TransformerList list = BuildLabToSrgbList(RgbOf8Bits(), *encoding, white);
    // The output colour type is always RGB, since this create takes no colour type.
    return CreateFromList(upstream, list, RstRGBColorType::instance());
}
