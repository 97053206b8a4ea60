// Matrix records, fixed-point and double matrix transformers, the matrix node.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "color/color_constants.h"
#include "color/matrix_transformers.h"
#include "color/transform_color_matrix.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using T8 = UIntNBit<8>;
using T16 = UIntNBit<16>;
using rst_test::Image;

// A 2×2 times a 2×1 gives a 2×1. Row 0 is 1×5 + 2×6 = 17 and row 1 is 3×5 + 4×6 = 39. The product
// is not affine because neither operand is, while two affine identities multiply to an affine
// matrix. An all-zero matrix and a default-constructed one both count as empty.
TEST(MatrixRecord, ProductIdentityAndEmptiness) {
    const RstMatrix a(2, 2, {1, 2, 3, 4}, false);
    const RstMatrix b(2, 1, {5, 6}, false);
    const RstMatrix p = a * b;
    ASSERT_EQ(p.rows(), 2u);
    ASSERT_EQ(p.columns(), 1u);
    EXPECT_EQ(p.at(0, 0), 17);
    EXPECT_EQ(p.at(1, 0), 39);
    EXPECT_FALSE(p.affine());
    EXPECT_TRUE(RstMatrix::Identity(3, false).is_identity());
    EXPECT_FALSE(a.is_identity());
    EXPECT_TRUE(RstMatrix(2, 2, {0, 0, 0, 0}, false).is_empty());
    EXPECT_TRUE(RstMatrix().is_empty());
    EXPECT_TRUE((RstMatrix::Identity(2, true) * RstMatrix::Identity(2, true)).affine());
}

// Inverting twice must give back the original values exactly, because EXPECT_EQ compares the whole
// value vector. The product m × inv is then checked entry by entry within 1e-12.
TEST(MatrixRecord, InverseTwiceGivesTheSameValues) {
    const RstMatrix m(3, 3, {0.3, 0.59, 0.11, -0.17, -0.33, 0.5, 0.5, -0.42, -0.08}, false);
    RstMatrix inv, back;
    ASSERT_TRUE(m.inverse(inv));
    ASSERT_TRUE(inv.inverse(back));
    EXPECT_EQ(back.values(), m.values());
    // The numerical inverse really inverts.
    const RstMatrix id = m * inv;
    // Diagonal entries are compared with 1 and all others with 0.
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(id.at(r, c), r == c ? 1.0 : 0.0, 1e-12);
}

// A matrix with a zero row is singular and a 1×3 is not square, so inverse() returns false for
// both. The fixed-point transformer built from the singular matrix reports kInverseNone instead of
// a transformer.
TEST(MatrixRecord, SingularAndNonSquareHaveNoInverse) {
    RstMatrix inv;
    EXPECT_FALSE(RstMatrix(2, 2, {1, 2, 0, 0}, false).inverse(inv));
    EXPECT_FALSE(RstMatrix(1, 3, {1, 2, 3}, false).inverse(inv));
    const CtMatrixLinear<T8, T8> zero_row(RstMatrix(2, 2, {1, 2, 0, 0}, false));
    EXPECT_EQ(zero_row.inverse().status, kInverseNone);
}

// The fixed-point tests below depend on these three weights truncating to 871, 2929 and 295 once
// scaled by 4096.
TEST(MatrixConstants, LuminanceWeights) {
    const RstMatrix& w = RgbToGrayMatrix();
    EXPECT_NEAR(w.at(0, 0), 0.21264953, 5e-9);
    EXPECT_NEAR(w.at(0, 1), 0.71516869, 5e-9);
    EXPECT_NEAR(w.at(0, 2), 0.07218178, 5e-9);
}

// Coefficients are weight × 4096 truncated toward zero. For example, 0.21264953 gives 871.01 →
// 871, 0.71516869 gives 2929.3 → 2929, and 0.07218178 gives 295.66 → 295, not 296. Likewise
// 0.298819 × 4096 = 1223.96 → 1223.
TEST(FixedPointMatrix, GreyWeightsTruncateToRawValues) {
    const CtMatrixLinear<T8, T8> m(RgbToGrayMatrix());
    EXPECT_EQ(m.coefficients(), (std::vector<int32_t>{871, 2929, 295}));
    const CtMatrixLinear<T8, T8> single(RstMatrix(1, 1, {0.298819}, false));
    EXPECT_EQ(single.coefficients()[0], 1223);
    std::unique_ptr<ColorTransformer> t = MakeMatrixTransformer<T8, T8>(RgbToGrayMatrix());
    const uint8_t white[3] = {255, 255, 255};
    uint8_t out = 0;
    t->transform(white, &out, 1);
    // The three coefficients sum to 4095, so white gives 255 × 4095 + 2048 = 1046273. Shifting
    // that right by 12 yields 255 (from 255.43), which needs no clamping.
    EXPECT_EQ(out, (255 * 4095 + 2048) >> 12);
    EXPECT_EQ(out, 255);
    using Reducing = CtReduceMatrixLinearMToN<T8, T8, 3, 1>;
    EXPECT_NE(dynamic_cast<Reducing*>(t.get()), nullptr);
}

// In an affine 2×2, row 0 holds slope then constant, and row 1 is the fixed 0, 1. The constant is
// in full-range units, so −1 subtracts 255 and the clamp at 0 leaves every output 0.
TEST(FixedPointMatrix, AffineConstantInSampleUnits) {
    // Slope 1, constant -1: every sample goes to 0.
    std::unique_ptr<ColorTransformer> t = MakeMatrixTransformer<T8, T8>(RstMatrix(2, 2, {1, -1, 0, 1}, true));
    for (int v = 0; v < 256; ++v) {
        const uint8_t in = uint8_t(v);
        uint8_t out = 1;
        t->transform(&in, &out, 1);
        EXPECT_EQ(out, 0) << v;
    }
    // Slope 0.5, constant 0.25: raw constant trunc(0.25 × 4096) × 255.
    std::unique_ptr<ColorTransformer> h = MakeMatrixTransformer<T8, T8>(RstMatrix(2, 2, {0.5, 0.25, 0, 1}, true));
    for (int v = 0; v < 256; ++v) {
        const uint8_t in = uint8_t(v);
        uint8_t out = 0;
        h->transform(&in, &out, 1);
        // For v = 100: 204800 + 261120 + 2048 = 467968, and >>12 gives 114. That matches 0.5 × 100
        // + 0.25 × 255 = 113.75 rounded.
        EXPECT_EQ(out, (v * 2048 + 1024 * 255 + 2048) >> 12) << v;
    }
}

// The per-pixel rules written out independently of the library.
int FixedPixel(const RstMatrix& m, uint32_t row, const std::vector<int>& in) {
    // An affine row starts from its constant, which sits in column inputs(). The constant is
    // truncated at 4096 scale and then multiplied by 255 into sample units; non-affine rows start
    // at 0.
    int64_t acc = m.affine() ? int64_t(int32_t(m.at(row, m.inputs()) * 4096)) * 255 : 0;
    for (uint32_t k = 0; k < m.inputs(); ++k)
        acc += in[k] * int64_t(int32_t(m.at(row, k) * 4096));
    // Clamping to [0, 255 × 4096] before the shift keeps every result within 0..255, whatever the
    // sign or size of the coefficients.
    acc = std::min<int64_t>(std::max<int64_t>(acc, 0), 255 * 4096);
    // Adding 2048, half of 4096, makes the right shift round to nearest instead of truncating.
    return int((acc + 2048) >> 12);
}

// Coefficients stay unquantized here. Each one is multiplied by scale to move input units to
// output units, for example 257 maps 8-bit 255 to 65535, and the constant by max_out. After the
// clamp x is non-negative, so +0.5 and truncation round half up.
int DoublePixel(const RstMatrix& m, uint32_t row, const std::vector<int>& in, double scale, double max_out) {
    double x = m.affine() ? m.at(row, m.inputs()) * max_out : 0.0;
    for (uint32_t k = 0; k < m.inputs(); ++k)
        x += in[k] * (m.at(row, k) * scale);
    x = std::min(std::max(x, 0.0), max_out);
    return int(x + 0.5);
}

// Entries are drawn uniformly from [−0.8, 1.3], so row sums can fall below zero or exceed full
// scale, and both clamps get exercised. An affine matrix's extra last row is forced to 0 … 0, 1.
RstMatrix RandomMatrix(std::mt19937& rng, uint32_t inputs, uint32_t outputs, bool affine) {
    std::uniform_real_distribution<double> d(-0.8, 1.3);
    // For example, 3 inputs and 1 output give 1×3 plain or 2×4 affine.
    const uint32_t rows = outputs + (affine ? 1 : 0), cols = inputs + (affine ? 1 : 0);
    RstMatrix m(rows, cols, {}, affine);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
            m.at(r, c) = affine && r == outputs ? (c == inputs ? 1.0 : 0.0) : d(rng);
    return m;
}

// Each shape is {inputs, outputs} and runs through four sample-type pairings. The 8→8 pairing must
// match FixedPixel exactly. The pairings with a 16-bit side must match DoublePixel with scale 1,
// 255/65535 or 257.
TEST(MatrixTransformers, EveryShapeAndKindFollowsTheFormula) {
    // A fixed seed makes the random matrices and samples repeat from run to run.
    std::mt19937 rng(11);
    const uint32_t shapes[][2] = {{3, 3}, {3, 1}, {1, 3}, {1, 1}, {4, 3}, {2, 5}};
    for (const auto& shape : shapes)
        for (bool affine : {false, true}) {
            const RstMatrix m = RandomMatrix(rng, shape[0], shape[1], affine);
            const uint32_t in_ch = shape[0], out_ch = shape[1];
            const size_t pixels = 37;
            std::vector<uint8_t> in8(pixels * in_ch);
            std::vector<uint16_t> in16(pixels * in_ch);
            for (size_t i = 0; i < in8.size(); ++i) {
                in8[i] = uint8_t(rng());
                in16[i] = uint16_t(rng());
            }
            std::vector<uint8_t> out8(pixels * out_ch), out16to8(pixels * out_ch);
            std::vector<uint16_t> out16(pixels * out_ch), out8to16(pixels * out_ch);
            MakeMatrixTransformer<T8, T8>(m)->transform(in8.data(), out8.data(), pixels);
            MakeMatrixTransformer<T16, T16>(m)->transform(in16.data(), out16.data(), pixels);
            MakeMatrixTransformer<T16, T8>(m)->transform(in16.data(), out16to8.data(), pixels);
            MakeMatrixTransformer<T8, T16>(m)->transform(in8.data(), out8to16.data(), pixels);
            for (size_t p = 0; p < pixels; ++p) {
                std::vector<int> s8(in8.begin() + p * in_ch, in8.begin() + (p + 1) * in_ch);
                std::vector<int> s16(in16.begin() + p * in_ch, in16.begin() + (p + 1) * in_ch);
                for (uint32_t j = 0; j < out_ch; ++j) {
                    const size_t o = p * out_ch + j;
                    ASSERT_EQ(out8[o], FixedPixel(m, j, s8)) << in_ch << "x" << out_ch << " affine " << affine;
                    ASSERT_EQ(out16[o], DoublePixel(m, j, s16, 1.0, 65535));
                    ASSERT_EQ(out16to8[o], DoublePixel(m, j, s16, 255.0 / 65535.0, 255));
                    ASSERT_EQ(out8to16[o], DoublePixel(m, j, s8, 257.0, 65535));
                }
            }
        }
}

// For these three shapes, transform() must give the same bytes as transform_reference() at 1, 5
// and 101 pixels, plain and affine.
TEST(MatrixTransformers, UnrolledShapesMatchTheGeneralLoop) {
    std::mt19937 rng(5);
    const uint32_t shapes[][2] = {{3, 3}, {3, 1}, {1, 3}};
    for (const auto& shape : shapes)
        for (bool affine : {false, true}) {
            const RstMatrix m = RandomMatrix(rng, shape[0], shape[1], affine);
            std::unique_ptr<ColorTransformer> t = MakeMatrixTransformer<T8, T8>(m);
            // transform_reference() is only reachable through the CtMatrix<T8, T8> type, so the
            // factory's result must be one.
            const auto* typed = dynamic_cast<const CtMatrix<T8, T8>*>(t.get());
            ASSERT_NE(typed, nullptr);
            for (size_t pixels : {1u, 5u, 101u}) {
                std::vector<uint8_t> in(pixels * shape[0]);
                for (auto& v : in)
                    v = uint8_t(rng());
                std::vector<uint8_t> fast(pixels * shape[1]), plain(fast.size());
                t->transform(in.data(), fast.data(), pixels);
                typed->transform_reference(in.data(), plain.data(), pixels);
                EXPECT_EQ(fast, plain);
            }
        }
}

// Each matrix's truncated coefficients and first constant feed the scalar 3-to-1 routine and every
// vector loop returned for them, and all must equal the reference. Pixel counts sit below, at and
// above 16 and 32, so loop tails are covered.
TEST(MatrixTransformers, ThreeToOneLoopsMatchTheReference) {
    std::mt19937 rng(3);
    const RstMatrix cases[] = {RgbToGrayMatrix(), RstMatrix(1, 3, {-0.5, 7.9, 0.3}, false),
                               RstMatrix(1, 3, {20.0, -3.0, 1.0}, false),  // beyond the 16-bit multiplier
                               RstMatrix(2, 4, {0.2, 0.3, 0.1, -0.05, 0, 0, 0, 1}, true)};
    for (const RstMatrix& m : cases) {
        const CtMatrixLinear<T8, T8> general(m);
        const int32_t* c = general.coefficients().data();
        const int32_t k = general.constants()[0];
        for (size_t pixels : {1u, 15u, 16u, 17u, 33u, 1001u}) {
            // One spare byte lets the input start at offset 1, off alignment.
            std::vector<uint8_t> in(pixels * 3 + 1);
            for (auto& v : in)
                v = uint8_t(rng());
            std::vector<uint8_t> plain(pixels), scalar(pixels);
            general.transform_reference(in.data() + 1, plain.data(), pixels);
            Matrix3To1Fixed(in.data() + 1, scalar.data(), pixels, c, k);
            EXPECT_EQ(scalar, plain);
            for (Matrix3To1Loop loop : Matrix3To1VectorLoops(c, k)) {
                std::vector<uint8_t> vector(pixels);
                loop(in.data() + 1, vector.data(), pixels, c, k);
                EXPECT_EQ(vector, plain) << pixels;
            }
        }
    }
}

// Widths around the block of the three-output loop and the 16-pixel steps,
// input and output off alignment, and a guard byte after the output.
TEST(MatrixTransformers, ThreeToThreeLoopsMatchTheReference) {
    std::mt19937 rng(4);
    // The cases include a matrix with a 7.9 coefficient, one with a 20.0 coefficient, and a 4×4
    // affine whose constants are −0.05, 0.5 and 0.1.
    const RstMatrix cases[] = {RgbToYCbCrMatrix(), RstMatrix(3, 3, {-0.5, 7.9, 0.3, 1, 0, 0, 0.2, 0.2, 0.6}, false),
                               RstMatrix(3, 3, {20.0, -3.0, 1.0, 0, 1, 0, 0, 0, 1}, false),
                               RstMatrix(4, 4, {0.2, 0.3, 0.1, -0.05, 1, -1, 0, 0.5, 0, 0, 0.9, 0.1, 0, 0, 0, 1}, true)};
    for (const RstMatrix& m : cases) {
        // CtMatrixAffine supplies the reference output along with the coefficient and constant
        // arrays that the vector loops take.
        const CtMatrixAffine<T8, T8> general(m);
        const int32_t* c = general.coefficients().data();
        const int32_t* k = general.constants().data();
        // The factory's chosen transformer is held to the same reference as the hand-picked loops.
        std::unique_ptr<ColorTransformer> chosen = MakeMatrixTransformer<T8, T8>(m);
        for (size_t pixels : {1u, 15u, 16u, 17u, 33u, 1001u, 1023u, 1024u, 1025u, 3000u}) {
            std::vector<uint8_t> in(pixels * 3 + 1);
            for (auto& v : in)
                v = uint8_t(rng());
            std::vector<uint8_t> plain(pixels * 3);
            general.transform_reference(in.data() + 1, plain.data(), pixels);
            // The output starts at offset 1 with 0xA5 bytes around it. A write beyond pixels × 3
            // bytes changes the trailing guard, which is checked next.
            std::vector<uint8_t> node(pixels * 3 + 2, 0xA5);
            chosen->transform(in.data() + 1, node.data() + 1, pixels);
            EXPECT_EQ(std::vector<uint8_t>(node.begin() + 1, node.end() - 1), plain) << pixels;
            EXPECT_EQ(node.back(), 0xA5);
            for (const Matrix3To3Vector& loop : Matrix3To3VectorLoops(c, k)) {
                std::vector<uint8_t> vector(pixels * 3 + 2, 0xA5);
                loop.run(in.data() + 1, vector.data() + 1, pixels, c, k);
                EXPECT_EQ(std::vector<uint8_t>(vector.begin() + 1, vector.end() - 1), plain) << pixels;
                EXPECT_EQ(vector.front(), 0xA5);
                EXPECT_EQ(vector.back(), 0xA5);
            }
        }
    }
}

// Nothing clips here. For example, 1000, 30000, 60000 maps to 8000, 30000, 48100, so the inverse
// can recover each input within 2 levels after 16-bit rounding.
TEST(MatrixTransformers, InverseUndoesTheMatrix) {
    const RstMatrix m(3, 3, {0.5, 0.25, 0, 0, 1, 0, 0.1, 0, 0.8}, false);
    std::unique_ptr<ColorTransformer> t = MakeMatrixTransformer<T16, T16>(m);
    InverseResult inv = t->inverse();
    ASSERT_EQ(inv.status, kInverseOk);
    const uint16_t in[3] = {1000, 30000, 60000};
    uint16_t mid[3], back[3];
    t->transform(in, mid, 1);
    inv.transformer->transform(mid, back, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(back[c], in[c], 2);
}

// The fixture compares live node counts before and after each test.
class MatrixNodeTest : public rst_test::PipelineTest {};

// A 1×3 matrix on a one-channel image fails with RST_E_ARGUMENT, and the report names create(). A
// 1×1 on 1-bit samples fails with RST_E_FORMAT.
TEST_F(MatrixNodeTest, ChecksChannelsAndBits) {
    Image gray = rst_test::MakeImage(5, 2, 8, 1);
    Image bits = rst_test::MakeImage(5, 2, 1, 1);
    rst_test::ReportRecorder reports;
    const RstMatrix one_by_three(1, 3, {0.2, 0.3, 0.5}, false);
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(gray),
                               [&](RstRead* u) { return RstTransformColorMatrix::create(u, one_by_three, nullptr); }),
              RST_E_ARGUMENT);
    EXPECT_EQ(reports.last(), "RstTransformColorMatrix::create()");
    const RstMatrix scale(1, 1, {0.5}, false);
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(bits),
                               [&](RstRead* u) { return RstTransformColorMatrix::create(u, scale, nullptr); }),
              RST_E_FORMAT);
}

// An identity matrix, plain or affine, returns the upstream itself and adds no node, so the test
// ends src directly.
TEST_F(MatrixNodeTest, IdentityAddsNoNode) {
    Image rgb = rst_test::MakeImage(5, 2, 8, 3);
    RstRead* src = rst_test::MakeSource(rgb);
    EXPECT_EQ(RstTransformColorMatrix::create(src, RstMatrix::Identity(3, false), nullptr), src);
    EXPECT_EQ(RstTransformColorMatrix::create(src, RstMatrix::Identity(4, true), nullptr), src);
    src->end();
}

TEST_F(MatrixNodeTest, RgbToGreyImage) {
    // The pattern mixes position and channel so that neighbouring pixels and channels differ.
    Image rgb = rst_test::MakeImage(9, 4, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return uint8_t((x * 37 + y * 101 + c * 71) ^ (x * c));
    });
    RstRead* node =
        RstTransformColorMatrix::create(rst_test::MakeSource(rgb), RgbToGrayMatrix(), RstGrayColorType::instance());
    Image out = rst_test::Drain(node);
    ASSERT_EQ(out.channels, 1u);
    EXPECT_EQ(out.type, RstGrayColorType::instance());
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 9; ++x) {
            // The expected value uses the raw coefficients with +2048 and >>12. Because they sum
            // to 4095, no input can exceed 255, so no clamp is needed.
            const int acc = rgb.at(x, y, 0) * 871 + rgb.at(x, y, 1) * 2929 + rgb.at(x, y, 2) * 295;
            EXPECT_EQ(out.at(x, y), (acc + 2048) >> 12);
        }
}

}  // namespace
