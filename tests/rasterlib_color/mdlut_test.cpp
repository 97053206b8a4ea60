// Multi-dimensional tables: the transformer, the line engine and the LAB grid.
#include <gtest/gtest.h>

#include <cmath>

#include "color/mdlut.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;

class MdlutTest : public rst_test::PipelineTest {};

// A table of g points per axis over 3 inputs whose outputs are smooth
// nonlinear functions of the grid values; input channel 0 fastest.
std::vector<uint8_t> Table3(uint32_t g, uint32_t n) {
    std::vector<uint8_t> t;
    for (uint32_t i2 = 0; i2 < g; ++i2)
        for (uint32_t i1 = 0; i1 < g; ++i1)
            for (uint32_t i0 = 0; i0 < g; ++i0)
                for (uint32_t c = 0; c < n; ++c)
                    t.push_back(uint8_t((i0 * 37 + i1 * i1 * 5 + i2 * (c + 3) * 7 + c * 11) % 256));
    return t;
}

// The grid value of point i: i × 256 / (g - 1), the last at 255.
uint32_t GridValue(uint32_t i, uint32_t g) { return i == g - 1 ? 255 : i * 256 / (g - 1); }

TEST_F(MdlutTest, GridPointsReturnTheTable) {
    for (uint32_t g : {17u, 9u, 6u}) {
        SCOPED_TRACE(g);
        const std::vector<uint8_t> table = Table3(g, 3);
        Image img = rst_test::MakeImage(g * g * g, 1, 8, 3);
        // On the engine's grid (2^k + 1) or the transformer's (255 i / (g - 1)).
        const bool engine = g == 17 || g == 9;
        for (uint32_t e = 0; e < g * g * g; ++e) {
            const uint32_t idx[3] = {e % g, e / g % g, e / g / g};
            for (int d = 0; d < 3; ++d)
                img.at(e, 0, d) = uint8_t(engine ? GridValue(idx[d], g) : idx[d] * 255 / (g - 1));
        }
        const Image out = rst_test::Drain(RstTransformColorMDLUTLinear::create(
            rst_test::MakeSource(img), 3, g, table.data(), RstRGBColorType::instance(), false));
        EXPECT_EQ(out.data, table);
    }
}

// Between grid points both paths interpolate tetrahedrally: the engine in
// exact integers truncated, the transformer in doubles rounded; they agree
// within one level where their grids coincide (g = 2: 0 and 255).
TEST_F(MdlutTest, EngineAndTransformerAgree) {
    const std::vector<uint8_t> table = Table3(2, 4);
    const Image img = rst_test::MakeImage(97, 3, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return uint8_t((x * 41 + y * 97 + c * 71) * (c + 1) % 256);
    });
    const Image engine = rst_test::Drain(RstTransformColorMDLUTLinear::create(
        rst_test::MakeSource(img), 4, 2, table.data(), RstCMYKColorType::instance(), false));
    CtMDLUTLinear<UIntNBit<8>, 4> t(3, 2, table.data());
    std::vector<uint8_t> direct(97 * 3 * 4);
    t.transform(img.data.data(), direct.data(), 97 * 3);
    ASSERT_EQ(engine.data.size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i)
        EXPECT_NEAR(engine.data[i], direct[i], 1) << i;
}

TEST_F(MdlutTest, TetrahedralWeights) {
    // One cell, corners 0 except (1, 1, 1) = 255 on one output: the output
    // is the smallest of the three fractions × 255.
    std::vector<uint8_t> table(8, 0);
    table[7] = 255;
    CtMDLUTLinear<UIntNBit<8>, 1> t(3, 2, table.data());
    const uint8_t in[3] = {200, 51, 102};
    uint8_t out = 0;
    t.transform(in, &out, 1);
    EXPECT_EQ(out, 51);
    // A 1-input table is linear interpolation.
    const uint8_t ramp[3] = {0, 100, 200};
    CtMDLUTLinear<UIntNBit<8>, 1> line(1, 3, ramp);
    const uint8_t x = 64;
    line.transform(&x, &out, 1);
    EXPECT_EQ(out, uint8_t(64 / 127.5 * 100 + 0.5));
}

TEST_F(MdlutTest, CreatorArguments) {
    const std::vector<uint8_t> table = Table3(17, 3);
    Image rgb = rst_test::MakeImage(3, 1, 8, 3);
    Image gray = rst_test::MakeImage(3, 1, 8, 1);
    Image bits = rst_test::MakeImage(3, 1, 1, 3);
    auto create = [&](uint32_t n, uint32_t g, const void* t) {
        return [=](RstRead* u) { return RstTransformColorMDLUTLinear::create(u, n, g, t, nullptr, false); };
    };
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(rgb), create(3, 1, table.data())), RST_E_ARGUMENT);
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(rgb), create(0, 17, table.data())), RST_E_ARGUMENT);
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(rgb), create(3, 17, nullptr)), RST_E_ARGUMENT);
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(bits), create(3, 17, table.data())), RST_E_FORMAT);
    // One channel always takes the transformer, whatever the grid.
    RstRead* node = RstTransformColorMDLUTLinear::create(rst_test::MakeSource(gray), 3, 17, table.data(), nullptr, false);
    ASSERT_TRUE(node);
    EXPECT_TRUE(dynamic_cast<RstTransformColor*>(node));
    node->end();
}

TEST_F(MdlutTest, EngineResetStartsAgain) {
    const std::vector<uint8_t> table = Table3(17, 3);
    const Image rgb = rst_test::MakeImage(5, 2, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 50 + y * 20 + c); });
    RstRead* node = RstTransformColorMDLUTLinear::create(rst_test::MakeSource(rgb), 3, 17, table.data(), nullptr, false);
    ASSERT_TRUE(dynamic_cast<RstReadPavane*>(node));
    std::vector<uint8_t> first(15), again(15);
    EXPECT_EQ(node->read(first.data()), 15);
    EXPECT_EQ(node->read(again.data()), 15);
    EXPECT_EQ(node->read(again.data()), 0);
    node->reset();
    EXPECT_EQ(node->read(again.data()), 15);
    EXPECT_EQ(again, first);
    node->end();
}

TEST_F(MdlutTest, LabGridMatchesTheExactConversion) {
    // The 17-point grid samples 0, 16, ..., 240, 255: on those values the
    // table path returns the exact conversion unchanged.
    Image lab = rst_test::MakeImage(17 * 17, 17, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        const uint32_t i[3] = {x % 17, x / 17, y};
        return uint8_t(GridValue(i[c], 17));
    });
    lab.type = RstLABColorType::itu_instance();
    const RstMDLUTConversion conv{RstLabEncoding::itu_default(), kWhiteD50, RstRGBColorType::instance()};
    const Image grid = rst_test::Drain(RstTransformColorByMDLUT::create(rst_test::MakeSource(lab), conv, 17));
    const Image exact = rst_test::Drain(
        RstTransformColorITULABToSRGB::create(rst_test::MakeSource(lab), RstLabEncoding::itu_default(), kWhiteD50));
    EXPECT_EQ(grid.type, RstRGBColorType::instance());
    EXPECT_EQ(grid.data, exact.data);
    // Between grid points: corners outside the sRGB gamut are clipped, so
    // cells on the gamut boundary bend away from the exact conversion; the
    // bounds are the measured ones.
    Image mid = rst_test::MakeImage(200, 20, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return uint8_t(c == 0 ? 60 + (x * 7 + y) % 180 : 100 + (x * (c + 3) + y * 5) % 60);
    });
    mid.type = RstLABColorType::itu_instance();
    const Image g2 = rst_test::Drain(RstTransformColorByMDLUT::create(rst_test::MakeSource(mid), conv, 17));
    const Image e2 = rst_test::Drain(
        RstTransformColorITULABToSRGB::create(rst_test::MakeSource(mid), RstLabEncoding::itu_default(), kWhiteD50));
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < g2.data.size(); ++i) {
        const int d = std::abs(int(g2.data[i]) - int(e2.data[i]));
        worst = std::max(worst, d);
        sum += d;
    }
    EXPECT_LE(worst, 11);
    EXPECT_LE(sum / g2.data.size(), 1.0);
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(lab),
                               [&](RstRead* u) { return RstTransformColorByMDLUT::create(u, conv, 0); }),
              RST_E_ARGUMENT);
}

}  // namespace
