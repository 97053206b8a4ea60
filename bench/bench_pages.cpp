// Page buffers for the benchmarks.
#include "bench_pages.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstring>
#include <new>

FreshBuffer::FreshBuffer(size_t size) : size_(size) {
    // mmap rejects a zero length, so an empty buffer still maps one byte, and the destructor
    // unmaps with the same rule. The anonymous pages start zero-filled and are only faulted in
    // when first touched.
    void* p = mmap(nullptr, size ? size : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(p);
}

FreshBuffer::~FreshBuffer() { munmap(data_, size_ ? size_ : 1); }

void fill_page(uint8_t* data, int32_t width, int32_t height, int32_t bits, int32_t channels) {
    const size_t stride = page_stride(width, bits, channels);
    // A fixed seed with the linear congruential step below makes every call produce the same bytes
    // for the same arguments.
    uint32_t seed = 12345;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = data + stride * size_t(y);
        if (bits == 1) {
            for (size_t i = 0; i < stride; ++i) {
                seed = seed * 1664525u + 1013904223u;
                // In 1-bit rows the padding bytes are filled too: the first 24 of every 72 rows
                // get random bytes and the other 48 are all 0xff.
                row[i] = (y / 24) % 3 == 0 ? uint8_t(seed >> 24) : 0xff;
            }
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            bool text = (y / 40) % 3 == 0 && (x / 7 + y / 5) % 5 < 2;
            bool photo = y > height / 2 && y < height * 3 / 4 && x > width / 4 && x < width * 3 / 4;
            uint8_t v = text ? uint8_t(20 + (seed >> 28)) : photo ? uint8_t((x + y) & 0xff) : uint8_t(240 + (seed >> 29));
            for (int32_t c = 0; c < channels; ++c) row[size_t(x) * channels + c] = uint8_t(v + c * 3);
        }
    }
}

void release_heap() { malloc_trim(0); }
