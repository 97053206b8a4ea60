// Colour block quarter turns delivered through a writer into plain memory,
// which takes the rows straight from the tiles: out of place, in place over
// the source's own buffer, with strides wider than the lines, behind an
// upstream that lends none or only some of its rows, and read line by line
// afterwards. Every result must equal the line-buffered node's bytes, with
// zero fill to the stride and nothing written outside the buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "chain_helpers.h"
#include "geometry/rotate90.h"
#include "geometry/rotate90_block.h"
#include "pipeline/raw_write.h"

using namespace rst_test;

namespace {

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// A buffer with guard bytes on both sides.
struct Guarded {
    std::vector<uint8_t> all;
    explicit Guarded(size_t bytes, uint8_t fill = 0x5A) : all(bytes + 2 * kGuard, kGuardByte) {
        std::fill(all.begin() + kGuard, all.end() - kGuard, fill);
    }
    uint8_t* data() { return all.data() + kGuard; }
    size_t size() const { return all.size() - 2 * kGuard; }
    bool guards_intact() const {
        return std::all_of(all.begin(), all.begin() + kGuard, [](uint8_t b) { return b == kGuardByte; }) &&
               std::all_of(all.end() - kGuard, all.end(), [](uint8_t b) { return b == kGuardByte; });
    }
};

// The reference: the line-buffered node's lines, back to back.
std::vector<uint8_t> reference(const Image& img, int angle) {
    RstRead* rot = RstRotate90_24::create(reader_over(img), angle);
    Image out = drain(rot);
    rot->end();
    return out.bytes;
}

// Rows of `stride` bytes in `buffer` → their lines back to back; fails the
// test when a fill byte after a line is not zero.
std::vector<uint8_t> lines_checking_fill(const uint8_t* buffer, uint32_t rows, size_t line, size_t stride) {
    std::vector<uint8_t> out;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = buffer + r * stride;
        out.insert(out.end(), row, row + line);
        for (size_t i = line; i < stride; ++i) EXPECT_EQ(row[i], 0) << "fill of row " << r;
    }
    return out;
}

// Passes lines on from its upstream; lends those the upstream lends except
// every `every`-th one (rows every-1, 2·every-1, …; 0: lends none), which it
// reads into the caller's scratch.
struct PartlyLending : RstProcess {
    uint32_t every;
    uint32_t row = 0;
    PartlyLending(RstRead* up, uint32_t every_nth) : RstProcess(up), every(every_nth) {}
    void get_header(RstHeader& out) override { forward_get_header(out); }
    int32_t read(void* line) override {
        ++row;
        return forward_read(line);
    }
    void reset() override {
        row = 0;
        forward_reset();
    }
    int32_t read_view(const uint8_t*& line, uint8_t* scratch) override {
        const bool lend = every != 0 && row % every != every - 1;
        if (lend) {
            ++row;
            return forward_read_view(line, scratch);
        }
        line = scratch;
        return read(scratch);
    }
};

enum class Upstream { Lending, LendingNone, LendingSome };

RstRead* upstream_for(const Image& img, Upstream kind) {
    RstRead* r = reader_over(img);
    if (kind == Upstream::Lending) return r;
    return new PartlyLending(r, kind == Upstream::LendingNone ? 0 : 3);
}

RstRead* block_over(RstRead* up, int angle, uint32_t block) {
    return RstRotate90Block_24::create(up, angle, block);
}

struct Rotate90Rows : ::testing::Test {
    void SetUp() override { baseline = RstRoot::live_count(); }
    void TearDown() override {
        EXPECT_EQ(RstRoot::live_count(), baseline);
        rst_destroy_context();
    }
    long baseline = 0;
    std::mt19937 rng{1190};
};

struct Case {
    uint32_t width, height, block, extra_stride;
};
// Odd sides, sides below, at and above the block, non-square both ways,
// single pixels and single rows.
const Case kCases[] = {{1, 1, 8, 0},    {1, 9, 8, 3},      {9, 1, 8, 1},     {5, 3, 8, 0},   {13, 40, 13, 2},
                       {40, 13, 8, 0},  {200, 200, 200, 0}, {201, 199, 200, 1}, {199, 401, 200, 4}, {333, 17, 32, 7},
                       {17, 333, 24, 0}};

}  // namespace

TEST_F(Rotate90Rows, OutOfPlaceWriterTakesTheRowsStraightFromTheTiles) {
    for (const Case& c : kCases)
        for (Upstream kind : {Upstream::Lending, Upstream::LendingNone, Upstream::LendingSome})
            for (int angle : {90, 270}) {
                Image img = random_image(rng, c.width, c.height, 8, 3);
                const Image original = img;
                const std::vector<uint8_t> expected = reference(img, angle);
                const size_t line = size_t(c.height) * 3, stride = line + c.extra_stride;
                Guarded out(stride * c.width);
                RstRead* rot = block_over(upstream_for(img, kind), angle, c.block);
                ASSERT_NE(rot, nullptr);
                RstWrite* w = RstWriteMemory::create(rot, out.data(), uint32_t(stride), uint32_t(out.size()));
                ASSERT_NE(w, nullptr);
                while (w->write()) {
                }
                w->end();
                EXPECT_EQ(lines_checking_fill(out.data(), c.width, line, stride), expected)
                    << c.width << "x" << c.height << " @" << angle << " upstream " << int(kind);
                EXPECT_TRUE(out.guards_intact());
                EXPECT_EQ(img.bytes, original.bytes) << "the source is only read";
            }
}

TEST_F(Rotate90Rows, InPlaceOverTheSourceBufferReadsTheWholeSourceFirst) {
    for (const Case& c : kCases)
        for (int angle : {90, 270}) {
            Image img = random_image(rng, c.width, c.height, 8, 3);
            const std::vector<uint8_t> expected = reference(img, angle);
            const size_t in_line = size_t(c.width) * 3, in_stride = in_line + c.extra_stride;
            const size_t out_line = size_t(c.height) * 3, out_stride = out_line + c.extra_stride;
            Guarded buffer(std::max(in_stride * c.height, out_stride * c.width));
            for (uint32_t r = 0; r < c.height; ++r) std::memcpy(buffer.data() + r * in_stride, img.row(r), in_line);
            RstRead* reader = RstReadRawFromByteArray::create(buffer.data(), img.header, uint32_t(in_stride), false, false);
            RstRead* rot = block_over(reader, angle, c.block);
            ASSERT_NE(rot, nullptr);
            RstWrite* w = RstWriteMemory::create(rot, buffer.data(), uint32_t(out_stride), uint32_t(buffer.size()));
            ASSERT_NE(w, nullptr);
            while (w->write()) {
            }
            w->end();
            EXPECT_EQ(lines_checking_fill(buffer.data(), c.width, out_line, out_stride), expected)
                << c.width << "x" << c.height << " @" << angle;
            EXPECT_TRUE(buffer.guards_intact());
        }
}

TEST_F(Rotate90Rows, LinesReadAfterTheRowsWereTakenAreTheSame) {
    for (const Case& c : kCases)
        for (bool in_place : {false, true})
            for (int angle : {90, 270}) {
                Image img = random_image(rng, c.width, c.height, 8, 3);
                const std::vector<uint8_t> expected = reference(img, angle);
                const size_t out_line = size_t(c.height) * 3;
                // Out of place the rows go to a separate block; in place onto
                // the image's own bytes (as wide as either layout needs).
                img.bytes.resize(std::max(img.bytes.size(), out_line * c.width));
                std::vector<uint8_t> separate(out_line * c.width);
                uint8_t* dst = in_place ? img.bytes.data() : separate.data();
                RstRead* rot = block_over(reader_over(img), angle, c.block);
                ASSERT_NE(rot, nullptr);
                ASSERT_EQ(rot->read_rows(dst, out_line, c.width), c.width);
                EXPECT_EQ(std::vector<uint8_t>(dst, dst + out_line * c.width), expected);
                EXPECT_EQ(rot->read(separate.data()), 0) << "every line was delivered";
                rot->reset();
                EXPECT_EQ(drain(rot).bytes, expected) << c.width << "x" << c.height << " @" << angle << " in place "
                                                      << in_place;
                rot->end();
            }
}

TEST_F(Rotate90Rows, RowsAreOfferedOnlyForTheWholeImageInColour) {
    Image img = random_image(rng, 30, 20, 8, 3);
    const std::vector<uint8_t> expected = reference(img, 90);
    std::vector<uint8_t> dst(60 * 30 + 8, 0x77);
    RstRead* rot = block_over(reader_over(img), 90, 8);
    EXPECT_EQ(rot->read_rows(dst.data(), 60, 29), 0u) << "not the whole image";
    EXPECT_EQ(rot->read_rows(dst.data(), 59, 30), 0u) << "pitch shorter than a line";
    std::vector<uint8_t> line(60);
    ASSERT_EQ(rot->read(line.data()), 60);
    EXPECT_EQ(rot->read_rows(dst.data(), 60, 30), 0u) << "a line was already read";
    EXPECT_EQ(line, std::vector<uint8_t>(expected.begin(), expected.begin() + 60));
    rot->end();
    Image grey = random_image(rng, 30, 20, 8, 1);
    rot = RstRotate90Block_8::create(reader_over(grey), 90, 8);
    EXPECT_EQ(rot->read_rows(dst.data(), 20, 30), 0u) << "grey goes line by line";
    rot->end();
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == 0x77; })) << "nothing written";
}

TEST_F(Rotate90Rows, ShortUpstreamLeavesZeroFillInTheRowsTaken) {
    // A lending upstream that claims more rows than it delivers: the rows it
    // never delivered read as zero pixels, as in every block node.
    Image img = random_image(rng, 11, 6, 8, 3);
    struct Short : RstProcess {
        int left = 4;
        explicit Short(RstRead* up) : RstProcess(up) {}
        void get_header(RstHeader& out) override { forward_get_header(out); }
        int32_t read(void* line) override { return left-- > 0 ? forward_read(line) : 0; }
        void reset() override { forward_reset(); }
        int32_t read_view(const uint8_t*& line, uint8_t* scratch) override {
            return left-- > 0 ? forward_read_view(line, scratch) : 0;
        }
    };
    Image cut = img;
    std::fill(cut.bytes.begin() + 4 * cut.line(), cut.bytes.end(), 0);
    for (int angle : {90, 270}) {
        const std::vector<uint8_t> expected = reference(cut, angle);
        Guarded out(18 * 11);
        RstRead* rot = block_over(new Short(reader_over(img)), angle, 8);
        ASSERT_NE(rot, nullptr);
        RstWrite* w = RstWriteMemory::create(rot, out.data(), 18, uint32_t(out.size()));
        while (w->write()) {
        }
        w->end();
        EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), expected) << angle;
        EXPECT_TRUE(out.guards_intact());
    }
}

TEST_F(Rotate90Rows, BufferTooShortForTheRowsStopsWithoutWritingPastIt) {
    Image img = random_image(rng, 20, 9, 8, 3);
    const std::vector<uint8_t> expected = reference(img, 90);
    // Room for 19 of the 20 rows: the rows go one by one, and the last one
    // is refused with -11 like any short buffer.
    Guarded out(27 * 19);
    RstRead* rot = block_over(reader_over(img), 90, 8);
    RstWrite* w = RstWriteMemory::create(rot, out.data(), 27, uint32_t(out.size()));
    int32_t code = thrown_code([&] {
        while (w->write()) {
        }
    });
    w->end();
    EXPECT_EQ(code, RST_E_IO);
    EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()),
              std::vector<uint8_t>(expected.begin(), expected.begin() + 27 * 19));
    EXPECT_TRUE(out.guards_intact());
}
