// Quarter turns: the mappings on small images, angle handling, and properties
// over every accepted format (four turns, 90 then 270, blocks == lines, fast
// tiles == reference tiles).
#include <gtest/gtest.h>

#include "chain_helpers.h"
#include "geometry/rotate90.h"
#include "geometry/rotate90_block.h"
#include "geometry/rotate90_tiles.h"
#include "geometry/rotate90_tiles_fast.h"

using namespace rst_test;

namespace {

// Builds the node through RstRotate90::create, which picks the implementation from the angle and
// the blocks flag, and reads every line with drain. Only the top node is ended; the fixture's
// TearDown still expects the live count back at its baseline, so ending the rotation must also
// release the reader below it.
Image rotate(const Image& img, int angle, bool blocks) {
    RstRead* r = reader_over(img);
    RstRead* rot = RstRotate90::create(r, angle, blocks);
    Image out = drain(rot);
    rot->end();
    return out;
}

// Rotations through the type factories with a chosen block size.
Image rotate_blocks(const Image& img, int angle, uint32_t block) {
    RstRead* r = reader_over(img);
    // 1-bit images go to the 1-bit block type, other single-channel images to the 8-bit type, and
    // everything else to the 24-bit type. Callers here pass only the 1x1, 8x1 and 8x3 formats, so
    // an 8x4 image never reaches this function.
    RstRead* rot = img.header.bits_per_sample == 1 ? RstRotate90Block_1::create(r, angle, block)
                   : img.header.samples_per_pixel == 1 ? RstRotate90Block_8::create(r, angle, block)
                                                       : RstRotate90Block_24::create(r, angle, block);
    Image out = drain(rot);
    rot->end();
    return out;
}

struct Format {
    uint32_t bits, channels;
};
// 8x4 is included for the turn identities even though, as a later test shows, it never gets a
// block node.
const Format kFormats[] = {{1, 1}, {8, 1}, {8, 3}, {8, 4}};

struct Rotate90 : ::testing::Test {
    // TearDown fails the test if any node created during it was not ended, then tears down the
    // library context.
    void SetUp() override { baseline = RstRoot::live_count(); }
    void TearDown() override {
        EXPECT_EQ(RstRoot::live_count(), baseline);
        rst_destroy_context();
    }
    long baseline = 0;
    std::mt19937 rng{42};
};

}  // namespace

TEST_F(Rotate90, SmallGreyImageMappings) {
    // Rows {1,2,3} and {4,5,6}. A 90 turn produces a 2-wide, 3-high image whose first row is 4,1,
    // which is column 0 read from bottom to top. A 270 turn starts with 3,6, the last column read
    // from top to bottom. A 180 turn reverses all six bytes.
    Image img{make_header(3, 2, 8, 1), {1, 2, 3, 4, 5, 6}};
    for (bool blocks : {false, true}) {
        EXPECT_EQ(rotate(img, 90, blocks).bytes, (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
        EXPECT_EQ(rotate(img, 270, blocks).bytes, (std::vector<uint8_t>{3, 6, 2, 5, 1, 4}));
        EXPECT_EQ(rotate(img, 180, blocks).bytes, (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
    }
    // The sides swap, so a 3x2 image becomes 2x3.
    Image r90 = rotate(img, 90, true);
    EXPECT_EQ(r90.header.width, 2u);
    EXPECT_EQ(r90.header.height, 3u);
}

TEST_F(Rotate90, AnglesAreNormalisedAndNonQuarterTurnsRefused) {
    Image img = random_image(rng, 5, 3, 8, 1);
    // Angles are reduced modulo 360 into 0..359, so -90 matches 270 and 450 matches 90.
    EXPECT_EQ(rotate(img, -90, false).bytes, rotate(img, 270, false).bytes);
    EXPECT_EQ(rotate(img, 450, true).bytes, rotate(img, 90, true).bytes);
    RstRead* r = reader_over(img);
    // Whole turns return the upstream itself and create no node, so the test ends r directly.
    EXPECT_EQ(RstRotate90::create(r, 0, true), r);
    EXPECT_EQ(RstRotate90::create(r, 720, true), r);
    EXPECT_EQ(thrown_code([&] { RstRotate90::create(r, 45, true); }), RST_E_ARGUMENT);
    EXPECT_EQ(thrown_code([&] { RstRotate90::create(nullptr, 90, true); }), RST_E_ARGUMENT);
    r->end();
}

TEST_F(Rotate90, UnsupportedFormatsAreRefusedWithTheirCodes) {
    Image two = random_image(rng, 4, 2, 8, 2);
    RstRead* r = reader_over(two);
    // For a two-channel image, each factory reports its own code: the dispatcher reports a colour
    // combination, the typed factories report format, and the block factory with block 200 reports
    // argument.
    EXPECT_EQ(thrown_code([&] { RstRotate90::create(r, 90, true); }), RST_E_COLOR_COMBINATION);
    EXPECT_EQ(thrown_code([&] { RstRotate90_8::create(r, 90); }), RST_E_FORMAT);
    EXPECT_EQ(thrown_code([&] { RstRotate90_8_90::create(r); }), RST_E_FORMAT);
    EXPECT_EQ(thrown_code([&] { RstRotate90Block_8::create(r, 90, 200); }), RST_E_ARGUMENT);
    EXPECT_EQ(thrown_code([&] { RstRotate90_8_90::create(nullptr); }), RST_E_ARGUMENT);
    // After all these refusals the reader is left Released, so the test still owns it and must end
    // it.
    EXPECT_EQ(r->hold_state(), RstRoot::Released);
    r->end();
}

TEST_F(Rotate90, BlocksAreUsedOnlyForQuarterTurnsOfTheirFormats) {
    Image four = random_image(rng, 4, 2, 8, 4);
    // Even with blocks requested, 8x4 and the 180 turn get a node that is not a block node; only
    // the quarter turns of the supported formats do.
    RstRead* rot = RstRotate90::create(reader_over(four), 90, true);
    EXPECT_EQ(dynamic_cast<RstRotate90Block*>(rot), nullptr);
    rot->end();
    Image grey = random_image(rng, 4, 2, 8, 1);
    rot = RstRotate90::create(reader_over(grey), 180, true);
    EXPECT_EQ(dynamic_cast<RstRotate90Block*>(rot), nullptr);
    rot->end();
    rot = RstRotate90::create(reader_over(grey), 270, true);
    EXPECT_NE(dynamic_cast<RstRotate90Block_8_270*>(rot), nullptr);
    EXPECT_FALSE(rot->inputs().empty()) << "block nodes keep their upstream until ended";
    rot->end();
}

TEST_F(Rotate90, OneBitRowsKeepTheirWidthAndZeroFill) {
    // Ten pixels fill 0xB7 and the top two bits of 0x40. The 180 mirror gives 1011101101, which is
    // 0xBB 0x40: the row stays two bytes and the six pad bits stay zero.
    Image img{make_header(10, 1, 1, 1), {0xB7, 0x40}};   // 1011011101
    EXPECT_EQ(rotate(img, 180, false).bytes, (std::vector<uint8_t>{0xBB, 0x40}));   // 1011101101
}

TEST_F(Rotate90, FourQuarterTurnsAndNinetyThenTwoSeventyGiveTheOriginal) {
    for (const Format& f : kFormats) {
        // The sizes include a single pixel and a 201x9 image that is wider than the 200 block.
        for (auto wh : {std::pair<uint32_t, uint32_t>{1, 1}, {13, 7}, {33, 40}, {201, 9}}) {
            Image img = random_image(rng, wh.first, wh.second, f.bits, f.channels);
            for (bool blocks : {false, true}) {
                Image r = img;
                for (int i = 0; i < 4; ++i) r = rotate(r, 90, blocks);
                EXPECT_EQ(r.bytes, img.bytes) << f.bits << "x" << f.channels << " " << wh.first << "x" << wh.second;
                EXPECT_EQ(rotate(rotate(img, 90, blocks), 270, blocks).bytes, img.bytes);
                EXPECT_EQ(rotate(rotate(img, 180, blocks), 180, blocks).bytes, img.bytes);
            }
        }
    }
}

TEST_F(Rotate90, BlockAndLineBufferedNodesGiveIdenticalOutput) {
    // 8x4 is left out because it has no block node to compare. Each image is checked through the
    // dispatcher and through the typed factories with block sizes 8, 13 and 32.
    for (const Format& f : {Format{1, 1}, Format{8, 1}, Format{8, 3}}) {
        for (auto wh : {std::pair<uint32_t, uint32_t>{1, 1}, {7, 3}, {32, 32}, {45, 70}, {201, 199}, {450, 33}}) {
            Image img = random_image(rng, wh.first, wh.second, f.bits, f.channels);
            for (int angle : {90, 270}) {
                Image lines = rotate(img, angle, false);
                EXPECT_EQ(rotate(img, angle, true).bytes, lines.bytes)
                    << f.bits << "x" << f.channels << " " << wh.first << "x" << wh.second << " @" << angle;
                for (uint32_t block : {8u, 13u, 32u})
                    EXPECT_EQ(rotate_blocks(img, angle, block).bytes, lines.bytes) << "block " << block;
            }
        }
    }
}

TEST_F(Rotate90, FastTileKernelsEqualTheReference) {
    for (int bpp : {1, 8, 24}) {
        for (int angle : {90, 270}) {
            for (uint32_t block : {8u, 12u, 24u, 32u, 40u, 200u}) {
                // 1-bit kernels are exercised only for blocks up to 32.
                if (bpp == 1 && block > 32) continue;
                // The chosen kernel and every other one this processor runs.
                std::vector<RotateTileFn> fast = rot_tile_kernels_fast(bpp, angle, block);
                // The flag true picks the kernel a node would use, so the selected kernel is
                // checked against the reference too.
                fast.push_back(rot_tile_kernel(bpp, angle, block, true));
                RotateTileFn ref = rot_tile_kernel(bpp, angle, block, false);
                // The data needs 2·block pixels of bytes, rounded up, plus 3 for the source or 5
                // for the destination. For 24 bpp with block 8, that is 48 data bytes, so the
                // source pitch is 51 and the destination pitch is 53. Starting at offset 1 then
                // leaves every row unaligned.
                const size_t src_pitch = (size_t(block) * 2 * bpp + 7) / 8 + 3;   // odd pitches: unaligned rows
                const size_t dst_pitch = (size_t(block) * 2 * bpp + 7) / 8 + 5;
                std::vector<uint8_t> src(src_pitch * block + 1 + 16);   // fast kernels may read 16 bytes on
                for (auto& b : src) b = uint8_t(rng());
                for (size_t v = 0; v < fast.size(); ++v) {
                    // The whole buffers are compared, including the bytes past each tile row, so a
                    // kernel must leave untouched exactly the bytes the reference leaves
                    // untouched.
                    std::vector<uint8_t> a(dst_pitch * block + 1, 0x5a), b = a;
                    RotateTileArgs args{src.data() + 1, src_pitch, block, a.data() + 1, dst_pitch, block, block};
                    fast[v](args);
                    args.dst = b.data() + 1;
                    ref(args);
                    EXPECT_EQ(a, b) << bpp << " bpp, " << angle << ", block " << block << ", kernel " << v;
                }
            }
        }
    }
}

TEST_F(Rotate90, StreamingCopyEqualsMemcpy) {
    std::vector<uint8_t> src(1200);
    for (auto& b : src) b = uint8_t(rng());
    for (size_t offset : {0u, 1u, 15u, 16u, 63u, 64u})
        for (size_t bytes : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 600u, 1000u}) {
            std::vector<uint8_t> a(1200 + 128, 0x5a), b = a;
            // Destinations at every alignment within a line.
            uint8_t* base = a.data() + (64 - reinterpret_cast<uintptr_t>(a.data()) % 64) % 64;
            uint8_t* other = b.data() + (base - a.data());
            // The source starts 3 bytes in, so it is unaligned for every destination offset.
            rot_copy_streaming(base + offset, src.data() + 3, bytes);
            rot_copy_streaming_done();
            std::memcpy(other + offset, src.data() + 3, bytes);
            EXPECT_EQ(a, b) << offset << " " << bytes;
        }
}

TEST_F(Rotate90, ShortUpstreamFailsLineBufferedRotationButNotBlocks) {
    // A source that claims 4 rows and stops after 3.
    struct ShortSource : RstRead {
        int rows = 0;
        void get_header(RstHeader& out) override { out = make_header(6, 4, 8, 1); }
        int32_t read(void* line) override {
            if (rows == 3) return 0;
            ++rows;
            std::memset(line, 7, 6);
            return 6;
        }
        void reset() override { rows = 0; }
    };
    auto* src = new ShortSource;
    // The line-buffered node throws during create itself. The source was therefore never handed
    // over and is ended here.
    EXPECT_EQ(thrown_code([&] { RstRotate90::create(src, 90, false); }), RST_E_FORMAT);
    src->end();
    src = new ShortSource;
    RstRead* rot = RstRotate90::create(src, 90, true);
    ASSERT_NE(rot, nullptr);
    Image out = drain(rot);
    // The block node still delivers the full 4x6 result, 6 rows of 4 bytes, even though the source
    // stopped early.
    EXPECT_EQ(out.bytes.size(), 24u);
    rot->end();
}
