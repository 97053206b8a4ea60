// 8-bit sRGB to 8-bit LAB in one pass: the four transformers of the LAB list
// (gamma table, XYZ matrix, CIE f table, encoding matrix) folded into tables
// built once, computing every intermediate value exactly as the list does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "color/color_transformer.h"
#include "color/lab.h"
#include "color/lab_screened.h"
#include "color/sample_types.h"

class CtSrgb8ToLab8 : public CtColorTransformerMToN<UIntNBit<8>, UIntNBit<8>> {
public:
    // The one-pass transformer of `list` (as BuildSrgbToLabList makes it for
    // 8-bit RGB); null when the list has another shape or this build's
    // floating point would not round the sums as the list's loops do.
    // Throws std::bad_alloc.
    static std::unique_ptr<ColorTransformer> make(const TransformerList& list);

    // The loops that give the plain loop's bytes: the three sums of each
    // stage of one pixel in one register (AVX2), each sum of sixteen pixels
    // in two registers (AVX-512), or sixteen pixels in integers and single
    // precision with the undecided ones handed to the plain loop (AVX-512).
    enum class Loop { kPlain, kAvx2, kAvx512, kAvx512Screened };

    void transform_samples(const uint8_t* in, uint8_t* out, size_t count) const override;
    // The plain per-pixel loop; every other loop gives its bytes.
    void transform_reference(const uint8_t* in, uint8_t* out, size_t count) const;
    // Runs `loop` when this processor has it; false otherwise.
    bool transform_with(Loop loop, const uint8_t* in, uint8_t* out, size_t count) const;
    // The loop chosen when the transformer was made.
    Loop loop() const { return loop_; }
    InverseResult inverse() const override { return {nullptr, kInverseUnsupported}; }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }

private:
    CtSrgb8ToLab8() : CtColorTransformerMToN(3, 3) {}

    // products_[c][v][j]: the gamma of value v on channel c times the XYZ
    // coefficient of row j, the very product the matrix loop forms.
    std::vector<double> products_;  // 3 × 256 × 4
    double xyz_constants_[3] = {0, 0, 0};
    double xyz_[3][3] = {};  // row j, input c
    // The gamma of every value of each channel as low and high bytes, for
    // the loops that form the products themselves.
    uint8_t gamma_bytes_[3][2][256] = {};
    // The f table of each channel; channels with equal tables share one.
    // One more entry at the end lets a 32-bit gather read the last value.
    std::vector<uint16_t> f_tables_;
    uint32_t f_offset_[3] = {0, 0, 0};
    double encoding_[3][3] = {};
    double encoding_constants_[3] = {0, 0, 0};
    LabScreen screen_{};
    bool avx2_ = false, avx512_ = false, screened_ = false;
    Loop loop_ = Loop::kPlain;
};
