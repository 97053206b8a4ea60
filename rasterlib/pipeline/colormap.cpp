// Colormap storage.
#include "pipeline/colormap.h"

#include <cstring>
#include <new>

#include "pipeline/status.h"

RstColormap::RstColormap(uint32_t bits, uint32_t channels, uint32_t count)
    : bits_per_sample(bits), samples_per_pixel(channels), entries(count), data(nullptr) {
    // On failure, init() leaves data null.
    init();
}

RstColormap::RstColormap(uint32_t bits, uint32_t channels, uint32_t count, const void* source)
    : bits_per_sample(bits), samples_per_pixel(channels), entries(count), data(nullptr) {
    init();
    // The copy is made only when the table was allocated and a source was given.
    if (data && source) std::memcpy(data, source, byte_size());
}

RstColormap::~RstColormap() { delete[] data; }

uint32_t RstColormap::byte_size() const {
    uint64_t bits = uint64_t(bits_per_sample) * samples_per_pixel * entries;
    // For example, 8 bits × 3 channels × 256 entries gives 6144 bits, which is 768 bytes.
    return uint32_t((bits + 7) / 8);
}

void RstColormap::init() {
    uint64_t bits = uint64_t(bits_per_sample) * samples_per_pixel * entries;
    // The limit keeps byte_size() within 32 bits. Beyond it data stays null and a memory error is
    // reported; the extra byte keeps an empty table non-null.
    if ((bits + 7) / 8 <= 0x7fffffffu) data = new (std::nothrow) uint8_t[(bits + 7) / 8 + 1];
    if (!data) rst_report(RST_E_MEMORY, "RstColormap::init()");
}
