// RstClipWidth, RstClipHeight and RstClip against a plain crop.
#include <gtest/gtest.h>

#include "geometry/clip.h"
#include "rasterlib_color/raster_test_support.h"

namespace {

using rst_test::Image;

class ClipTest : public rst_test::PipelineTest {};

// The reference crop shortens the box to what remains of the image after left and top. Bit images
// are read bit by bit.
Image Crop(const Image& img, uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
    w = std::min(w, img.width - left);
    h = std::min(h, img.height - top);
    return rst_test::MakeImage(w, h, img.bits, img.channels, [&](uint32_t x, uint32_t y, uint32_t c) {
        return img.bits == 1 ? uint8_t(img.bit(left + x, top + y)) : img.at(left + x, top + y, c);
    });
}

TEST_F(ClipTest, EqualsAPlainCrop) {
    const Image formats[] = {
        rst_test::MakeImage(37, 11, 1, 1, [](uint32_t x, uint32_t y, uint32_t) { return uint8_t((x * 7 + y * 3) % 5 < 2); }),
        rst_test::MakeImage(37, 11, 8, 1, [](uint32_t x, uint32_t y, uint32_t) { return uint8_t(x * 5 + y * 31); }),
        rst_test::MakeImage(37, 11, 8, 3, [](uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 5 + y * 31 + c); }),
    };
    // Each box is left, top, width, height. {1, 2, 100, 100} runs past the image and becomes 36 ×
    // 9. {36, 10, 1, 1} is the last pixel.
    const uint32_t boxes[][4] = {{0, 0, 37, 11}, {3, 1, 20, 5}, {8, 0, 9, 11}, {1, 2, 100, 100}, {36, 10, 1, 1},
                                 {5, 0, 17, 3},  {0, 4, 37, 2}, {13, 9, 7, 4}};
    for (const Image& img : formats)
        for (const auto& b : boxes) {
            RstRead* node = RstClip::create(rst_test::MakeSource(img), b[0], b[1], b[2], b[3]);
            ASSERT_TRUE(node);
            const Image out = rst_test::Drain(node);
            const Image expected = Crop(img, b[0], b[1], b[2], b[3]);
            ASSERT_EQ(out.width, expected.width);
            ASSERT_EQ(out.height, expected.height);
            EXPECT_EQ(out.data, expected.data) << img.bits << " bits, box " << b[0] << "," << b[1] << " " << b[2]
                                               << "x" << b[3];
        }
}

TEST_F(ClipTest, BitImagesShiftOrCopy) {
    const Image bits = rst_test::MakeImage(40, 2, 1, 1, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x % 3 == 0); });
    // A left edge of 3 is not on a byte boundary, so the bits must be shifted. A left edge of 8
    // lets whole bytes be copied.
    RstRead* shifted = RstClipWidth::create(rst_test::MakeSource(bits), 3, 20);
    EXPECT_NE(dynamic_cast<RstClipWidthIS*>(shifted), nullptr);
    shifted->end();
    RstRead* copied = RstClipWidth::create(rst_test::MakeSource(bits), 8, 20);
    EXPECT_NE(dynamic_cast<RstClipWidthBS*>(copied), nullptr);
    copied->end();
}

TEST_F(ClipTest, WholeImageAddsNoNode) {
    const Image img = rst_test::MakeImage(5, 4, 8, 1);
    RstRead* src = rst_test::MakeSource(img);
    EXPECT_EQ(RstClipWidth::create(src, 0, 5), src);
    // A height past the end is shortened to the remaining rows, so 9 rows from the top still
    // covers the whole image and adds no node.
    EXPECT_EQ(RstClipHeight::create(src, 0, 9), src);
    EXPECT_EQ(RstClip::create(src, 0, 0, 5, 4), src);
    src->end();
}

TEST_F(ClipTest, RefusedArguments) {
    const Image img = rst_test::MakeImage(5, 4, 8, 1);
    const Image nibbles = rst_test::MakeImage(6, 2, 4, 1);
    rst_test::ReportRecorder reports;
    const struct {
        const Image* img;
        uint32_t left, top, w, h;
        int32_t code;
        const char* text;
    } cases[] = {
        {&img, 0, 0, 0, 4, RST_E_ARGUMENT, "RstClipWidth::create()"},
        {&img, 5, 0, 1, 4, RST_E_ARGUMENT, "RstClipWidth::create()"},
        {&img, 0, 0, 5, 0, RST_E_ARGUMENT, "RstClipHeight::create()"},
        {&img, 0, 4, 5, 1, RST_E_ARGUMENT, "RstClipHeight::create()"},
        {&img, 0xFFFFFFFFu, 0, 2, 4, RST_E_ARGUMENT, "RstClipWidth::create()"},
        {&nibbles, 1, 0, 2, 2, RST_E_COLOR_COMBINATION, "RstClipWidth::create()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rst_test::CodeOf(rst_test::MakeSource(*c.img),
                                   [&](RstRead* u) { return RstClip::create(u, c.left, c.top, c.w, c.h); }),
                  c.code);
        EXPECT_EQ(reports.last(), c.text);
    }
    RstHeader rle = rst_test::HeaderOf(img);
    rle.line_format = RST_LINE_RLE1;
    // A run-length line format is refused by the width clip with a format error.
    EXPECT_EQ(rst_test::CodeOf(rst_test::ScriptedSource::create(rle, {4}),
                               [](RstRead* u) { return RstClipWidth::create(u, 1, 2); }),
              RST_E_FORMAT);
}

TEST_F(ClipTest, HeightSkipAndReset) {
    const Image img = rst_test::MakeImage(3, 10, 8, 1, [](uint32_t, uint32_t y, uint32_t) { return uint8_t(y); });
    // The node keeps rows 4 to 8, whose first byte equals the row number.
    RstRead* node = RstClipHeight::create(rst_test::MakeSource(img), 4, 5);
    uint8_t line[3];
    // Skipping two rows passes rows 4 and 5, so the next read gives row 6.
    EXPECT_EQ(node->skip(2), 2);
    ASSERT_EQ(node->read(line), 3);
    EXPECT_EQ(line[0], 6);
    // Only rows 7 and 8 remain, so skip returns 2, and the following read returns 0 at the end.
    EXPECT_EQ(node->skip(10), 2);
    EXPECT_EQ(node->read(line), 0);
    node->reset();
    // Reset starts again at the first kept row, row 4.
    ASSERT_EQ(node->read(line), 3);
    EXPECT_EQ(line[0], 4);
    node->end();
}

}  // namespace
