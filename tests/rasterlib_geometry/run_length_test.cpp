// Run-length nodes: the worked values, agreement with the raw-line nodes on
// random images, and refusal of lines outside the forms.
#include <gtest/gtest.h>

#include <random>

#include "geometry/clip.h"
#include "geometry/rotate90.h"
#include "geometry/run_length.h"
#include "rasterlib_color/raster_test_support.h"
#include "rasterlib_geometry/run_length_support.h"

namespace {

using rst_rle_test::kEnd;
using rst_rle_test::Line;
using rst_rle_test::LineSource;
using rst_rle_test::rle_header;
using rst_rle_test::rle1_bytes;

// Tests of the run-length nodes. Form-15 lines hold pairs of inclusive start and end pixels and
// end with two kEnd words. Value-form (RST_LINE_RLEN) lines hold triples of value, start and end
// and end with 0, kEnd, kEnd. The nodes are checked against hand-worked lines, against the raw
// 1-bit nodes on random images (expanding their output with decode_rle1), and with malformed
// lines, which must throw RST_E_FORMAT with a report naming the method that refused them.
class RunLengthTest : public rst_test::PipelineTest {};

// Any word past line_bytes() that no longer equals this value was written by the node beyond its
// declared line size.
constexpr uint32_t kGuard = 0xC5C5C5C5u;

// Every line a node delivers, read into a buffer of exactly line_bytes()
// followed by guard words that must stay untouched.
std::vector<Line> ReadLines(RstRead* node, uint32_t ints_per_run = 2) {
    // Reads until read returns 0. Each byte count must be a whole number of runs (8 bytes for
    // pairs, 12 for triples), since the end mark is itself one run's size. The buffer is refilled
    // with guard words before every read, so a stale word from an earlier line can't pass for a
    // fresh one.
    std::vector<Line> lines;
    const int32_t bytes = node->line_bytes();
    EXPECT_EQ(bytes % 4, 0);
    std::vector<uint32_t> buffer(size_t(bytes) / 4 + 4, kGuard);
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), kGuard);
        const int32_t got = node->read(buffer.data());
        for (size_t i = size_t(bytes) / 4; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], kGuard) << "written past line_bytes()";
        if (got == 0)
            break;
        EXPECT_EQ(got % (4 * ints_per_run), 0);
        // The copied line includes the end mark, so expected lines built with L or L16 compare
        // word for word.
        lines.emplace_back(buffer.begin(), buffer.begin() + got / 4);
    }
    return lines;
}

RstRead* Source15(uint32_t width, std::vector<Line> lines) {
    const uint32_t height = uint32_t(lines.size());
    // rle1_bytes gives the largest form-15 line: width 10 gives (11 / 2) * 8 + 8 = 48 bytes, five
    // runs plus the end mark.
    return LineSource::create(rle_header(width, height), std::move(lines), rle1_bytes(width));
}

template <class Fn>
int32_t ThrownCode(Fn&& fn) {
    try {
        fn();
    } catch (const RstStatus& s) {
        return s.code;
    }
    return RST_OK;
}

// L({}) is an empty line of just the two end-mark words.
Line L(std::initializer_list<uint32_t> runs) {
    Line line(runs);
    line.push_back(kEnd);
    line.push_back(kEnd);
    return line;
}

Line L16(std::initializer_list<uint32_t> runs) {
    Line line(runs);
    line.insert(line.end(), {0, kEnd, kEnd});
    return line;
}

// --- worked values -------------------------------------------------------------

TEST_F(RunLengthTest, ClipWidthWorkedValues) {
    // Clipping to left 4, width 6 keeps pixels 4..9. Run 2..5 is cut to 4..5, which becomes 0..1,
    // and run 9..12 is cut to 9..9, which becomes 5..5.
    RstRead* node = RstClip::create(Source15(20, {L({2, 5, 9, 12})}), 4, 0, 6, 1);
    ASSERT_TRUE(node);
    EXPECT_EQ(RstHeader(node).width, 6u);
    EXPECT_EQ(ReadLines(node), std::vector<Line>{L({0, 1, 5, 5})});
    node->end();

    // Past the right edge: the output is cut at the image's edge.
    node = RstClipWidthRLE::create(Source15(20, {L({2, 5, 9, 12, 18, 19})}), 9, 100);
    ASSERT_TRUE(node);
    EXPECT_EQ(RstHeader(node).width, 11u);
    EXPECT_EQ(ReadLines(node), std::vector<Line>{L({0, 3, 9, 10})});
    node->end();

    RstRead* src = Source15(20, {L({1, 1})});
    // A clip covering the whole image returns the upstream itself rather than a new node.
    EXPECT_EQ(RstClip::create(src, 0, 0, 20, 1), src);
    EXPECT_EQ(RstClipWidth::create(src, 0, 20), src);
    src->end();
}

TEST_F(RunLengthTest, ClipWidthValuesWorkedValue) {
    // One 8-bit value run, 77 over pixels 3..10. Clipping pixels 5..8 keeps the value and gives
    // 0..3. The line size 12 * 12 + 12 = 156 allows twelve triples plus the end mark.
    RstRead* src = LineSource::create(rle_header(12, 1, RST_LINE_RLEN, 8), {L16({77, 3, 10})}, 12 * 12 + 12);
    RstRead* node = RstClip::create(src, 5, 0, 4, 1);
    ASSERT_TRUE(node);
    EXPECT_EQ(RstHeader(node).width, 4u);
    EXPECT_EQ(ReadLines(node, 3), std::vector<Line>{L16({77, 0, 3})});
    node->end();
}

TEST_F(RunLengthTest, ClipHeightKeepsWholeLines) {
    // Clipping rows 1..2 at full width passes those lines through unchanged.
    RstRead* node = RstClip::create(Source15(10, {L({0, 0}), L({1, 1}), L({2, 2}), L({3, 3})}), 0, 1, 10, 2);
    ASSERT_TRUE(node);
    EXPECT_EQ(RstHeader(node).height, 2u);
    EXPECT_EQ(ReadLines(node), (std::vector<Line>{L({1, 1}), L({2, 2})}));
    node->end();
}

TEST_F(RunLengthTest, InvertWorkedValues) {
    const struct {
        // Complements within width 10: each run and gap swaps roles, so an empty line becomes
        // 0..9, a full line becomes empty, and five alternate pixels become the other five.
        Line in, out;
    } cases[] = {
        {L({0, 3}), L({4, 9})},
        {L({}), L({0, 9})},
        {L({2, 9}), L({0, 1})},
        {L({0, 9}), L({})},
        {L({0, 0, 2, 2, 4, 4, 6, 6, 8, 8}), L({1, 1, 3, 3, 5, 5, 7, 7, 9, 9})},
    };
    for (const auto& c : cases) {
        RstRead* node = RstPixelNotRLE::create(Source15(10, {c.in}));
        ASSERT_TRUE(node);
        EXPECT_EQ(ReadLines(node), std::vector<Line>{c.out});
        node->end();
    }
}

// The complement has one run more than its line: a source whose line size
// just fits its own lines must not make the inverter write past its own.
TEST_F(RunLengthTest, InversionFitsItsLineSize) {
    // The source's 16 bytes hold run 2..3 and the end mark. The complement 0..1, 4..9 needs 24
    // bytes, so the inverter must declare at least rle1_bytes(10) = 48 instead of copying the
    // source's size.
    RstRead* node = RstPixelNotRLE::create(LineSource::create(rle_header(10, 1), {L({2, 3})}, 16));
    ASSERT_TRUE(node);
    EXPECT_GE(node->line_bytes(), rle1_bytes(10));
    EXPECT_EQ(ReadLines(node), std::vector<Line>{L({0, 1, 4, 9})});
    node->end();
}

TEST_F(RunLengthTest, RotateWorkedValues) {
    // Source: 3 wide and 2 high, row 0 full and row 1 empty. At 90 (and 450) the full row lands in
    // column 1 of the 2-wide output; at 270 and -90 it lands in column 0; at 180 the rows swap.
    const struct {
        int32_t angle;
        std::vector<Line> out;
    } cases[] = {
        {90, {L({1, 1}), L({1, 1}), L({1, 1})}},
        {270, {L({0, 0}), L({0, 0}), L({0, 0})}},
        {-90, {L({0, 0}), L({0, 0}), L({0, 0})}},
        {450, {L({1, 1}), L({1, 1}), L({1, 1})}},
        {180, {L({}), L({0, 2})}},
    };
    for (const auto& c : cases) {
        RstRead* node = RstRotate90RLE::create(Source15(3, {L({0, 2}), L({})}), c.angle);
        ASSERT_TRUE(node);
        const RstHeader h(node);
        EXPECT_EQ(h.width, c.angle == 180 ? 3u : 2u) << c.angle;
        EXPECT_EQ(h.line_format, RST_LINE_RLE1);
        EXPECT_EQ(ReadLines(node), c.out) << c.angle;
        node->end();
    }
    RstRead* src = Source15(3, {L({0, 2}), L({})});
    EXPECT_EQ(RstRotate90RLE::create(src, 360), src);
    src->end();
}

TEST_F(RunLengthTest, RotateSkipAndReset) {
    // With the third argument true, a form-15 source gets the run-length rotator. At 270 the
    // diagonal (0,0), (1,1), (2,2) of a 4 × 3 image moves to (0,3), (1,2), (2,1). Skipping two of
    // the four output rows leaves 1..1 and 0..0. A skip at the end returns 0, and reset restarts
    // all four lines.
    RstRead* node = RstRotate90::create(Source15(4, {L({0, 0}), L({1, 1}), L({2, 2})}), 270, true);
    ASSERT_NE(dynamic_cast<RstRotate90RLE*>(node), nullptr);
    EXPECT_EQ(node->skip(0), 0);
    EXPECT_EQ(node->skip(2), 2);
    EXPECT_EQ(ReadLines(node), (std::vector<Line>{L({1, 1}), L({0, 0})}));
    EXPECT_EQ(node->skip(5), 0);
    node->reset();
    EXPECT_EQ(ReadLines(node).size(), 4u);
    node->end();
}

// Each case pairs a header with a creation, the expected code and the report text. The source
// always serves two empty lines with a 64-byte line size. Argument errors are a zero width, a left
// edge at the width, and angle 45. Format errors come from the wrong line form, 8-bit form-15
// lines, float samples and 12-bit values.
TEST_F(RunLengthTest, RefusedCreations) {
    rst_test::ReportRecorder reports;
    const RstHeader rle = rle_header(10, 2);
    const RstHeader grey_rle = rle_header(10, 2, RST_LINE_RLE1, 8);
    const RstHeader values = rle_header(10, 2, RST_LINE_RLEN, 8);
    RstHeader float_values = values;
    float_values.sample_format = RST_SAMPLE_FLOAT;
    const RstHeader odd_values = rle_header(10, 2, RST_LINE_RLEN, 12);
    const struct {
        const RstHeader* header;
        std::function<RstRead*(RstRead*)> create;
        int32_t code;
        const char* text;
    } cases[] = {
        {&rle, [](RstRead* u) { return RstClipWidthRLE::create(u, 0, 0); }, RST_E_ARGUMENT, "RstClipWidthRLE::create()"},
        {&rle, [](RstRead* u) { return RstClipWidthRLE::create(u, 10, 1); }, RST_E_ARGUMENT, "RstClipWidthRLE::create()"},
        {&values, [](RstRead* u) { return RstClipWidthRLE::create(u, 1, 2); }, RST_E_FORMAT, "RstClipWidthRLE::create()"},
        {&rle, [](RstRead* u) { return RstClipWidthRLEN<uint8_t>::create(u, 1, 2); }, RST_E_FORMAT,
         "RstClipWidthRLEN::create()"},
        {&grey_rle, [](RstRead* u) { return RstClipHeightRLE::create(u, 1, 1); }, RST_E_FORMAT,
         "RstClipHeightRLE::create()"},
        {&rle, [](RstRead* u) { return RstClipHeightRLEN::create(u, 1, 1); }, RST_E_FORMAT,
         "RstClipHeightRLEN::create()"},
        {&float_values, [](RstRead* u) { return RstClip::create(u, 1, 0, 2, 2); }, RST_E_FORMAT, "RstClip::create()"},
        {&odd_values, [](RstRead* u) { return RstClip::create(u, 1, 1, 2, 1); }, RST_E_FORMAT, "RstClip::create()"},
        {&grey_rle, [](RstRead* u) { return RstPixelNotRLE::create(u); }, RST_E_FORMAT, "RstPixelNotRLE::create()"},
        {&rle, [](RstRead* u) { return RstRotate90RLE::create(u, 45); }, RST_E_ARGUMENT, "RstRotate90RLE::create()"},
        {&grey_rle, [](RstRead* u) { return RstRotate90RLE::create(u, 90); }, RST_E_FORMAT, "RstRotate90RLE::create()"},
        {&grey_rle, [](RstRead* u) { return RstRotate90::create(u, 90, false); }, RST_E_FORMAT,
         "RstRotate90RLE::create()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rst_test::CodeOf(LineSource::create(*c.header, {L({}), L({})}, 64), c.create), c.code) << c.text;
        EXPECT_EQ(reports.last(), c.text);
    }
    // With a null upstream, creation throws rather than returning, so ThrownCode catches the code.
    EXPECT_EQ(ThrownCode([] { RstPixelNotRLE::create(nullptr); }), RST_E_ARGUMENT);
    EXPECT_EQ(ThrownCode([] { RstRotate90RLE::create(nullptr, 90); }), RST_E_ARGUMENT);
    EXPECT_EQ(ThrownCode([] { RstClipHeightRLEN::create(nullptr, 0, 1); }), RST_E_ARGUMENT);
}

// --- the same image as the raw-line nodes ---------------------------------------

rst_test::Image RandomBits(std::mt19937& rng, uint32_t w, uint32_t h) {
    // Runs of random lengths, sparse and dense rows alike.
    std::uniform_int_distribution<int> density(0, 9);
    // Each pixel is set independently with probability 4 in 10; x plays no part.
    return rst_test::MakeImage(w, h, 1, 1, [&](uint32_t x, uint32_t, uint32_t) {
        (void)x;
        return uint8_t(density(rng) < 4);
    });
}

std::vector<Line> Encode(const rst_test::Image& img) {
    return rst_rle_test::encode_rle1(img.data.data(), img.width, img.height, img.line_bytes());
}

RstRead* RleSourceOf(const rst_test::Image& img) { return Source15(img.width, Encode(img)); }

// The run-length node's lines expanded into raw rows.
rst_test::Image Expand(RstRead* node) {
    // Fails if the node delivers a different number of lines than its height, or any line that
    // count_runs_rle1 rejects with a negative count. The rows are decoded only when the count
    // matches; otherwise the zero image left in place makes the caller's comparison fail.
    const RstHeader h(node);
    rst_test::Image out = rst_test::MakeImage(h.width, h.height, 1, 1);
    const std::vector<Line> lines = ReadLines(node);
    node->end();
    EXPECT_EQ(lines.size(), size_t(h.height));
    for (const Line& line : lines) {
        const int64_t runs = rst_rle::count_runs_rle1(reinterpret_cast<const uint8_t*>(line.data()),
                                                      line.size() * 4, h.width);
        EXPECT_GE(runs, 0) << "a delivered line is outside the form";
    }
    if (lines.size() == size_t(h.height))
        out.data = rst_rle_test::decode_rle1(lines, h.width);
    return out;
}

// Widths on either side of byte and 32-bit word boundaries, where packing and run ends are easiest
// to get wrong.
const uint32_t kAwkwardWidths[] = {1, 2, 7, 8, 9, 31, 33, 63, 65, 100, 257};

TEST_F(RunLengthTest, RotationEqualsRawRotation) {
    std::mt19937 rng(7);
    for (uint32_t w : kAwkwardWidths) {
        const uint32_t h = 1 + rng() % 70;
        const rst_test::Image img = RandomBits(rng, w, h);
        for (int32_t angle : {90, 180, 270}) {
            const rst_test::Image raw = rst_test::Drain(RstRotate90::create(rst_test::MakeSource(img), angle, false));
            // The same random image through the raw rotator and through the run-length one, which
            // must agree bit for bit, padding included.
            const rst_test::Image rle = Expand(RstRotate90::create(RleSourceOf(img), angle, true));
            ASSERT_EQ(rle.width, raw.width) << w << "x" << h << " " << angle;
            ASSERT_EQ(rle.height, raw.height);
            EXPECT_EQ(rle.data, raw.data) << w << "x" << h << " " << angle;
        }
    }
}

TEST_F(RunLengthTest, ClipEqualsRawClip) {
    std::mt19937 rng(11);
    for (uint32_t w : kAwkwardWidths) {
        const uint32_t h = 1 + rng() % 40;
        const rst_test::Image img = RandomBits(rng, w, h);
        for (int i = 0; i < 6; ++i) {
            const uint32_t left = rng() % w, top = rng() % h;
            // Clip sizes up to 3 past the image, so many clips are cut at the right or bottom
            // edge.
            const uint32_t cw = 1 + rng() % (w + 3), ch = 1 + rng() % (h + 3);
            const rst_test::Image raw = rst_test::Drain(RstClip::create(rst_test::MakeSource(img), left, top, cw, ch));
            const rst_test::Image rle = Expand(RstClip::create(RleSourceOf(img), left, top, cw, ch));
            ASSERT_EQ(rle.width, raw.width);
            ASSERT_EQ(rle.height, raw.height);
            EXPECT_EQ(rle.data, raw.data) << w << "x" << h << " at " << left << "," << top << " " << cw << "x" << ch;
        }
    }
}

TEST_F(RunLengthTest, InversionEqualsInvertedBits) {
    std::mt19937 rng(13);
    for (uint32_t w : kAwkwardWidths) {
        const rst_test::Image img = RandomBits(rng, w, 9);
        const rst_test::Image inverted = rst_test::MakeImage(
            w, 9, 1, 1, [&](uint32_t x, uint32_t y, uint32_t) { return uint8_t(!img.bit(x, y)); });
        // Inverting the runs must equal the packed image with every bit flipped, fill bits of the
        // last byte left zero.
        EXPECT_EQ(Expand(RstPixelNotRLE::create(RleSourceOf(img))).data, inverted.data) << w;
    }
}

TEST_F(RunLengthTest, ValueClipEqualsCutRuns) {
    std::mt19937 rng(17);
    for (uint32_t bits : {8u, 16u, 32u}) {
        const uint32_t w = 41;
        Line line;
        // Random triples with values masked to the bit depth, starts 0..2 gaps apart and lengths
        // 1..5, cut at pixel 40.
        for (uint32_t x = rng() % 3; x < w;) {
            const uint32_t end = std::min(w - 1, uint32_t(x + rng() % 5));
            line.insert(line.end(), {uint32_t(rng()) & uint32_t((uint64_t(1) << bits) - 1), x, end});
            x = uint32_t(end + 1 + rng() % 3);
        }
        line.insert(line.end(), {0, kEnd, kEnd});
        for (uint32_t left = 0; left < w; left += 3)
            for (uint32_t cw : {1u, 4u, 13u, 50u}) {
                Line expected;
                const uint32_t right = std::min(w - 1, left + cw - 1);
                // The expected line is built by cutting each triple that overlaps left..right to
                // that span and shifting it by left; the loop stops at the end mark's kEnd start.
                for (size_t i = 0; line[i + 1] != kEnd; i += 3)
                    if (line[i + 2] >= left && line[i + 1] <= right)
                        expected.insert(expected.end(), {line[i], std::max(line[i + 1], left) - left,
                                                         std::min(line[i + 2], right) - left});
                expected.insert(expected.end(), {0, kEnd, kEnd});
                RstRead* src = LineSource::create(rle_header(w, 1, RST_LINE_RLEN, bits), {line}, w * 12 + 12);
                RstRead* node = RstClip::create(src, left, 0, cw, 1);
                // Only a clip from 0 at least as wide as the line returns the source itself.
                if (left == 0 && cw >= w) {
                    EXPECT_EQ(node, src);
                } else {
                    EXPECT_EQ(ReadLines(node, 3), std::vector<Line>{expected}) << bits << " " << left << " " << cw;
                }
                node->end();
            }
    }
}

// --- lines outside the forms --------------------------------------------------------

struct Malformed {
    const char* what;
    Line line;
    int32_t claimed;   // bytes the source says it wrote; 0: the line's size
};

// Form-15 lines of a 10-pixel-wide image that every node must refuse. Ten runs hold at most five
// runs, so six are too many. A claim of 100000 bytes exceeds the 48-byte line size.
const Malformed kMalformed15[] = {
    {"run past the line end", L({3, 10}), 0},
    {"run starting past the line end", L({12, 12}), 0},
    {"start after end", L({5, 3}), 0},
    {"overlapping runs", L({1, 5, 4, 6}), 0},
    {"touching runs", L({1, 3, 4, 6}), 0},
    {"unsorted runs", L({6, 7, 1, 2}), 0},
    {"no end mark", {1, 2, 4, 5}, 0},
    {"end mark beyond the bytes delivered", L({1, 2}), 8},
    {"half a pair", {1, 2, 4}, 0},
    {"count overflowing", L({0, 0xFFFFFFFEu}), 0},
    {"wrapping run", L({0xFFFFFFF0u, 0xFFFFFFFEu}), 0},
    {"half an end mark", {kEnd, 3, kEnd, kEnd}, 0},
    {"more runs than the width holds", L({0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10}), 0},
    {"claims more than its line size", {1, 2, 4, 5, 7, 7, 9, 9}, 100000},
};

// Each node is paired with each malformed line. The rotators are expected to report from
// initiate() rather than read().
TEST_F(RunLengthTest, MalformedLinesAreRefused) {
    rst_test::ReportRecorder reports;
    const struct {
        const char* text;
        std::function<RstRead*(RstRead*)> create;
    } nodes[] = {
        {"RstClipWidthRLE::read()", [](RstRead* u) { return RstClipWidthRLE::create(u, 1, 6); }},
        {"RstPixelNotRLE::read()", [](RstRead* u) { return RstPixelNotRLE::create(u); }},
        {"RstRotate90RLE::initiate()", [](RstRead* u) { return RstRotate90RLE::create(u, 90); }},
        {"RstRotate90RLE::initiate()", [](RstRead* u) { return RstRotate90RLE::create(u, 180); }},
    };
    for (const auto& n : nodes)
        for (const Malformed& m : kMalformed15) {
            // A good line first, the bad one second, in a source whose lines
            // are no larger than the form allows.
            const std::vector<int32_t> claimed = {8, m.claimed ? m.claimed : int32_t(m.line.size() * 4)};
            RstRead* src = LineSource::create(rle_header(10, 2), {L({}), m.line}, rle1_bytes(10), claimed);
            // Whichever of source or node exists when an exception flies is ended before the code
            // is rethrown to ThrownCode.
            const int32_t code = ThrownCode([&] {
                RstRead* node = nullptr;
                try {
                    node = n.create(src);
                } catch (...) {
                    src->end();
                    throw;
                }
                try {
                    ReadLines(node);
                } catch (...) {
                    node->end();
                    throw;
                }
                node->end();
            });
            EXPECT_EQ(code, RST_E_FORMAT) << n.text << ": " << m.what;
            EXPECT_EQ(reports.last(), n.text) << m.what;
        }
}

TEST_F(RunLengthTest, MalformedValueLinesAreRefused) {
    rst_test::ReportRecorder reports;
    // Value-form lines on a 10-pixel width: a run past the end, start after end, overlapping runs,
    // unsorted runs, no end mark, and a run ending at kEnd.
    const Line cases[] = {
        L16({1, 3, 10}),        L16({1, 5, 3}),     L16({1, 1, 5, 2, 4, 6}), L16({1, 6, 7, 2, 1, 2}),
        {1, 1, 2, 2, 4, 5},     L16({1, 0, kEnd}),
    };
    for (const Line& line : cases) {
        RstRead* src = LineSource::create(rle_header(10, 1, RST_LINE_RLEN, 16), {line}, 10 * 12 + 12);
        const int32_t code = ThrownCode([&] {
            RstRead* node = RstClipWidthRLEN<uint16_t>::create(src, 1, 6);
            try {
                ReadLines(node, 3);
            } catch (...) {
                node->end();
                throw;
            }
            node->end();
        });
        EXPECT_EQ(code, RST_E_FORMAT);
        EXPECT_EQ(reports.last(), "RstClipWidthRLEN::read()");
    }
}

}  // namespace
