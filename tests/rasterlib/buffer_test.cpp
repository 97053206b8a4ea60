// Whole-image blocks are recycled between calls: a caller alternating
// between two page sizes gets both blocks back, and what is kept stays
// within its limit.
#include <gtest/gtest.h>

#include "pipeline/buffer.h"

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

class BufferRecycling : public ::testing::Test {
protected:
    void SetUp() override { RstBuffer::release_kept(); }
    void TearDown() override { RstBuffer::release_kept(); }
};

}  // namespace

TEST_F(BufferRecycling, TwoSizesAlternatingGetTheirOwnBlocks) {
    const uint8_t* large_block;
    const uint8_t* small_block;
    {
        RstBuffer large, small;
        ASSERT_TRUE(large.allocate(40 * kMiB));
        ASSERT_TRUE(small.allocate(12 * kMiB));
        large_block = large.data();
        small_block = small.data();
    }
    EXPECT_EQ(RstBuffer::kept_bytes(), 52 * kMiB);
    for (int call = 0; call < 3; ++call) {
        RstBuffer small;
        ASSERT_TRUE(small.allocate(11 * kMiB));
        EXPECT_EQ(small.data(), small_block) << "the smaller kept block fits without waste";
        RstBuffer large;
        ASSERT_TRUE(large.allocate(39 * kMiB));
        EXPECT_EQ(large.data(), large_block);
    }
}

TEST_F(BufferRecycling, LinesAreNotKeptAndTheTotalIsBounded) {
    { RstBuffer line; ASSERT_TRUE(line.allocate(64 * 1024)); }
    EXPECT_EQ(RstBuffer::kept_bytes(), 0u);
    {
        RstBuffer a, b, c;
        ASSERT_TRUE(a.allocate(200 * kMiB));
        ASSERT_TRUE(b.allocate(100 * kMiB));
        ASSERT_TRUE(c.allocate(3 * kMiB));
    }
    // The two largest would hold 300 MiB: only the largest stays.
    EXPECT_EQ(RstBuffer::kept_bytes(), 200 * kMiB);
}
