// 8-bit sRGB to 8-bit LAB in one pass: the four transformers of the LAB list
// (gamma table, XYZ matrix, CIE f table, encoding matrix) folded into tables
// built once, computing every intermediate value exactly as the list does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "color/color_transformer.h"
#include "color/lab.h"
#include "color/sample_types.h"

class CtSrgb8ToLab8 : public CtColorTransformerMToN<UIntNBit<8>, UIntNBit<8>> {
public:
    // The one-pass transformer of `list` (as BuildSrgbToLabList makes it for
    // 8-bit RGB); null when the list has another shape or this build's
    // floating point would not round the sums as the list's loops do.
    // Throws std::bad_alloc.
    static std::unique_ptr<ColorTransformer> make(const TransformerList& list);

    void transform_samples(const uint8_t* in, uint8_t* out, size_t count) const override;
    // The plain per-pixel loop; the vector loop, when chosen, gives its bytes.
    void transform_reference(const uint8_t* in, uint8_t* out, size_t count) const;
    // The loop with the three sums of each stage in one register (AVX2),
    // when this processor has it; false otherwise.
    bool transform_vector(const uint8_t* in, uint8_t* out, size_t count) const;
    InverseResult inverse() const override { return {nullptr, kInverseUnsupported}; }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }

private:
    CtSrgb8ToLab8() : CtColorTransformerMToN(3, 3) {}

    // products_[c][v][j]: the gamma of value v on channel c times the XYZ
    // coefficient of row j, the very product the matrix loop forms.
    std::vector<double> products_;  // 3 × 256 × 4
    double xyz_constants_[3] = {0, 0, 0};
    // The f table of each channel; channels with equal tables share one.
    std::vector<uint16_t> f_tables_;
    uint32_t f_offset_[3] = {0, 0, 0};
    double encoding_[3][3] = {};
    double encoding_constants_[3] = {0, 0, 0};
    bool vector_ = false;
};
