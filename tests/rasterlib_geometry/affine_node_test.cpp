// RstRotate and the RstAffine nodes over whole images.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/affine.h"
#include "geometry/rotate90.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;

class AffineNodeTest : public rst_test::PipelineTest {};

// Builds a source from the image, rotates it with the given background and method, and reads the
// whole result back.
Image Rotate(const Image& img, double angle, const uint8_t* background, int32_t method) {
    RstRead* node = RstRotate::create(rst_test::MakeSource(img), angle, background, method);
    EXPECT_TRUE(node);
    return rst_test::Drain(node);
}

Image Pattern(uint32_t w, uint32_t h, uint32_t channels) {
    return rst_test::MakeImage(w, h, 8, channels, [](uint32_t x, uint32_t y, uint32_t c) {
        // The x × y term keeps the pattern from being linear, so interpolation between neighbours
        // does not simply reproduce it.
        return uint8_t((x * 29 + y * 53 + c * 91 + x * y) % 256);
    });
}

TEST_F(AffineNodeTest, ZeroDegreesShowsTheOnePixelOffset) {
    const Image src = Pattern(9, 6, 1);
    for (int32_t method = 0; method <= 3; ++method) {
        // link_affine is used because create hands back the source itself at 0°, as a later test
        // shows. This forces the affine path for each method from 0 to 3.
        RstRead* node = RstRotate::link_affine(rst_test::MakeSource(src), 0.0, nullptr, method);
        ASSERT_TRUE(node);
        const Image out = rst_test::Drain(node);
        ASSERT_EQ(out.width, 9u);
        ASSERT_EQ(out.height, 6u);
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 9; ++x)
                ASSERT_EQ(out.at(x, y), src.at(x ? x - 1 : 0, y ? y - 1 : 0)) << "method " << method;
    }
}

TEST_F(AffineNodeTest, ConstantImageStaysConstantInsideBackgroundOutside) {
    const uint8_t background[4] = {7, 8, 9, 10};
    for (uint32_t channels : {1u, 3u, 4u})
        for (double angle : {30.0, 137.0, -12.5})
            for (int32_t method = 0; method <= 3; ++method) {
                const Image src = rst_test::MakeImage(23, 17, 8, channels,
                                                      [](uint32_t, uint32_t, uint32_t c) { return uint8_t(100 + c); });
                const Image out = Rotate(src, angle, background, method);
                size_t inside = 0;
                for (uint32_t y = 0; y < out.height; ++y)
                    for (uint32_t x = 0; x < out.width; ++x) {
                        // Channel 0 separates the two cases, since the background starts at 7 and
                        // the source at 100. Every other channel must then match the same case,
                        // with no blended values at the border.
                        const bool is_background = out.at(x, y, 0) == 7;
                        inside += !is_background;
                        for (uint32_t c = 0; c < channels; ++c)
                            ASSERT_EQ(out.at(x, y, c), is_background ? 7 + c : 100 + c)
                                << channels << " channels, angle " << angle << ", method " << method;
                    }
                // Rotation keeps the area, so about 23 × 17 = 391 pixels should show the source,
                // within 12%.
                EXPECT_NEAR(double(inside), 23.0 * 17.0, 23.0 * 17.0 * 0.12);
            }
}

TEST_F(AffineNodeTest, WhiteBackgroundByDefault) {
    const Image src = rst_test::MakeImage(20, 20, 8, 3);
    const Image out = Rotate(src, 45, nullptr, RST_AFFINE_LINEAR);
    // With no background given, the corners outside the rotated source are 255 in every channel.
    EXPECT_EQ(out.at(0, 0, 0), 255);
    EXPECT_EQ(out.at(0, 0, 2), 255);
    // The centre lies inside the rotated source and keeps the source value expected here, which is
    // 0.
    EXPECT_EQ(out.at(out.width / 2, out.height / 2, 1), 0);
}

TEST_F(AffineNodeTest, ColourMembersEqualTheGreyMemberPerChannel) {
    const Image rgb = Pattern(31, 19, 3);
    for (int32_t method = 0; method <= 3; ++method) {
        const uint8_t bg[3] = {1, 2, 3};
        const Image out = Rotate(rgb, 23.0, bg, method);
        for (uint32_t c = 0; c < 3; ++c) {
            const Image plane = rst_test::MakeImage(31, 19, 8, 1,
                                                    [&](uint32_t x, uint32_t y, uint32_t) { return rgb.at(x, y, c); });
            // Each channel, rotated alone with its own background byte, must give the same plane
            // as the colour rotation.
            const Image rotated = Rotate(plane, 23.0, &bg[c], method);
            ASSERT_EQ(rotated.width, out.width);
            ASSERT_EQ(rotated.height, out.height);
            for (uint32_t y = 0; y < out.height; ++y)
                for (uint32_t x = 0; x < out.width; ++x)
                    ASSERT_EQ(out.at(x, y, c), rotated.at(x, y)) << "method " << method;
        }
    }
}

TEST_F(AffineNodeTest, BitImagesFollowTheByteNearestNeighbour) {
    // The bit member has no left border: it reads one pixel right of where
    // the byte member reads. The byte image is the bit image moved one pixel
    // left, and the first two columns are equal so that the edges agree.
    const Image bits = rst_test::MakeImage(45, 29, 1, 1, [](uint32_t x, uint32_t y, uint32_t) {
        // Column 0 uses the value of column 1, so the first two columns are equal.
        return uint8_t((((x ? x : 1) / 3) ^ (y / 2)) & 1);
    });
    const Image bytes = rst_test::MakeImage(45, 29, 8, 1, [&](uint32_t x, uint32_t y, uint32_t) {
        // The last byte column repeats bit column 44, because there is no column 45 to move in.
        return uint8_t(bits.bit(std::min(x + 1, 44u), y) ? 255 : 0);
    });
    for (uint8_t bg : {uint8_t(0), uint8_t(1)}) {
        for (double angle : {17.0, -40.0, 100.0}) {
            const Image b = Rotate(bits, angle, &bg, RST_AFFINE_NEAREST);
            // A background bit of 1 corresponds to a byte of 255 and a bit of 0 to a byte of 0, so
            // the two outputs can be compared bit for bit.
            const uint8_t byte_bg = bg ? 255 : 0;
            const Image g = Rotate(bytes, angle, &byte_bg, RST_AFFINE_NEAREST);
            ASSERT_EQ(b.width, g.width);
            ASSERT_EQ(b.height, g.height);
            for (uint32_t y = 0; y < g.height; ++y)
                for (uint32_t x = 0; x < g.width; ++x)
                    ASSERT_EQ(b.bit(x, y), g.at(x, y) ? 1 : 0) << angle << " at " << x << "," << y;
        }
    }
    // Bit images always use the nearest neighbour, whatever is asked.
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(bits),
                               [](RstRead* u) { return RstAffineLI::create(u, RotationMatrix(10), nullptr); }),
              RST_E_FORMAT);
}

TEST_F(AffineNodeTest, QuarterTurnsGoToTheQuarterTurnNodes) {
    const Image src = Pattern(5, 3, 3);
    for (double angle : {90.0, 450.0, -90.0, 180.0, -180.0, 270.0, 810.0}) {
        RstRead* node = RstRotate::create(rst_test::MakeSource(src), angle, nullptr, RST_AFFINE_CUBIC);
        ASSERT_NE(dynamic_cast<RstRotate90*>(node), nullptr) << angle;
        const Image out = rst_test::Drain(node);
        // The two fmod calls map any angle into 0 to 359. For example, -90 gives 270 and 810 gives
        // 90.
        const int32_t quarter = int32_t(std::fmod(std::fmod(angle, 360) + 360, 360));
        const Image expected = rst_test::Drain(RstRotate90::create(rst_test::MakeSource(src), quarter, true));
        EXPECT_EQ(out.data, expected.data) << angle;
    }
    // Whole turns, including -0.0, add no node and return the source, which must therefore be
    // ended here.
    for (double angle : {0.0, 360.0, -360.0, 720.0, -0.0}) {
        RstRead* src_node = rst_test::MakeSource(src);
        EXPECT_EQ(RstRotate::create(src_node, angle, nullptr, 0), src_node) << angle;
        src_node->end();
    }
    RstRead* affine = RstRotate::create(rst_test::MakeSource(src), 30, nullptr, 0);
    EXPECT_NE(dynamic_cast<RstAffine*>(affine), nullptr);
    affine->end();
}

TEST_F(AffineNodeTest, RefusedArguments) {
    const Image gray = Pattern(5, 5, 1);
    const Image two = rst_test::MakeImage(5, 5, 8, 2);
    const Image deep = rst_test::MakeImage(5, 5, 16, 1);
    rst_test::ReportRecorder reports;
    // An unknown method value of 4 is refused by create itself, as are NaN and infinite angles.
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(gray), [](RstRead* u) { return RstRotate::create(u, 30, nullptr, 4); }),
              RST_E_ARGUMENT);
    EXPECT_EQ(reports.last(), "RstRotate::create()");
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(gray),
                               [](RstRead* u) { return RstRotate::create(u, std::nan(""), nullptr, 0); }),
              RST_E_ARGUMENT);
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(gray),
                               [](RstRead* u) { return RstRotate::create(u, INFINITY, nullptr, 0); }),
              RST_E_ARGUMENT);
    // Two-channel and 16-bit inputs with a method other than nearest neighbour are refused when
    // linking, and the report names link_affine.
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(two), [](RstRead* u) { return RstRotate::create(u, 30, nullptr, 1); }),
              RST_E_COLOR_COMBINATION);
    EXPECT_EQ(reports.last(), "RstRotate::link_affine()");
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(deep), [](RstRead* u) { return RstRotate::create(u, 30, nullptr, 1); }),
              RST_E_COLOR_COMBINATION);
    // The nearest-neighbour family itself takes any whole-byte format.
    RstRead* any = RstAffineNN::create(rst_test::MakeSource(deep), RotationMatrix(0), nullptr);
    ASSERT_TRUE(any);
    const Image copied = rst_test::Drain(any);
    EXPECT_EQ(copied.width, 5u);
}

TEST_F(AffineNodeTest, ShortUpstreamIsRefusedDuringCreation) {
    RstHeader h = rst_test::HeaderOf(Pattern(8, 4, 1));
    rst_test::ReportRecorder reports;
    // The scripted lines are 8, 8, 3 and 8 bytes for a header of four 8-byte lines. The short
    // third line makes creation fail, because the source is read in full while the node is made.
    EXPECT_EQ(rst_test::CodeOf(rst_test::ScriptedSource::create(h, {8, 8, 3, 8}),
                               [](RstRead* u) { return RstRotate::create(u, 10, nullptr, RST_AFFINE_QUADRATIC); }),
              RST_E_FORMAT);
    EXPECT_EQ(reports.last(), "RstAffine2D::initiate()");
    // Here only two of the four lines arrive. The nearest-neighbour node refuses this during its
    // own initiate.
    EXPECT_EQ(rst_test::CodeOf(rst_test::ScriptedSource::create(h, {8, 8}),
                               [](RstRead* u) { return RstRotate::create(u, 10, nullptr, RST_AFFINE_NEAREST); }),
              RST_E_FORMAT);
    EXPECT_EQ(reports.last(), "RstAffineNN::initiate()");
}

TEST_F(AffineNodeTest, UpstreamIsReleasedOnceTheSourceIsCopied) {
    const Image src = Pattern(12, 8, 1);
    const long before = RstRoot::live_count();
    RstRead* node = RstRotate::create(rst_test::MakeSource(src), 12, nullptr, RST_AFFINE_LINEAR);
    // The source and the rotation node are both made after the count is taken, yet the count rises
    // by only one, and the node has no inputs left.
    EXPECT_EQ(RstRoot::live_count(), before + 1);
    EXPECT_TRUE(static_cast<RstProcess*>(node)->inputs().empty());
    uint8_t line[64];
    EXPECT_EQ(node->skip(3), 3);
    // After skipping three lines, reset returns to the first line, and one full line is read from
    // there.
    node->reset();
    const int32_t n = node->read(line);
    EXPECT_EQ(n, node->line_bytes());
    node->end();
}

TEST_F(AffineNodeTest, LongRunsStayInsideTheSource) {
    // Wide images at small angles accumulate the truncated steps over long
    // runs; the positions must stay inside the bordered copy.
    for (int32_t method = 0; method <= 3; ++method) {
        const Image wide = rst_test::MakeImage(6000, 40, 8, 1, [](uint32_t x, uint32_t y, uint32_t) {
            return uint8_t(x + y);
        });
        const Image out = Rotate(wide, 0.9, nullptr, method);
        // 6000 × cos 0.9° + 40 × sin 0.9° is about 6000, so the output width stays close to the
        // source width.
        EXPECT_GE(out.width, 5990u);
    }
    // Here the last positions of some runs fall 1.5 pixels outside the source.
    const Image thin = rst_test::MakeImage(3000, 2, 8, 3, [](uint32_t x, uint32_t, uint32_t c) { return uint8_t(x + c); });
    for (int32_t method = 0; method <= 3; ++method)
        EXPECT_EQ(Rotate(thin, 180.12, nullptr, method).height, 8u);
    const Image bits = rst_test::MakeImage(6000, 40, 1, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x & 1); });
    const Image b = Rotate(bits, -0.9, nullptr, RST_AFFINE_NEAREST);
    EXPECT_GE(b.width, 5990u);
}

}  // namespace
