// Owned byte blocks and the one recycled whole-image block.
#include "pipeline/buffer.h"

#include <cstdint>
#include <mutex>
#include <new>

namespace {

constexpr size_t kRecycleFrom = size_t(1) << 20;
// Larger blocks are freed at once rather than held between calls.
constexpr size_t kRecycleUpTo = size_t(1) << 28;

std::mutex& kept_mutex() {
    static std::mutex m;
    return m;
}
uint8_t* g_kept = nullptr;
size_t g_kept_capacity = 0;

// The kept block when it fits `bytes` without wasting more than half of it.
uint8_t* take_kept(size_t bytes, size_t& capacity) {
    std::lock_guard<std::mutex> lock(kept_mutex());
    if (!g_kept || g_kept_capacity < bytes || g_kept_capacity / 2 > bytes) return nullptr;
    uint8_t* p = g_kept;
    capacity = g_kept_capacity;
    g_kept = nullptr;
    g_kept_capacity = 0;
    return p;
}

// Keeps the larger of `p` and the kept block; frees the other.
void keep(uint8_t* p, size_t capacity) {
    uint8_t* drop = p;
    {
        std::lock_guard<std::mutex> lock(kept_mutex());
        if (capacity > g_kept_capacity) {
            drop = g_kept;
            g_kept = p;
            g_kept_capacity = capacity;
        }
    }
    delete[] drop;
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
    uint8_t* p;
    {
        std::lock_guard<std::mutex> lock(kept_mutex());
        p = g_kept;
        g_kept = nullptr;
        g_kept_capacity = 0;
    }
    delete[] p;
}

size_t RstBuffer::kept_bytes() {
    std::lock_guard<std::mutex> lock(kept_mutex());
    return g_kept_capacity;
}
