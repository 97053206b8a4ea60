// The exports take shortcuts: blue/red swaps left out where they cancel,
// grey weights applied to blue-green-red directly, lines lent instead of
// copied. Each export must give the bytes of the plain chain it stands for
// (reader, swap, nodes with their reference kernels, swap, writer), on
// random images whose sizes are not multiples of 8, 16 or 32.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "api/tone_curves.h"
#include "bilevel/bits8to1.h"
#include "color/color_adjust.h"
#include "color/reverse_channel.h"
#include "color/transform_color_lut.h"
#include "color/transform_color_to.h"
#include "geometry/deskew.h"
#include "geometry/rotate90.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pipeline/status.h"
#include "pixmill.h"

namespace {

// Bytes in a caller row: the samples packed into whole bytes, then rounded up to a multiple of 4.
// Example: width 7 with 3 channels at 8 bits gives 21 bytes, padded to 24; width 17 at 1 bit gives
// 3 bytes, padded to 4.
uint32_t stride_of(uint32_t width, uint32_t bits, uint32_t channels) {
    return ((width * channels * bits + 7) / 8 + 3) / 4 * 4;
}

// A caller image: rows padded to 4 bytes, random samples, fill bytes random
// too (they must not matter).
struct CallerImage {
    // Channels is 1 for grey or 3 for colour in these tests; bytes holds height rows of stride()
    // bytes each.
    uint32_t width, height, bits, channels;
    std::vector<uint8_t> bytes;
    uint32_t stride() const { return stride_of(width, bits, channels); }
    // Bytes of image data in a row, without the fill up to stride().
    size_t line() const { return (size_t(width) * channels * bits + 7) / 8; }
};

CallerImage random_caller_image(std::mt19937& rng, uint32_t w, uint32_t h, uint32_t bits, uint32_t channels) {
    CallerImage img{w, h, bits, channels, {}};
    img.bytes.resize(size_t(img.stride()) * h);
    // Mostly random, with runs of the extremes that exercise clipping.
    for (size_t i = 0; i < img.bytes.size(); ++i) {
        const uint32_t r = rng();
        // About one byte in sixteen becomes 0 and one in sixteen becomes 255, chosen by bits 8 to
        // 11 of the random word; the rest take its low byte.
        img.bytes[i] = (r & 0xF00) == 0 ? 0 : (r & 0xF00) == 0x100 ? 255 : uint8_t(r);
    }
    return img;
}

// Pipeline header for a plain image: three channels mean RGB, any other count grey.
RstHeader header_of(uint32_t w, uint32_t h, uint32_t bits, uint32_t channels) {
    RstHeader hd;
    hd.width = w;
    hd.height = h;
    hd.bits_per_sample = bits;
    hd.samples_per_pixel = channels;
    hd.color_type = channels == 3 ? RstRGBColorType::instance() : RstGrayColorType::instance();
    return hd;
}

// The rows of a written caller buffer without their fill bytes.
std::vector<uint8_t> lines_of(const std::vector<uint8_t>& buffer, uint32_t w, uint32_t h, uint32_t bits,
                              uint32_t channels) {
    // Each row is copied up to its data length only, so fill bytes, which an export may leave in
    // any state, never take part in a comparison.
    const size_t line = (size_t(w) * channels * bits + 7) / 8, stride = stride_of(w, bits, channels);
    std::vector<uint8_t> out;
    for (uint32_t r = 0; r < h; ++r)
        out.insert(out.end(), buffer.begin() + r * stride, buffer.begin() + r * stride + line);
    return out;
}

using Stage = std::function<RstRead*(RstRead*)>;

// Reader over `input`, the stages in order (each over the previous node),
// writer into a caller buffer; the written lines. The output must fit `room`.
std::vector<uint8_t> run_plain_chain(const CallerImage& input, const std::vector<Stage>& stages,
                                     uint32_t* out_width = nullptr, uint32_t* out_height = nullptr) {
    // The reader is given the padded stride, so it steps over the fill bytes between rows.
    RstRead* node = RstReadRawFromByteArray::create(
        input.bytes.data(), header_of(input.width, input.height, input.bits, input.channels), input.stride(),
        false, false);
    EXPECT_NE(node, nullptr);
    for (const Stage& stage : stages) {
        RstRead* next = stage(node);
        EXPECT_NE(next, nullptr);
        // When a stage returns null, the partial chain is ended and the context destroyed; the
        // empty result then fails the caller's comparison.
        if (!next) {
            node->end();
            rst_destroy_context();
            return {};
        }
        node = next;
    }
    // The last node's header gives the output size, which differs from the input after rotation or
    // deskew.
    const RstHeader h(node);
    const uint32_t stride = stride_of(h.width, h.bits_per_sample, h.samples_per_pixel);
    std::vector<uint8_t> buffer(size_t(stride) * h.height);
    // The writer gets exactly height rows at the padded stride of the output, and write() is
    // repeated until it returns 0.
    RstWrite* writer = RstWriteMemory::create(node, buffer.data(), stride, uint32_t(buffer.size()));
    EXPECT_NE(writer, nullptr);
    while (writer->write() != 0) {
    }
    writer->end();
    // The context is destroyed before the export under test runs, so each export starts without
    // nodes from the reference chain.
    rst_destroy_context();
    if (out_width) *out_width = h.width;
    if (out_height) *out_height = h.height;
    return lines_of(buffer, h.width, h.height, h.bits_per_sample, h.samples_per_pixel);
}

Stage swap_stage() {
    // Reverses the samples of each pixel; placed on both sides of a stage, it turns the caller's
    // blue-green-red into red-green-blue for the nodes and back.
    return [](RstRead* u) { return RstReverseChannel::create(u, nullptr); };
}

// Widths around the vector widths, heights odd and even.
const uint32_t kWidths[] = {1, 2, 7, 15, 17, 31, 33, 47, 63, 65, 100, 129};
// Heights odd and even.
const uint32_t kHeights[] = {1, 3, 6};

}  // namespace

TEST(ExportChains, ToneEqualsSwapTwoTablesSwap) {
    std::mt19937 rng(101);
    struct Setting {
        int32_t brightness, contrast, flag;
    } settings[] = {{0, 0, 1}, {0, 0, 0}, {12, 20, 1}, {-40, -60, 0}, {300, 100, 1}, {5, -100, 0}};
    for (uint32_t channels : {1u, 3u})
        for (uint32_t w : kWidths)
            for (const Setting& s : settings) {
                CallerImage img = random_caller_image(rng, w, 3, 8, channels);
                std::vector<Stage> stages;
                if (channels == 3) stages.push_back(swap_stage());
                // The tables live in this iteration and the stages capture them by reference;
                // run_plain_chain uses them before they go out of scope.
                uint8_t bc[256], table[768], highlight[768];
                if (s.brightness != 0 || s.contrast != 0) {
                    pixmill::brightness_contrast_curve(s.brightness, s.contrast, bc);
                    // The 256-entry curve is expanded into the 768-byte table that
                    // RstTransformColorLUT takes.
                    pixmill::triple_curve(bc, table);
                    stages.push_back([&](RstRead* u) { return RstTransformColorLUT::create(u, table, nullptr); });
                }
                // The highlight table is applied in every setting, even when brightness and
                // contrast are both zero.
                pixmill::triple_curve(pixmill::highlight_curve(s.flag != 0), highlight);
                stages.push_back([&](RstRead* u) { return RstTransformColorLUT::create(u, highlight, nullptr); });
                if (channels == 3) stages.push_back(swap_stage());
                const std::vector<uint8_t> expected = run_plain_chain(img, stages);
                // ImageProcessing works in place, so it runs on a copy of the input.
                std::vector<uint8_t> buffer = img.bytes;
                ASSERT_EQ(ImageProcessing(buffer.data(), int32_t(w), 3, 8, int32_t(channels), s.brightness,
                                          s.contrast, s.flag),
                          PIXMILL_OK);
                ASSERT_EQ(lines_of(buffer, w, 3, 8, channels), expected)
                    << channels << " channels, width " << w << ", brightness " << s.brightness;
            }
}

TEST(ExportChains, GreyEqualsSwapAndConversionAndTheWeightedSum) {
    std::mt19937 rng(102);
    for (uint32_t w : kWidths)
        for (uint32_t h : kHeights) {
            CallerImage img = random_caller_image(rng, w, h, 8, 3);
            const std::vector<uint8_t> expected = run_plain_chain(
                img, {swap_stage(), [](RstRead* u) {
                          return RstTransformColorTo::create(u, RstGrayColorType::instance());
                      }});
            std::vector<uint8_t> out(size_t(stride_of(w, 8, 1)) * h);
            ASSERT_EQ(RGB24Gray8(out.data(), img.bytes.data(), int32_t(w), int32_t(h)), PIXMILL_OK);
            const std::vector<uint8_t> got = lines_of(out, w, h, 8, 1);
            ASSERT_EQ(got, expected) << "width " << w << " height " << h;
            // 871, 2929 and 295 are the truncated weights of red, green, blue.
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* p = &img.bytes[y * img.stride() + 3 * x];
                    // The weights sum to 4095; acc is clamped to 1044480 (255 * 4096), then
                    // rounded by adding 2048 and shifting right by 12. Example: all samples 255
                    // give 1044225, plus 2048 is 1046273, shifted is 255. p[2] is red and p[0]
                    // blue in the caller's order.
                    const int32_t acc = 871 * p[2] + 2929 * p[1] + 295 * p[0];
                    ASSERT_EQ(got[y * w + x], (std::min(acc, 1044480) + 2048) >> 12) << x << "," << y;
                }
        }
}

TEST(ExportChains, ThresholdEqualsTheReferenceKernel) {
    std::mt19937 rng(103);
    for (uint32_t w : kWidths)
        for (int32_t t : {0, 1, 127, 128, 200, 254}) {
            CallerImage img = random_caller_image(rng, w, 5, 8, 1);
            // The export must match the threshold node running the reference kernel.
            const std::vector<uint8_t> expected = run_plain_chain(img, {[&](RstRead* u) {
                auto* node = static_cast<RstConvertBits8To1Threshold*>(
                    RstConvertBits8To1Threshold::create(u, uint8_t(t)));
                node->kernel = threshold_line_ref;
                return node;
            }});
            // Output rows hold 1 bit per pixel, padded to 4 bytes.
            std::vector<uint8_t> out(size_t(stride_of(w, 1, 1)) * 5);
            ASSERT_EQ(Gray8bitThreshold(out.data(), img.bytes.data(), int32_t(w), 5, t), PIXMILL_OK);
            ASSERT_EQ(lines_of(out, w, 5, 1, 1), expected) << "width " << w << " threshold " << t;
        }
}

TEST(ExportChains, DitherEqualsAdjustmentAndTheReferenceKernel) {
    std::mt19937 rng(104);
    for (uint32_t w : kWidths)
        for (uint32_t h : {1u, 4u, 7u})
            for (int32_t brightness : {0, 30, -70}) {
                CallerImage img = random_caller_image(rng, w, h, 8, 1);
                const std::vector<uint8_t> expected = run_plain_chain(
                    img, {[&](RstRead* u) {
                              // The dither export is matched by an adjustment carrying only its
                              // brightness (the third argument, the others 0), followed by
                              // single-line diffusion with the reference kernel.
                              return RstColorAdjustment::create(u, ColorAdjustmentPavane(0, 0, brightness, 0));
                          },
                          [](RstRead* u) {
                              auto* node =
                                  static_cast<RstConvertBits8To1EDType1*>(RstConvertBits8To1EDType1::create(u));
                              node->kernel = diffuse_line_ref;
                              node->pairs = false;
                              return node;
                          }});
                std::vector<uint8_t> out(size_t(stride_of(w, 1, 1)) * h);
                ASSERT_EQ(Gray8bitDither(out.data(), img.bytes.data(), int32_t(w), int32_t(h), brightness),
                          PIXMILL_OK);
                ASSERT_EQ(lines_of(out, w, h, 1, 1), expected) << "width " << w << " brightness " << brightness;
            }
}

TEST(ExportChains, RotationEqualsSwapTurnSwap) {
    std::mt19937 rng(105);
    for (uint32_t channels : {1u, 3u})
        for (uint32_t w : {1u, 7u, 17u, 33u, 65u})
            for (int32_t angle : {90, 180, 270}) {
                CallerImage img = random_caller_image(rng, w, 11, 8, channels);
                const bool swap = channels == 3;
                std::vector<Stage> stages;
                if (swap) stages.push_back(swap_stage());
                // Both layouts are compared with the rotation node between two swaps for colour.
                stages.push_back([&](RstRead* u) { return RstRotate90::create(u, angle, true); });
                if (swap) stages.push_back(swap_stage());
                uint32_t ow = 0, oh = 0;
                const std::vector<uint8_t> expected = run_plain_chain(img, stages, &ow, &oh);
                std::vector<uint8_t> buffer = img.bytes;
                // The export turns the image in place, so the buffer must also hold the turned
                // layout: w rows of 11 pixels at their padded stride, when that is larger than the
                // input.
                buffer.resize(std::max(buffer.size(), size_t(stride_of(11, 8, channels)) * w));
                ASSERT_EQ(RotateImage90(buffer.data(), int32_t(w), 11, 8, int32_t(channels), angle), PIXMILL_OK);
                // The size reported by the reference chain is used to strip the fill bytes from
                // the turned rows.
                ASSERT_EQ(lines_of(buffer, ow, oh, 8, channels), expected) << channels << " channels, " << angle;
            }
}

TEST(ExportChains, PageRotationInPlaceEqualsLineBufferedTurnWithinItsBuffer) {
    // Sides of at least one block, so that the export turns tiles: odd
    // widths, rows padded to 4 bytes, non-square both ways; guard bytes
    // around the caller's buffer, which holds exactly the larger layout.
    std::mt19937 rng(107);
    struct Size {
        uint32_t w, h;
    } sizes[] = {{200, 200}, {201, 203}, {203, 401}, {611, 205}, {257, 1001}};
    // Guard bytes on each side, set to 0xA5, must still be 0xA5 after the export.
    constexpr size_t kGuard = 64;
    for (uint32_t channels : {1u, 3u})
        for (const Size& sz : sizes)
            for (int32_t angle : {90, 270}) {
                CallerImage img = random_caller_image(rng, sz.w, sz.h, 8, channels);
                uint32_t ow = 0, oh = 0;
                const std::vector<uint8_t> expected = run_plain_chain(
                    img, {[&](RstRead* u) { return RstRotate90::create(u, angle, false); }}, &ow, &oh);
                // Exactly the larger of the input layout and the turned layout (sz.w rows of sz.h
                // pixels). Example: 611 by 205 grey needs 612 * 205 = 125460 bytes as input but
                // 208 * 611 = 127088 turned, so the turned size is used.
                const size_t bytes = std::max(img.bytes.size(), size_t(stride_of(sz.h, 8, channels)) * sz.w);
                std::vector<uint8_t> buffer(bytes + 2 * kGuard, 0xA5);
                std::copy(img.bytes.begin(), img.bytes.end(), buffer.begin() + kGuard);
                ASSERT_EQ(RotateImage90(buffer.data() + kGuard, int32_t(sz.w), int32_t(sz.h), 8, int32_t(channels),
                                        angle),
                          PIXMILL_OK);
                const std::vector<uint8_t> written(buffer.begin() + kGuard, buffer.end() - kGuard);
                EXPECT_EQ(lines_of(written, ow, oh, 8, channels), expected)
                    << channels << " channels, " << sz.w << "x" << sz.h << " @" << angle;
                EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + kGuard, [](uint8_t b) { return b == 0xA5; }));
                EXPECT_TRUE(std::all_of(buffer.end() - kGuard, buffer.end(), [](uint8_t b) { return b == 0xA5; }));
            }
}

TEST(ExportChains, DeskewEqualsSwapDeskewSwap) {
    std::mt19937 rng(106);
    struct Box {
        int32_t left, top, width, height, top_offset, left_offset;
    } boxes[] = {{3, 2, 60, 41, 4, 40}, {0, 0, 71, 53, 66, 6}, {5, 1, 33, 65, 2, 63}, {1, 3, 40, 30, 0, 30}};
    for (uint32_t channels : {1u, 3u})
        for (const Box& b : boxes) {
            CallerImage img = random_caller_image(rng, 77, 69, 8, channels);
            // The export takes a width and height, while the box takes inclusive right and bottom
            // edges. Example: left 3 and width 60 give right 62.
            RstDeskewBox box{b.left, b.top, b.left + b.width - 1, b.top + b.height - 1, b.top_offset, b.left_offset, 1};
            const bool swap = channels == 3;
            std::vector<Stage> stages;
            if (swap) stages.push_back(swap_stage());
            stages.push_back([&](RstRead* u) { return RstClipAndDeskew::create(u, box); });
            if (swap) stages.push_back(swap_stage());
            uint32_t ow = 0, oh = 0;
            const std::vector<uint8_t> expected = run_plain_chain(img, stages, &ow, &oh);
            // Output room is a square whose side is the box's width plus its height; only the ow
            // by oh rows the reference chain reports are compared.
            const int32_t side = b.width + b.height;
            std::vector<uint8_t> out(size_t(stride_of(side, 8, channels)) * side);
            int32_t w = 0, h = 0;
            ASSERT_EQ(ClipDeskewImage(img.bytes.data(), 77, 69, 8, int32_t(channels), out.data(), b.left, b.top,
                                      b.width, b.height, b.top_offset, b.left_offset, &w, &h),
                      PIXMILL_OK);
            // The size the export reports through w and h must equal the reference chain's.
            ASSERT_EQ(uint32_t(w), ow);
            ASSERT_EQ(uint32_t(h), oh);
            ASSERT_EQ(lines_of(out, ow, oh, 8, channels), expected) << channels << " channels, box " << b.width;
        }
}
