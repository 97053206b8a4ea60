// RstClipAndDeskew: the geometry of the box and the straightened document.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/affine.h"
#include "geometry/deskew.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;

// Tests of ComputeDeskewGeometry, which turns a bounding box into a skew angle, a crop and an
// interpolation method, and of the RstClipAndDeskew node built on that box. A box is {left, top,
// right, bottom, top-corner offset, left-corner offset, method}. Right and bottom are inclusive.
// The fifth field is how far right of the box's left edge the document's topmost corner lies. The
// sixth is how far below the box's top its leftmost corner lies. The geometry tests check the
// numbers; the pipeline tests drain the node and check that the straightened output is nearly all
// document.
class DeskewTest : public rst_test::PipelineTest {};

TEST(DeskewGeometry, UprightDocumentFillingTheBox) {
    // Box width 109 - 10 + 1 = 100 and height 69 - 20 + 1 = 50. A top corner at offset 0 and a
    // left corner 50 below the top (the full box height) describe an upright rectangle, so the
    // skew is 0 and the crop is expected one pixel larger each way, 101 × 51.
    const RstDeskewBox box = {10, 20, 109, 69, 0, 50, 1};
    RstDeskewGeometry g;
    ASSERT_TRUE(ComputeDeskewGeometry(box, 8, g));
    EXPECT_EQ(g.box_width, 100);
    EXPECT_EQ(g.box_height, 50);
    EXPECT_EQ(g.skew_degrees, 0.0);
    EXPECT_EQ(g.crop_left, 0u);
    EXPECT_EQ(g.crop_top, 0u);
    EXPECT_EQ(g.crop_width, 101u);
    EXPECT_EQ(g.crop_height, 51u);
    EXPECT_EQ(g.method, 1);
    // With 1 instead of 8 as the second argument, the requested method 1 is expected to come back
    // as RST_AFFINE_NEAREST.
    ASSERT_TRUE(ComputeDeskewGeometry(box, 1, g));
    EXPECT_EQ(g.method, RST_AFFINE_NEAREST);
}

TEST(DeskewGeometry, BothOffsetsZeroCropsBeyondTheImage) {
    // Zero for both offsets still gives skew 0, but the crop is expected to start at 0x40000000 or
    // beyond, far outside any image; RefusedBoxesLeaveTheUpstreamToTheCaller shows that this case
    // is refused.
    const RstDeskewBox box = {0, 0, 99, 49, 0, 0, 1};
    RstDeskewGeometry g;
    ASSERT_TRUE(ComputeDeskewGeometry(box, 8, g));
    EXPECT_EQ(g.skew_degrees, 0.0);
    EXPECT_GE(g.crop_left, 0x40000000u);
}

TEST(DeskewGeometry, DegenerateBoxes) {
    RstDeskewGeometry g;
    // Each box must be refused: width or height of one pixel, right before left, and a right edge
    // of INT32_MIN.
    const RstDeskewBox boxes[] = {
        {5, 5, 5, 50, 0, 10, 1},      // one pixel wide
        {5, 5, 50, 5, 0, 10, 1},      // one pixel high
        {5, 5, 0, 50, 0, 10, 1},      // right before left
        {0, 0, INT32_MIN, 9, 0, 0, 1},
    };
    for (const auto& b : boxes)
        EXPECT_FALSE(ComputeDeskewGeometry(b, 8, g)) << b.left << "," << b.top << " " << b.right << "," << b.bottom;
}

TEST(DeskewGeometry, SkewedRectangle) {
    // A 200 × 120 document turned by 8 degrees: the top corner lies h0 sin t
    // from the box's left edge, the left corner h0 cos t below its top.
    const double t = 8 * 0.017453292519943295, w0 = 200, h0 = 120;
    // Bounding box of a w0 × h0 rectangle turned by t. For 8 degrees, cos ≈ 0.990 and sin ≈ 0.139,
    // so bw ≈ 214.7 and bh ≈ 146.7, giving right 214 and bottom 146. The offsets round to 17 and
    // 119.
    const double bw = w0 * std::cos(t) + h0 * std::sin(t), bh = w0 * std::sin(t) + h0 * std::cos(t);
    const RstDeskewBox box = {0, 0, int32_t(std::lround(bw)) - 1, int32_t(std::lround(bh)) - 1,
                              int32_t(std::lround(h0 * std::sin(t))), int32_t(std::lround(h0 * std::cos(t))), 1};
    RstDeskewGeometry g;
    ASSERT_TRUE(ComputeDeskewGeometry(box, 8, g));
    // The sign of the angle is not checked, only its size to within half a degree; the crop may
    // differ from w0 + 1 and h0 + 1 by up to 3 pixels of rounding.
    EXPECT_NEAR(std::fabs(g.skew_degrees), 8.0, 0.5);
    EXPECT_NEAR(g.crop_width, w0 + 1, 3);
    EXPECT_NEAR(g.crop_height, h0 + 1, 3);
}

// A canvas with a dark rectangle turned by `degrees` around its centre.
struct Scene {
    Image image;
    // Inclusive bounding box of the rectangle's exact corners, plus the two corner offsets and
    // method 1.
    RstDeskewBox box;
};

// Draws on a 320 × 260 canvas centred at (160, 130). Every channel of each pixel gets the same
// value: 20 if the pixel centre, rotated back by -t into the document's frame (u, v), lies inside
// the w0 × h0 rectangle, else 235.
Scene TurnedDocument(double degrees, double w0, double h0, uint32_t channels) {
    const double t = degrees * 0.017453292519943295;
    const double cx = 160, cy = 130, c = std::cos(t), s = std::sin(t);
    Scene scene;
    scene.image = rst_test::MakeImage(320, 260, 8, channels, [&](uint32_t x, uint32_t y, uint32_t) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double u = c * dx + s * dy, v = -s * dx + c * dy;
        return uint8_t(std::fabs(u) <= w0 / 2 && std::fabs(v) <= h0 / 2 ? 20 : 235);
    });
    double xs[4], ys[4];
    // Corners in the document's frame, in the order top-left, top-right, bottom-right,
    // bottom-left, turned forward by t. The strict < keeps the first corner found when two tie for
    // smallest y or x.
    const double hx[4] = {-w0 / 2, w0 / 2, w0 / 2, -w0 / 2}, hy[4] = {-h0 / 2, -h0 / 2, h0 / 2, h0 / 2};
    int top = 0, left = 0;
    for (int i = 0; i < 4; ++i) {
        xs[i] = cx + c * hx[i] - s * hy[i];
        ys[i] = cy + s * hx[i] + c * hy[i];
        if (ys[i] < ys[top])
            top = i;
        if (xs[i] < xs[left])
            left = i;
    }
    const int32_t bl = int32_t(std::floor(*std::min_element(xs, xs + 4)));
    const int32_t bt = int32_t(std::floor(*std::min_element(ys, ys + 4)));
    // Ceil of the largest coordinate minus 1, so right and bottom are inclusive like the box's
    // other edges.
    const int32_t br = int32_t(std::ceil(*std::max_element(xs, xs + 4))) - 1;
    const int32_t bb = int32_t(std::ceil(*std::max_element(ys, ys + 4))) - 1;
    scene.box = {bl, bt, br, bb, int32_t(std::lround(xs[top] - bl)), int32_t(std::lround(ys[left] - bt)), 1};
    return scene;
}

TEST_F(DeskewTest, StraightensTheDocument) {
    // Covers both signs of skew, a large and a small angle, grey and RGB, and all three
    // interpolation methods.
    for (double degrees : {8.0, -8.0, 20.0, -3.0})
        for (uint32_t channels : {1u, 3u})
            for (int32_t method : {RST_AFFINE_NEAREST, RST_AFFINE_LINEAR, RST_AFFINE_CUBIC}) {
                Scene scene = TurnedDocument(degrees, 200, 120, channels);
                scene.box.method = method;
                // 99 marks "not written"; create is expected to overwrite it.
                uint32_t origin[2] = {99, 99};
                RstRead* node = RstClipAndDeskew::create(rst_test::MakeSource(scene.image), scene.box, origin);
                ASSERT_TRUE(node);
                const Image out = rst_test::Drain(node);
                EXPECT_NEAR(out.width, 201, 4) << degrees;
                EXPECT_NEAR(out.height, 121, 4) << degrees;
                EXPECT_NE(origin[0], 99u);
                size_t dark = 0, total = 0;
                // A 3-pixel margin is skipped because edge pixels may blend document with
                // background; at least 97% of the rest must be dark in the last channel.
                for (uint32_t y = 3; y + 3 < out.height; ++y)
                    for (uint32_t x = 3; x + 3 < out.width; ++x) {
                        ++total;
                        dark += out.at(x, y, channels - 1) < 128;
                    }
                EXPECT_GT(double(dark) / double(total), 0.97) << degrees << " degrees, method " << method;
            }
}

TEST_F(DeskewTest, UprightBoxGivesTheBoxItself) {
    // Values x*3 + y*7 + c differ between neighbours, so a one-pixel shift in the copied region
    // would fail the comparison.
    const Image img = rst_test::MakeImage(40, 30, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return uint8_t(x * 3 + y * 7 + c);
    });
    // Box 5..24 by 4..13 is 20 × 10, with its left corner 10 below the top (full height), so it is
    // upright.
    const RstDeskewBox box = {5, 4, 24, 13, 0, 10, 1};
    const Image out = rst_test::Drain(RstClipAndDeskew::create(rst_test::MakeSource(img), box));
    ASSERT_EQ(out.width, 20u);
    ASSERT_EQ(out.height, 10u);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 20; ++x)
            EXPECT_EQ(out.at(x, y, 1), img.at(x + 5, y + 4, 1));
}

TEST_F(DeskewTest, RefusedBoxesLeaveTheUpstreamToTheCaller) {
    const Image img = rst_test::MakeImage(40, 30, 8, 1);
    rst_test::ReportRecorder reports;
    const RstDeskewBox degenerate = {5, 5, 5, 20, 0, 3, 1};
    // A one-pixel-wide box is refused with RST_E_ARGUMENT, and the last report names create().
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(img),
                               [&](RstRead* u) { return RstClipAndDeskew::create(u, degenerate); }),
              RST_E_ARGUMENT);
    EXPECT_EQ(reports.last(), "RstRead* RstClipAndDeskew::create()");
    // Both offsets 0: the final crop starts beyond the image.
    const RstDeskewBox corners_zero = {0, 0, 19, 9, 0, 0, 1};
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(img),
                               [&](RstRead* u) { return RstClipAndDeskew::create(u, corners_zero); }),
              RST_E_ARGUMENT);
    // A box outside the image fails in the first crop.
    const RstDeskewBox outside = {50, 0, 60, 10, 0, 11, 1};
    // Left edge 50 lies beyond the 40-pixel-wide image.
    EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(img),
                               [&](RstRead* u) { return RstClipAndDeskew::create(u, outside); }),
              RST_E_ARGUMENT);
}

}  // namespace
