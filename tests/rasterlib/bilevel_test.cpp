// Error diffusion and threshold: exact arithmetic, node behaviour, and the fast
// kernels against the reference loops.
#include <gtest/gtest.h>

#include "bilevel/bits8to1.h"
#include "chain_helpers.h"

using namespace rst_test;

namespace {

// Builds a one-sample 8-bit image from rows of values; the width comes from the first row, so
// every row must have the same length.
Image grey_rows(std::vector<std::vector<uint8_t>> rows) {
    Image img{make_header(uint32_t(rows[0].size()), uint32_t(rows.size()), 8, 1), {}};
    for (auto& r : rows) img.bytes.insert(img.bytes.end(), r.begin(), r.end());
    return img;
}

// Runs `img` through the error-diffusion node; setting kernel and pairs after create lets one node
// be compared with different line kernels, and end() releases the chain once drained.
Image dither(const Image& img, DiffuseLineFn kernel, bool pairs = true) {
    RstRead* r = reader_over(img);
    auto* ed = static_cast<RstConvertBits8To1EDType1*>(RstConvertBits8To1EDType1::create(r));
    ed->kernel = kernel;
    ed->pairs = pairs;
    Image out = drain(ed);
    ed->end();
    return out;
}

// Same pattern for the threshold node with threshold `t` and the chosen line kernel.
Image threshold(const Image& img, uint8_t t, ThresholdLineFn kernel) {
    RstRead* r = reader_over(img);
    auto* node = static_cast<RstConvertBits8To1Threshold*>(RstConvertBits8To1Threshold::create(r, t));
    node->kernel = kernel;
    Image out = drain(node);
    node->end();
    return out;
}

struct Bilevel : ::testing::Test {
    // Every test ends by destroying the pipeline context.
    void TearDown() override { rst_destroy_context(); }
};

}  // namespace

TEST_F(Bilevel, DiffusionOfMidGreyFollowsTheRoundingRule) {
    // 128 sets the first bit (error -127); the right neighbour gets
    // round(-889 / 16) = -56, so 128 - 56 = 72 stays clear.
    Image out = dither(grey_rows({{128, 128, 128}}), diffuse_line_ref);
    ASSERT_EQ(out.bytes.size(), 1u);
    // Bits run from the most significant end: 0xA0 masked to three bits is 101, so the third pixel
    // is set again once the error has been spent.
    EXPECT_EQ(out.bytes[0] & 0xE0, 0xA0);
    EXPECT_EQ(out.bytes[0] & 0x1F, 0) << "bits beyond the width are 0";
}

TEST_F(Bilevel, DiffusionErrorCellsMatchHandComputation) {
    // Error cells are offset by one: pixel x sends its shares to cells x, x + 1 and x + 2 of next
    // (below-left, below, below-right), so two pixels need four cells.
    int32_t cur[4] = {0, 0, 0, 0}, next[4] = {0, 0, 0, 0};
    uint8_t in[2] = {128, 0}, out[1];
    diffuse_line_ref(in, 2, cur, next, out);
    // Pixel 0: v = -127: r7 = -56, r3 = -24, r5 = -40, rest = -7.
    // Pixel 1: v = -56:  r7 = -25, r3 = -11, r5 = -18, rest = -2.
    EXPECT_EQ(next[0], -24);
    EXPECT_EQ(next[1], -40 - 11);
    EXPECT_EQ(next[2], -7 - 18);
    EXPECT_EQ(next[3], -2);
    // Only the first pixel is set.
    EXPECT_EQ(out[0], 0x80);
    int32_t cur2[4] = {0, 0, 0, 0}, next2[4] = {0, 0, 0, 0};
    diffuse_line_fast(in, 2, cur2, next2, out);
    // The fast kernel must leave the same error cells, not only the same bits.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(next2[i], next[i]) << i;
}

TEST_F(Bilevel, DiffusionOfBlackAndWhiteCarriesNoError) {
    // Ten pixels take two bytes a row: white sets all ten bits (0xff, 0xc0) and the six fill bits
    // stay 0; black leaves every bit clear, so neither case builds up error.
    Image white = dither(grey_rows({std::vector<uint8_t>(10, 255), std::vector<uint8_t>(10, 255)}), diffuse_line_fast);
    EXPECT_EQ(white.bytes, (std::vector<uint8_t>{0xff, 0xc0, 0xff, 0xc0}));
    Image black = dither(grey_rows({std::vector<uint8_t>(10, 0), std::vector<uint8_t>(10, 0)}), diffuse_line_fast);
    EXPECT_EQ(black.bytes, (std::vector<uint8_t>(4, 0)));
}

TEST_F(Bilevel, FastDiffusionEqualsReferenceOnRandomImages) {
    std::mt19937 rng(11);
    // Widths on both sides of multiples of 8 cover full and partial last bytes.
    for (uint32_t width : {1u, 2u, 7u, 8u, 9u, 31u, 33u, 64u, 101u, 257u}) {
        for (uint32_t height : {1u, 2u, 17u}) {
            Image img = random_image(rng, width, height, 8, 1);
            Image ref = dither(img, diffuse_line_ref);
            EXPECT_EQ(dither(img, diffuse_line_fast).bytes, ref.bytes) << "pairs, width " << width << " x " << height;
            // Paired and single-line processing must both give the reference bytes.
            EXPECT_EQ(dither(img, diffuse_line_fast, false).bytes, ref.bytes) << "single, width " << width;
        }
    }
    // Flat mid-tones make long error chains.
    Image flat = grey_rows(std::vector<std::vector<uint8_t>>(9, std::vector<uint8_t>(77, 127)));
    EXPECT_EQ(dither(flat, diffuse_line_fast).bytes, dither(flat, diffuse_line_ref).bytes);
}

// The two-line kernel alone against two reference lines: widths around its
// 8-pixel steps, samples at odd addresses, random incoming errors (some
// beyond the tabulated range), guard bytes around every output and around
// the error cells it assigns.
TEST_F(Bilevel, TwoLineKernelEqualsTwoReferenceLines) {
    std::mt19937 rng(21);
    const uint8_t kGuard = 0xA5;
    const int32_t kCellGuard = 0x5A5A5A5A;
    for (uint32_t w : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 24u, 25u, 63u, 65u, 1001u}) {
        const uint32_t bytes = (w + 7) / 8;
        std::vector<uint8_t> in(2 * w + 3);
        for (auto& v : in) v = uint8_t(rng());
        const uint8_t* in0 = in.data() + 1;
        const uint8_t* in1 = in.data() + w + 2;
        std::vector<int32_t> cur(w + 2);
        // Incoming errors lie in -600..600, then one randomly chosen cell is set to 3000.
        for (auto& e : cur) e = int32_t(rng() % 1201) - 600;
        cur[rng() % (w + 2)] = 3000;
        std::vector<int32_t> ref_cur = cur, ref_mid(w + 2, 0), ref_next(w + 2, 0);
        std::vector<uint8_t> ref0(bytes), ref1(bytes);
        diffuse_line_ref(in0, w, ref_cur.data(), ref_mid.data(), ref0.data());
        diffuse_line_ref(in1, w, ref_mid.data(), ref_next.data(), ref1.data());
        // Error rows get w + 4 cells and are passed one cell in, so the w + 2 cells the kernel may
        // touch are framed by a guard cell at each end.
        std::vector<int32_t> e1(w + 4, kCellGuard), e2(w + 4, kCellGuard);
        // Output rows likewise get one guard byte on each side.
        std::vector<uint8_t> out0(bytes + 2, kGuard), out1(bytes + 2, kGuard);
        diffuse_two_lines_fast(in0, in1, w, cur.data(), e1.data() + 1, e2.data() + 1, out0.data() + 1,
                               out1.data() + 1);
        EXPECT_TRUE(std::equal(ref0.begin(), ref0.end(), out0.begin() + 1)) << w;
        EXPECT_TRUE(std::equal(ref1.begin(), ref1.end(), out1.begin() + 1)) << w;
        EXPECT_EQ(out0.front(), kGuard) << w;
        EXPECT_EQ(out0.back(), kGuard) << w;
        EXPECT_EQ(out1.front(), kGuard) << w;
        EXPECT_EQ(out1.back(), kGuard) << w;
        // Cells 1 to w of the last line are what the next line reads.
        EXPECT_TRUE(std::equal(ref_next.begin() + 1, ref_next.end() - 1, e2.begin() + 2)) << w;
        EXPECT_EQ(e1.front(), kCellGuard) << w;
        EXPECT_EQ(e1.back(), kCellGuard) << w;
        EXPECT_EQ(e2.front(), kCellGuard) << w;
        EXPECT_EQ(e2.back(), kCellGuard) << w;
    }
}

// Incoming errors span -6000..6000, far wider than in the tests above.
TEST_F(Bilevel, ErrorsOutsideTheTabulatedRangeAreComputed) {
    const uint32_t w = 19;
    std::mt19937 rng(8);
    std::vector<uint8_t> in0(w), in1(w), out_ref(3), out_fast(3), out_pair0(3), out_pair1(3), out_ref1(3);
    for (auto& v : in0) v = uint8_t(rng());
    for (auto& v : in1) v = uint8_t(rng());
    std::vector<int32_t> cur(w + 2);
    for (auto& e : cur) e = int32_t(rng() % 12001) - 6000;
    std::vector<int32_t> next_ref(w + 2, 0), next2_ref(w + 2, 0), cur_copy = cur;
    diffuse_line_ref(in0.data(), w, cur_copy.data(), next_ref.data(), out_ref.data());
    std::vector<int32_t> next_mid = next_ref;
    diffuse_line_ref(in1.data(), w, next_mid.data(), next2_ref.data(), out_ref1.data());
    // Starting values of 99 here and 7 in e1 and e2 make the comparisons pass only if the fast
    // kernels assign cells 1 to w rather than add to them; the reference rows start at 0.
    std::vector<int32_t> next_fast(w + 2, 99);
    diffuse_line_fast(in0.data(), w, cur.data(), next_fast.data(), out_fast.data());
    EXPECT_EQ(out_fast, out_ref);
    EXPECT_TRUE(std::equal(next_fast.begin() + 1, next_fast.end() - 1, next_ref.begin() + 1));
    std::vector<int32_t> e1(w + 2, 7), e2(w + 2, 7);
    // The paired kernel starts from the same incoming errors as the single fast call above; both
    // its output lines and the errors it leaves for the line after are checked.
    diffuse_two_lines_fast(in0.data(), in1.data(), w, cur.data(), e1.data(), e2.data(), out_pair0.data(),
                           out_pair1.data());
    EXPECT_EQ(out_pair0, out_ref);
    EXPECT_EQ(out_pair1, out_ref1);
    EXPECT_TRUE(std::equal(e2.begin() + 1, e2.end() - 1, next2_ref.begin() + 1));
}

TEST_F(Bilevel, SkippingAdvancesTheErrorState) {
    std::mt19937 rng(3);
    Image img = random_image(rng, 37, 6, 8, 1);
    Image all = dither(img, diffuse_line_fast);
    Image ref = dither(img, diffuse_line_ref);
    EXPECT_EQ(all.bytes, ref.bytes);
    RstRead* ed = RstConvertBits8To1EDType1::create(reader_over(img));
    EXPECT_EQ(ed->skip(3), 3);
    std::vector<uint8_t> line(5);
    ASSERT_EQ(ed->read(line.data()), 5);
    EXPECT_TRUE(std::equal(line.begin(), line.end(), all.bytes.begin() + 15));
    // After reset the node dithers again from the first line with its error state cleared.
    ed->reset();
    Image again = drain(ed);
    EXPECT_EQ(again.bytes, all.bytes) << "a reset image dithers as the first pass";
    ed->end();
}

TEST_F(Bilevel, ThresholdBoundaries) {
    Image img = grey_rows({{0, 1, 127, 128, 254, 255, 0, 200, 3}});
    // A bit is 1 only when the sample is above the threshold: at 0 every non-zero sample is set
    // (0x7d then 0x80 for the ninth pixel), at 254 only the 255 in pixel 5 (0x04).
    EXPECT_EQ(threshold(img, 0, threshold_line_ref).bytes, (std::vector<uint8_t>{0x7d, 0x80}));
    EXPECT_EQ(threshold(img, 254, threshold_line_ref).bytes, (std::vector<uint8_t>{0x04, 0x00}));
    EXPECT_EQ(threshold(img, 128, threshold_line_ref).bytes, (std::vector<uint8_t>{0x0d, 0x00}))
        << "a sample equal to the threshold is dark";
    RstRead* r = reader_over(img);
    // With threshold 255 no sample could be above it, and create throws RST_E_ARGUMENT.
    EXPECT_EQ(thrown_code([&] { RstConvertBits8To1Threshold::create(r, 255); }), RST_E_ARGUMENT);
    // The reader is still ended by the test after the refused create.
    r->end();
}

TEST_F(Bilevel, FastThresholdEqualsReferenceOnRandomImagesAndUnalignedLines) {
    std::mt19937 rng(5);
    // Each fast threshold variant is checked against the reference kernel.
    for (ThresholdLineFn variant : threshold_line_variants()) {
        for (uint32_t width : {1u, 8u, 15u, 16u, 17u, 33u, 63u, 130u, 511u, 513u}) {
            Image img = random_image(rng, width, 5, 8, 1);
            for (int t : {0, 1, 100, 127, 128, 200, 254})
                EXPECT_EQ(threshold(img, uint8_t(t), variant).bytes,
                          threshold(img, uint8_t(t), threshold_line_ref).bytes)
                    << "width " << width << " threshold " << t;
        }
        // Raw samples read from offsets 0, 1 and 2, so the kernels meet unaligned input; 73
        // samples leave a partial final chunk.
        std::vector<uint8_t> raw(8 * 73 + 3);
        for (auto& b : raw) b = uint8_t(rng());
        for (size_t offset = 0; offset < 3; ++offset) {
            uint8_t fast[73], ref[73];
            variant(raw.data() + offset, 73, 90, fast);
            threshold_line_ref(raw.data() + offset, 73, 90, ref);
            EXPECT_EQ(0, std::memcmp(fast, ref, 73)) << "offset " << offset;
        }
    }
}

TEST_F(Bilevel, BilevelUpstreamPassesThroughBothFactories) {
    std::mt19937 rng(1);
    Image img = random_image(rng, 12, 2, 1, 1);
    RstRead* r = reader_over(img);
    // One-bit input needs no conversion, so both factories hand back the reader itself.
    EXPECT_EQ(RstConvertBits8To1EDType1::create(r), r);
    EXPECT_EQ(RstConvertBits8To1Threshold::create(r, 9), r);
    // Being passed through leaves the reader unheld, so the test still owns it and ends it.
    EXPECT_EQ(r->hold_state(), RstRoot::Free);
    r->end();
}

TEST_F(Bilevel, FormatsOtherThanGreyAreRefused) {
    std::mt19937 rng(1);
    Image img = random_image(rng, 4, 2, 8, 3);
    RstRead* r = reader_over(img);
    // Three-sample input is refused with RST_E_FORMAT by both factories, and a null upstream with
    // RST_E_ARGUMENT.
    EXPECT_EQ(thrown_code([&] { RstConvertBits8To1EDType1::create(r); }), RST_E_FORMAT);
    EXPECT_EQ(thrown_code([&] { RstConvertBits8To1Threshold::create(r, 5); }), RST_E_FORMAT);
    EXPECT_EQ(thrown_code([&] { RstConvertBits8To1EDType1::create(nullptr); }), RST_E_ARGUMENT);
    r->end();
}
