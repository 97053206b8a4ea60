// Test pages for the benchmarks: A4 at 300 and 600 dpi in caller layout, in
// buffers that are either reused (steady state) or freshly mapped (cold).
#pragma once

#include <cstddef>
#include <cstdint>

struct PageSize {
    const char* name;
    int32_t width, height;
};

constexpr PageSize kA4_300 = {"A4@300", 2550, 3508};
constexpr PageSize kA4_600 = {"A4@600", 5100, 7016};

inline size_t page_stride(int32_t width, int32_t bits, int32_t channels) {
    return ((size_t(width) * channels * bits + 7) / 8 + 3) / 4 * 4;
}

// Freshly mapped memory: every page faults on first touch, as a new buffer
// does after a process starts.
class FreshBuffer {
public:
    explicit FreshBuffer(size_t size);
    ~FreshBuffer();
    FreshBuffer(const FreshBuffer&) = delete;
    FreshBuffer& operator=(const FreshBuffer&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_;
    size_t size_;
};

// A page-like image: paper white with dark text strokes and grey photos,
// deterministic; `bytes` in caller layout.
void fill_page(uint8_t* data, int32_t width, int32_t height, int32_t bits, int32_t channels);

// Gives freed heap memory back to the system, so that the next allocation of
// every library starts from fresh pages (the cold case).
void release_heap();
