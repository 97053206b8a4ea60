// sRGB and 8-bit encoded CIE L*a*b*: the encodings, the transformer lists
// (gamma, XYZ with chromatic adaptation, CIE f, encoding) and the two nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "color/color_constants.h"
#include "color/transform_color.h"

// How the three channels of 8-bit LAB samples encode L*, a* and b*: a sample
// v of a channel with bits n, range r and offset o stands for (v - o) r / (2^n - 1).
struct RstLabEncoding {
    struct Channel {
        int32_t bits, range, offset;
    };
    Channel l, a, b;

    // ITU-T T.42 default: L 0..100, a range 170 offset 128, b range 200 offset 96.
    static const RstLabEncoding* itu_default();
    // a* and b* stored as v - 128.
    static const RstLabEncoding* full_range();
};

using TransformerList = std::vector<std::unique_ptr<ColorTransformer>>;

// The four transformers from RGB described by `rgb` (8 or 16 bits) to 8-bit
// LAB in encoding `e` relative to `white`; empty after a report.
TransformerList BuildSrgbToLabList(const ColorOutputAttributes& rgb, const RstLabEncoding& e,
                                   const ColorXYZ& white);
// The inverses of that list in reverse order: 8-bit LAB to RGB; empty when a
// step has no inverse.
TransformerList BuildLabToSrgbList(const ColorOutputAttributes& rgb, const RstLabEncoding& e,
                                   const ColorXYZ& white);

class RstTransformColorSRGBToITULAB : public RstTransformColor {
public:
    // 3-channel 8- or 16-bit RGB to 8-bit LAB reported as `color_type` (null:
    // the ITU LAB type). Null upstream or encoding: -2; other data: -50.
    static RstRead* create(RstRead* upstream, const RstLabEncoding* encoding, const ColorXYZ& white,
                           const RstColorType* color_type);
};

class RstTransformColorITULABToSRGB : public RstTransformColor {
public:
    // 3-channel 8-bit LAB to 8-bit RGB. Null upstream or encoding: -2; other
    // data: -50; the node reports RGB.
    static RstRead* create(RstRead* upstream, const RstLabEncoding* encoding, const ColorXYZ& white);
};
