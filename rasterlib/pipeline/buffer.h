// RstBuffer: an owned byte block for whole lines and whole images. Allocation
// failure is a false result (the caller reports -1), never an exception.
//
// Whole-image blocks (1 MiB and more) are recycled: the two largest blocks
// released are kept for the next allocations they fit, so that repeated calls
// do not pay for freshly mapped pages each time. Together they hold at most
// 256 MiB; they are given back when memory runs short and when the library is
// unloaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

class RstBuffer {
public:
    RstBuffer() = default;
    ~RstBuffer() { release(); }
    RstBuffer(const RstBuffer&) = delete;
    RstBuffer& operator=(const RstBuffer&) = delete;

    // Replaces the block by one of `bytes` bytes (content undefined); false when
    // the size cannot be addressed or memory is short.
    bool allocate(uint64_t bytes);
    void release();

    // Exchanges the blocks of two buffers (growing a buffer keeps the old
    // block until its content is copied).
    void swap(RstBuffer& other) {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

    // Frees the kept blocks (library unload, tests).
    static void release_kept();
    // Bytes held by the kept blocks.
    static size_t kept_bytes();

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
