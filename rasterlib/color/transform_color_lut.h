// Lookup-table nodes and the gamma and lightness table factories.
#pragma once

#include <memory>

#include "color/color_transformer.h"
#include "color/transform_color.h"

class RstTransformColorLUT : public RstTransformColor {
public:
    // Applies a caller's table, copied at creation: channels × 256 bytes for
    // 8-bit samples, channels × 65536 16-bit words for 16-bit samples
    // (channel-major). The node maps 8 to 8 and 16 to 16 bits. Null upstream
    // or table, or 0 bits: -2; non-integer samples: -3; other bit sizes: -50.
    static RstRead* create(RstRead* upstream, const void* table, const RstColorType* color_type);

    // The table transformer for data described by `attributes`: `table` as
    // above, output bits `out_bits` (8 or 16). Null after a -50 report.
    static std::unique_ptr<ColorTransformer> create_transformer(const ColorOutputAttributes& attributes,
                                                                const void* table, uint32_t format,
                                                                uint32_t out_bits);

private:
    // A table lookup writes each sample where it read it: lines may be
    // transformed in place.
    RstTransformColorLUT(RstRead* upstream, std::unique_ptr<ColorTransformer> transformer,
                         const RstColorType* color_type)
        : RstTransformColor(upstream, std::move(transformer), color_type) {
        in_place_ = true;
    }
};

class RstTransformColorGamma {
public:
    // A table of v^exponent for 8-bit (giving 16-bit output) or 16-bit data;
    // null after a -50 report for other formats, -1 when memory runs out.
    static std::unique_ptr<ColorTransformer> create(const ColorOutputAttributes& attributes, double exponent);
};

class RstTransformColorLightness {
public:
    // A table of the CIE f function (reverse = false) or its inverse, 8 to 8
    // or 16 to 16 bits; null after a -50 report for other formats.
    static std::unique_ptr<ColorTransformer> create(const ColorOutputAttributes& attributes, bool reverse);
};
