// Raw readers and writers over caller memory.
#include <gtest/gtest.h>

#include "chain_helpers.h"
#include "pipeline/byte_array_storage.h"
#include "pipeline/raw_write.h"

using namespace rst_test;

namespace {

// 3 rows of stride 8, line size 6 (6 × 8-bit grey).
struct ThreeRows : ::testing::Test {
    // Each 8-byte stride is 6 pixel bytes plus two padding bytes (0xf1, 0xf2, 0xf3) that the line
    // size of 6 excludes.
    std::vector<uint8_t> block = {1, 1, 1, 1, 1, 1, 0xf1, 0xf1, 2, 2, 2, 2, 2, 2, 0xf2, 0xf2, 3, 3, 3, 3, 3, 3, 0xf3, 0xf3};
    RstHeader h = make_header(6, 3, 8, 1);
    // Releases the library context after every test.
    void TearDown() override { rst_destroy_context(); }
};

// Reads until read() returns 0, recording the first byte of each line. The buffer holds a whole
// stride.
std::vector<int> first_bytes(RstRead* r) {
    std::vector<int> v;
    uint8_t line[8];
    while (r->read(line)) v.push_back(line[0]);
    return v;
}

}  // namespace

TEST_F(ThreeRows, TopDownAndBottomUpOrder) {
    RstRead* td = RstReadRawFromByteArray::create(block.data(), h, 8, false, false);
    EXPECT_EQ(first_bytes(td), (std::vector<int>{1, 2, 3}));
    td->end();
    // The first flag true reads the rows bottom-up, and reset() starts over in that same order.
    RstRead* bu = RstReadRawFromByteArray::create(block.data(), h, 8, true, false);
    EXPECT_EQ(first_bytes(bu), (std::vector<int>{3, 2, 1}));
    bu->reset();
    EXPECT_EQ(first_bytes(bu), (std::vector<int>{3, 2, 1}));
    bu->end();
}

TEST_F(ThreeRows, SkipPassesRowsAndReadsResumeAfterThem) {
    RstRead* r = RstReadRawFromByteArray::create(block.data(), h, 8, false, false);
    // skip() returns how many rows it passed; at the end of the data it passes 0.
    EXPECT_EQ(r->skip(2), 2);
    EXPECT_EQ(first_bytes(r), (std::vector<int>{3}));
    EXPECT_EQ(r->skip(1), 0);
    r->end();
}

TEST_F(ThreeRows, AShortBlockDeliversItsMissingRowsWithWarnings) {
    std::vector<std::pair<int, std::string>> log;
    rst_get_context()->set_messager(new RecordingMessager(&log));
    // 20 bytes: rows 0 and 1 are whole, but row 2 has only bytes 16 to 19, 4 of its 6.
    ByteArrayInputStorage* storage = new ByteArrayInputStorage(block.data(), 20);  // 2.5 rows
    RstRead* r = RstReadRaw::create(storage, h, 8, false, false);
    uint8_t line[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(r->read(line), 6);
    EXPECT_EQ(r->read(line), 6);
    EXPECT_EQ(r->read(line), 6);
    EXPECT_EQ(line[0], 3);
    // line[4] still holds row 1's value, since only 4 bytes of row 2 arrived.
    EXPECT_EQ(line[4], 2) << "bytes not delivered keep the previous content";
    EXPECT_EQ(r->read(line), 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().first, RST_W_SHORT);
    EXPECT_EQ(log.back().second, "RstReadRaw::read() - can't read. maybe found EOF");
    r->end();
    // The storage is deleted by the test, after end().
    delete storage;
}

TEST_F(ThreeRows, WriterStoresWholeStridesAndStopsAtTheBufferEnd) {
    RstRead* r = RstReadRawFromByteArray::create(block.data(), h, 8, false, false);
    std::vector<uint8_t> out(24, 0xee);
    RstWrite* w = RstWriteMemory::create(r, out.data(), 8, 24);
    while (w->write()) {
    }
    w->end();
    EXPECT_EQ(out[0], 1);
    // out[6] would be 0xf1 if the source padding were copied; here the writer takes it from its
    // own cleared line.
    EXPECT_EQ(out[6], 0) << "fill bytes come from the cleared line buffer";
    EXPECT_EQ(out[16], 3);

    r = RstReadRawFromByteArray::create(block.data(), h, 8, false, false);
    std::vector<uint8_t> small(20, 0xee);
    std::vector<uint8_t> guard(4, 0xee);
    w = RstWriteMemory::create(r, small.data(), 8, 20);
    // A 20-byte buffer cannot hold the third 8-byte stride (bytes 16 to 23), so writing throws
    // RST_E_IO.
    EXPECT_EQ(thrown_code([&] { while (w->write()) {} }), RST_E_IO);
    EXPECT_EQ(small[16], 3) << "the part that fits is written";
    w->end();
}

TEST_F(ThreeRows, FactoriesRefuseMissingOrEmptyArguments) {
    RstRead* r = RstReadRawFromByteArray::create(block.data(), h, 8, false, false);
    uint8_t out[24];
    // Refused: a zero-size or null output buffer, null input, a zero stride, and a header of 2^20
    // × 4096 = 2^32 bytes.
    EXPECT_EQ(thrown_code([&] { RstWriteMemory::create(r, out, 8, 0); }), RST_E_ARGUMENT);
    EXPECT_EQ(thrown_code([&] { RstWriteMemory::create(r, nullptr, 8, 24); }), RST_E_ARGUMENT);
    EXPECT_EQ(thrown_code([&] { RstReadRawFromByteArray::create(nullptr, h, 8, false, false); }), RST_E_ARGUMENT);
    EXPECT_EQ(thrown_code([&] { RstReadRawFromByteArray::create(block.data(), h, 0, false, false); }), RST_E_ARGUMENT);
    RstHeader huge = make_header(1u << 20, 4096, 8, 1);
    EXPECT_EQ(thrown_code([&] { RstReadRawFromByteArray::create(block.data(), huge, 1u << 20, false, false); }),
              RST_E_ARGUMENT);
    r->end();
}

TEST_F(ThreeRows, ReinterpretNeedsTheSameHeightAndLineSize) {
    RstHeader grey = make_header(24, 1, 8, 1);
    std::vector<uint8_t> bytes(24, 5);
    RstRead* r = RstReadRawFromByteArray::create(bytes.data(), grey, 24, false, false);
    // 24 grey bytes become 8 RGB pixels: the height is still 1 and the line size still 24 bytes.
    RstRead* rgb = RstReinterpret::create(r, make_header(8, 1, 8, 3));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(RstHeader(rgb).samples_per_pixel, 3u);
    // 9 × 3 = 27 bytes differs from the 24-byte line, so it is refused.
    EXPECT_EQ(thrown_code([&] { RstReinterpret::create(rgb, make_header(9, 1, 8, 3)); }), RST_E_ARGUMENT);
    rgb->end();
}

TEST_F(ThreeRows, ColormapRoundTrip) {
    RstHeader indexed = make_header(4, 1, 8, 1);
    uint8_t entries[6] = {10, 20, 30, 40, 50, 60};
    indexed.colormap = std::make_shared<RstColormap>(8, 3, 2, entries);
    RstRead* r = RstReadColormap::create(indexed);
    ASSERT_NE(r, nullptr);
    // The six-byte colormap reads as an image 2 wide, matching the 2 entries the writer reports.
    EXPECT_EQ(RstHeader(r).width, 2u);
    RstColormapRef slot;
    RstWrite* w = RstWriteColormap::create(r, slot);
    ASSERT_NE(w, nullptr);
    while (w->write()) {
    }
    w->end();
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->entries, 2u);
    // data[5] is the last of the six bytes, so the entries come back complete and in order.
    EXPECT_EQ(slot->data[5], 60);
}
