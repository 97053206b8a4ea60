// The matrix node: each output channel a weighted sum of the input channels.
#pragma once

#include <memory>

#include "color/color_transformer.h"
#include "color/matrix.h"
#include "color/transform_color.h"

class RstTransformColorMatrix : public RstTransformColor {
public:
    // The node, the upstream itself for an identity matrix (or an 8-bit
    // grey one that maps every sample to itself), or null after a report:
    // null upstream or a matrix whose inputs differ from the upstream
    // channels: -2; 0 or 1 bits: -3; non-integer samples or bits other than 8
    // and 16: -50. The output has the input's bits.
    static RstRead* create(RstRead* upstream, const RstMatrix& matrix, const RstColorType* color_type);

    // The transformer for data described by `attributes`, output bits equal to
    // the input bits; null after a -50 report.
    static std::unique_ptr<ColorTransformer> create_transformer(const ColorOutputAttributes& attributes,
                                                                const RstMatrix& matrix);
    // The same from 16-bit input to 8-bit output.
    static std::unique_ptr<ColorTransformer> create_transformer_16_to_8(const ColorOutputAttributes& attributes,
                                                                        const RstMatrix& matrix);

private:
    using RstTransformColor::RstTransformColor;
};
