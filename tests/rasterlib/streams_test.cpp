// Byte-array storages, bit reversal, windows and buffers.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "pipeline/byte_array_storage.h"
#include "pipeline/stream_buffer.h"
#include "pipeline/stream_decorator.h"

namespace {

// Bytes 0, 1, 2, … wrapping after 255, so each byte's value gives its position in blocks of up to
// 256.
std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(0));
    return v;
}

using Bound = NestedInputStorage;
using InBuffer = InputStorageBuffer<InputStorage, StreamDecorator<InputStorage>>;
using OutBuffer = OutputStorageBuffer<OutputStorage, StreamDecorator<OutputStorage>>;

}  // namespace

TEST(ByteArrayInputStorage, ClampsEveryTransferToTheBlock) {
    auto data = counting(10);
    ByteArrayInputStorage s(data.data(), 10);
    uint8_t buf[16];
    // A read asks for 16 bytes but gets only the 10 that remain, and the next read gets 0.
    EXPECT_EQ(s.read(buf, 16), 10);
    EXPECT_EQ(s.read(buf, 16), 0);
    EXPECT_EQ(s.get(), -1);
    // Seeking beyond the size stops at 10 and returns the position reached. move returns the
    // distance actually covered, so -20 from position 4 gives -4.
    EXPECT_EQ(s.seek(12), 10);
    EXPECT_TRUE(s.at_end());
    s.seek(4);
    EXPECT_EQ(s.move(-20), -4);
    EXPECT_EQ(s.get(), 0);
    // Only one byte can be pushed back after a get.
    EXPECT_TRUE(s.unget());
    EXPECT_FALSE(s.unget());
    // The result is the offset from the end, -3, which puts the position at 7.
    EXPECT_EQ(s.seek_from_end(-3), -3);
    EXPECT_EQ(s.get(), 7);
    EXPECT_EQ(s.read(buf, -2), -2) << "a non-positive count is returned as it is";
    s.close();
    EXPECT_TRUE(s.fail());
}

TEST(ByteArrayInputStorage, PrivateCopyOutlivesTheSource) {
    auto data = counting(4);
    // With the Copy tag the storage reads its own copy, so overwriting data afterwards changes
    // nothing.
    ByteArrayInputStorage s(data.data(), 4, ByteArrayInputStorage::Copy{});
    data.assign(4, 0xee);
    EXPECT_EQ(s.get(), 0);
    EXPECT_EQ(s.size(), 4);
}

TEST(ByteArrayOutputStorage, NeverGrowsAndTracksTheHighWater) {
    std::vector<uint8_t> mem(8, 0xaa);
    ByteArrayOutputStorage s(mem.data(), 8);
    uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(s.write(src, 5), 5);
    EXPECT_EQ(s.size(), 5);
    // A seek stops at the written high water (5), not at the capacity of 8. Writing 6 bytes from
    // there fits only 3.
    EXPECT_EQ(s.seek(20), 5);
    EXPECT_EQ(s.write(src, 6), 3);
    EXPECT_EQ(s.size(), 8);
    EXPECT_EQ(s.put(9), -1);
    // After the move, the position is 0, and skip 2 puts it on byte 2. put stores the low byte of
    // 0x1ff and returns it.
    EXPECT_EQ(s.move(-100), -8);
    EXPECT_EQ(s.skip(2), 2);
    EXPECT_EQ(s.put(0x1ff), 0xff);
    EXPECT_EQ(mem[2], 0xff);
    std::unique_ptr<InputStorage> in(s.make_input());
    EXPECT_EQ(in->size(), 8) << "the whole capacity, not only the part written";
}

TEST(BitReverse, MirrorsEveryByteBothWays) {
    std::vector<uint8_t> mem(4, 0);
    ByteArrayOutputStorage s(mem.data(), 4);
    BitReverseOutput<OutputStorage, StreamDecorator<OutputStorage>> out(&s);
    // Each byte's bit order is mirrored: 0x01 becomes 0x80, 0x02 becomes 0x40 and 0x03 becomes
    // 0xC0. put returns the mirrored byte.
    EXPECT_EQ(out.put(0x01), 0x80);
    uint8_t two[2] = {0x02, 0x03};
    EXPECT_EQ(out.write(two, 2), 2);
    EXPECT_EQ(mem[0], 0x80);
    EXPECT_EQ(mem[1], 0x40);
    EXPECT_EQ(mem[2], 0xC0);
    std::vector<uint8_t> src = {0xC0, 0x12};
    ByteArrayInputStorage is(src.data(), 2);
    BitReverseInput<InputStorage, StreamDecorator<InputStorage>> in(&is);
    EXPECT_EQ(in.get(), 0x03);
    uint8_t b;
    EXPECT_EQ(in.read(&b, 1), 1);
    // 0x12 is 00010010, which mirrors to 01001000, or 0x48.
    EXPECT_EQ(b, 0x48);
}

TEST(Window, ReadsOnlyItsLengthFromWhereTheStorageStood) {
    auto data = counting(32);
    ByteArrayInputStorage s(data.data(), 32);
    s.seek(10);
    // The window covers 4 bytes starting where the storage stood, at 10, and its own positions
    // count from 0.
    Bound w(&s, 4);
    EXPECT_EQ(w.tell(), 0);
    uint8_t buf[8];
    EXPECT_EQ(w.read(buf, 8), 4);
    EXPECT_EQ(buf[0], 10);
    EXPECT_TRUE(w.at_end());
    // Reading through the window moves the storage as well, and rewinding the window puts the
    // storage back at 10.
    EXPECT_EQ(s.tell(), 14);
    EXPECT_TRUE(w.rewind());
    EXPECT_EQ(s.tell(), 10);
    // A move is clamped to the window's length.
    EXPECT_EQ(w.move(100), 4);
    EXPECT_EQ(w.seek(2), 2);
    EXPECT_EQ(w.get(), 12);
    w.close();
    EXPECT_TRUE(w.fail());
}

TEST(InputStorageBuffer, ServesSmallReadsFromTheBufferAndLargeOnesDirectly) {
    auto data = counting(100);
    ByteArrayInputStorage s(data.data(), 100);
    // A 3-byte read refills the 16-byte buffer. The 40-byte read then returns bytes 3 to 42.
    InBuffer b(&s, 16);
    uint8_t buf[64];
    EXPECT_EQ(b.read(buf, 3), 3);
    EXPECT_EQ(s.tell(), 16) << "one refill of the buffer size";
    EXPECT_EQ(b.read(buf, 40), 40);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(buf[39], 42);
    EXPECT_EQ(b.tell(), 43);
    EXPECT_EQ(b.move(-1), -1);
    EXPECT_EQ(b.get(), 42);
    EXPECT_TRUE(b.rewind());
    EXPECT_EQ(b.get(), 0);
    EXPECT_TRUE(b.seek_end());
    EXPECT_EQ(b.get(), -1);
    b.seek(50);
    b.close();
    EXPECT_EQ(s.tell(), 50) << "the storage continues where the reader stopped";
}

TEST(OutputStorageBuffer, HoldsSmallWritesUntilSync) {
    std::vector<uint8_t> mem(64, 0);
    ByteArrayOutputStorage s(mem.data(), 64);
    uint8_t five[5] = {1, 2, 3, 4, 5};
    {
        // Two 5-byte writes stay in the 16-byte buffer until sync pushes them to the storage.
        OutBuffer b(&s, 16);
        EXPECT_EQ(b.write(five, 5), 5);
        EXPECT_EQ(b.write(five, 5), 5);
        EXPECT_EQ(s.size(), 0);
        EXPECT_EQ(b.size(), 10);
        EXPECT_TRUE(b.sync());
        EXPECT_EQ(s.size(), 10);
        uint8_t sixteen[16] = {};
        EXPECT_EQ(b.write(sixteen, 16), 16);
        EXPECT_EQ(s.size(), 26) << "a write of the buffer size on an empty buffer goes straight through";
        // The 2 written bytes and the 4 skipped ones are flushed when the buffer leaves scope,
        // giving 26 + 2 + 4 = 32.
        EXPECT_EQ(b.write(five, 2), 2);
        EXPECT_EQ(b.skip(4), 4) << "skipped bytes keep their content";
    }
    EXPECT_EQ(s.size(), 32);
    // mem[26] holds the first byte of five, and mem[28] is the first skipped byte, which keeps its
    // earlier 0.
    EXPECT_EQ(mem[26], 1);
    EXPECT_EQ(mem[28], 0);
}
