// Owned byte blocks and the recycled whole-image blocks.
#include "pipeline/buffer.h"

#include <cstdint>
#include <mutex>
#include <new>

#include "pipeline/process_lock.h"

namespace {

constexpr size_t kRecycleFrom = size_t(1) << 20;
// Larger blocks are freed at once rather than held between calls, and the
// kept blocks together never hold more.
constexpr size_t kRecycleUpTo = size_t(1) << 28;
// Two blocks serve a caller that alternates between two page formats (a
// colour rotation and a grey deskew, say) without mapping fresh pages.
constexpr int kKeptBlocks = 2;

struct KeptBlock {
    uint8_t* data = nullptr;
    size_t capacity = 0;
};

ProcessLock& kept_mutex() {
    static ProcessLock m;
    return m;
}
KeptBlock g_kept[kKeptBlocks];

size_t kept_total() {
    size_t total = 0;
    for (const KeptBlock& b : g_kept) total += b.capacity;
    return total;
}

// The smallest kept block that fits `bytes` without wasting more than half of it.
uint8_t* take_kept(size_t bytes, size_t& capacity) {
    std::lock_guard<ProcessLock> lock(kept_mutex());
    KeptBlock* best = nullptr;
    for (KeptBlock& b : g_kept)
        if (b.data && b.capacity >= bytes && b.capacity / 2 <= bytes && (!best || b.capacity < best->capacity))
            best = &b;
    if (!best) return nullptr;
    uint8_t* p = best->data;
    capacity = best->capacity;
    *best = KeptBlock();
    return p;
}

// Keeps `p` in a free slot, or in place of the smallest kept block when it
// is larger; then drops the smallest blocks while the total exceeds the
// limit. Whatever is not kept is freed.
void keep(uint8_t* p, size_t capacity) {
    uint8_t* drop[kKeptBlocks + 1] = {};
    int dropped = 0;
    {
        std::lock_guard<ProcessLock> lock(kept_mutex());
        KeptBlock* slot = &g_kept[0];
        for (KeptBlock& b : g_kept)
            if (b.capacity < slot->capacity) slot = &b;
        if (slot->capacity < capacity) {
            drop[dropped++] = slot->data;
            *slot = KeptBlock{p, capacity};
        } else {
            drop[dropped++] = p;
        }
        while (kept_total() > kRecycleUpTo) {
            KeptBlock* smallest = nullptr;
            for (KeptBlock& b : g_kept)
                if (b.data && (!smallest || b.capacity < smallest->capacity)) smallest = &b;
            drop[dropped++] = smallest->data;
            *smallest = KeptBlock();
        }
    }
    for (int i = 0; i < dropped; ++i) delete[] drop[i];
}

}  // namespace

bool RstBuffer::allocate(uint64_t bytes) {
    release();
    // Leave headroom so that size arithmetic on the block never wraps.
    if (bytes > uint64_t(SIZE_MAX / 2) || bytes > uint64_t(INT64_MAX)) return false;
    const size_t n = bytes ? size_t(bytes) : 1;
    size_t capacity = n;
    if (n >= kRecycleFrom) data_ = take_kept(n, capacity);
    if (!data_) {
        capacity = n;
        data_ = new (std::nothrow) uint8_t[n];
    }
    if (!data_ && kept_bytes()) {
        release_kept();
        data_ = new (std::nothrow) uint8_t[n];
    }
    if (!data_) return false;
    size_ = size_t(bytes);
    capacity_ = capacity;
    return true;
}

void RstBuffer::release() {
    if (data_ && capacity_ >= kRecycleFrom && capacity_ <= kRecycleUpTo) keep(data_, capacity_);
    else delete[] data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void RstBuffer::release_kept() {
    KeptBlock blocks[kKeptBlocks];
    {
        std::lock_guard<ProcessLock> lock(kept_mutex());
        for (int i = 0; i < kKeptBlocks; ++i) {
            blocks[i] = g_kept[i];
            g_kept[i] = KeptBlock();
        }
    }
    for (const KeptBlock& b : blocks) delete[] b.data;
}

size_t RstBuffer::kept_bytes() {
    std::lock_guard<ProcessLock> lock(kept_mutex());
    return kept_total();
}
