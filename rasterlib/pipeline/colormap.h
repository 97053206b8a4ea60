// Colour table of an indexed image, laid out as one raw line of `entries` pixels.
#pragma once

#include <cstdint>
#include <memory>

class RstColormap {
public:
    // Allocates the table uninitialised; on allocation failure reports -1 and
    // leaves `data` null (when the report does not throw).
    RstColormap(uint32_t bits, uint32_t channels, uint32_t entries);
    // Also copies byte_size() bytes from `source`.
    RstColormap(uint32_t bits, uint32_t channels, uint32_t entries, const void* source);
    virtual ~RstColormap();

    RstColormap(const RstColormap&) = delete;
    RstColormap& operator=(const RstColormap&) = delete;

    // (bits × channels × entries + 7) / 8.
    uint32_t byte_size() const;

    uint32_t bits_per_sample;
    uint32_t samples_per_pixel;
    uint32_t entries;
    uint8_t* data;

private:
    void init();
};

using RstColormapRef = std::shared_ptr<RstColormap>;
