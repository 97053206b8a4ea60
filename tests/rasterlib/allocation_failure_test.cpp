// Ownership under failure: every export is run with the n-th allocation
// failing, for every n until the call succeeds, and must return E_FAIL (or
// succeed) and leave no node and no allocation behind. This executable
// replaces the global allocation functions to count and to fail on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "pipeline/node.h"
#include "pipeline/status.h"
#include "pixmill.h"

namespace {

// Blocks handed out by the replaced operators and not yet released; the test compares this count
// before and after each failing run.
std::atomic<long> g_live_blocks{0};
// A positive value n lets n more allocations succeed before failing.
std::atomic<long> g_countdown{-1};   // -1: never fail; 0: fail this and every later one

// Counts down once per allocation; at 0 that allocation and every later one fail until the test
// stores -1 again. Example: countdown 2 lets two allocations through (2 to 1, then 1 to 0) and
// fails the third.
bool should_fail() {
    long n = g_countdown.load();
    if (n < 0) return false;
    if (n == 0) return true;
    g_countdown.store(n - 1);
    return false;
}

void* allocate(size_t size) {
    if (should_fail()) return nullptr;
    // A zero-size request still gets a real block, so operator new(0) returns non-null and is
    // counted like any other.
    void* p = std::malloc(size ? size : 1);
    if (p) ++g_live_blocks;
    return p;
}

void release(void* p) {
    // Deleting null is allowed and must not lower the live count.
    if (!p) return;
    --g_live_blocks;
    std::free(p);
}

}  // namespace

// The throwing forms turn a failed allocation into std::bad_alloc and the nothrow forms return
// null; every form goes through allocate and release, so all of them are counted and can be made
// to fail.
void* operator new(size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

struct Operation {
    const char* name;
    std::function<int32_t()> call;
};

class AllocationFailure : public ::testing::TestWithParam<int> {
protected:
    static std::vector<Operation> operations();
};

// Shared buffers for the calls below: grey is 64 by 16 one-sample pixels, colour is 64 by 16
// three-sample pixels, bits is 64 rows of 8 bytes (64 one-bit pixels), and out has room for 200 by
// 200 three-sample pixels.
std::vector<uint8_t> grey(64 * 16, 0x80), colour(192 * 16, 0x40), out(200 * 200 * 3), bits(8 * 64, 0x5a);
// Receive the output size from ClipDeskewImage; this test does not check them.
int32_t ow, oh;

std::vector<Operation> AllocationFailure::operations() {
    return {
        {"ImageProcessing grey", [] { return ImageProcessing(grey.data(), 64, 16, 8, 1, 10, 30, 1); }},
        {"ImageProcessing colour", [] { return ImageProcessing(colour.data(), 64, 16, 8, 3, -5, -20, 0); }},
        {"Gray8bitDither", [] { return Gray8bitDither(out.data(), grey.data(), 64, 16, 12); }},
        {"Gray8bitThreshold", [] { return Gray8bitThreshold(out.data(), grey.data(), 64, 16, 99); }},
        {"RGB24Gray8", [] { return RGB24Gray8(out.data(), colour.data(), 64, 16); }},
        {"RotateImage90 grey blocks", [] { return RotateImage90(out.data(), 64, 16, 8, 1, 90); }},
        {"RotateImage90 colour lines", [] { return RotateImage90(out.data(), 64, 16, 8, 3, 180); }},
        {"RotateImage90 bits", [] { return RotateImage90(bits.data(), 64, 64, 1, 1, 270); }},
        {"ClipDeskewImage grey", [] {
             return ClipDeskewImage(grey.data(), 64, 16, 8, 1, out.data(), 2, 2, 50, 12, 5, 10, &ow, &oh);
         }},
        {"ClipDeskewImage colour", [] {
             return ClipDeskewImage(colour.data(), 64, 16, 8, 3, out.data(), 2, 2, 50, 12, 4, 9, &ow, &oh);
         }},
        {"ClipDeskewImage bits", [] {
             return ClipDeskewImage(bits.data(), 64, 64, 1, 1, out.data(), 3, 3, 40, 40, 6, 33, &ow, &oh);
         }},
    };
}

}  // namespace

TEST_P(AllocationFailure, EveryFailurePointFreesTheWholeChain) {
    const Operation op = operations()[size_t(GetParam())];
    // A first run creates whatever lives for the whole process.
    ASSERT_EQ(op.call(), PIXMILL_OK) << op.name;
    // Baselines taken after the warm-up run; every later run, failed or not, must come back to
    // exactly these counts.
    const long nodes = RstRoot::live_count();
    const long blocks = g_live_blocks.load();
    // n = 0 fails the first allocation, n = 1 the second, and so on; the loop stops at the first n
    // where the call makes no more than n allocations and so succeeds.
    for (long n = 0;; ++n) {
        g_countdown.store(n);
        int32_t result = op.call();
        // Failing is switched off before the assertions, so gtest's own allocations in the
        // messages below cannot fail.
        g_countdown.store(-1);
        ASSERT_TRUE(result == PIXMILL_OK || result == PIXMILL_E_FAIL) << op.name << " failing at " << n;
        ASSERT_EQ(RstRoot::live_count(), nodes) << op.name << ": nodes left after failing allocation " << n;
        ASSERT_EQ(g_live_blocks.load(), blocks) << op.name << ": memory left after failing allocation " << n;
        if (result == PIXMILL_OK) {
            // Success at n means the call made exactly n allocations, so this requires at least
            // four.
            EXPECT_GT(n, 3) << op.name << ": a chain allocates more than this";
            std::printf("%s: %ld allocation points\n", op.name, n);
            break;
        }
        // Bounds the loop if a call keeps failing without ever succeeding.
        ASSERT_LT(n, 10000) << op.name << " never succeeds";
    }
}

// One instance per entry of operations(): indices 0 to 10 cover all eleven entries.
INSTANTIATE_TEST_SUITE_P(Exports, AllocationFailure, ::testing::Range(0, 11));
