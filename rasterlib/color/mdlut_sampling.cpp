// RstTransformColorByMDLUT: a slow exact conversion sampled on a grid and
// applied through a multi-dimensional table.
#include <new>
#include <vector>

#include "color/mdlut.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pipeline/status.h"

// Replaces the exact RstTransformColorITULABToSRGB conversion of 3-channel 8-bit raw lines with a
// sampled table. A colormapped upstream gets the exact node directly. Otherwise g, which must be
// from 2 to 256, points per axis become a g³-entry colormap with channel 0 fastest, each level
// rounding 255·i/(g−1) up (g = 3 gives 0, 128, 255). That colormap is read through the exact
// conversion and checked to be one line of g³ raw 3-byte pixels. A memory writer then drains it
// into the table that drives an RstTransformColorMDLUTLinear node on the upstream, and each
// failure ends the nodes already built.
RstRead* RstTransformColorByMDLUT::create(RstRead* upstream, const RstMDLUTConversion& conversion, uint32_t g) {
    const char kCreate[] = "RstTransformColorByMDLUT<T,MDLUT>::create()";
    if (!upstream || g == 0) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.sample_format != RST_SAMPLE_UINT || h.line_format != RST_LINE_RAW) {
        rst_report(RST_E_FORMAT, kCreate);
        return nullptr;
    }
    if (h.bits_per_sample != 8 || h.samples_per_pixel != 3) {
        rst_report(RST_E_COLOR_COMBINATION, kCreate);
        return nullptr;
    }
    if (h.colormap)
        return RstTransformColorITULABToSRGB::create(upstream, conversion.encoding, conversion.white);
    if (g < 2 || g > 256) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    // The grid as a colormap, input channel 0 fastest.
    const uint32_t entries = g * g * g;
    RstHeader grid;
    grid.width = entries;
    grid.height = 1;
    grid.bits_per_sample = 8;
    grid.samples_per_pixel = 3;
    grid.color_type = h.color_type;
    grid.colormap = std::make_shared<RstColormap>(8, 3, entries);
    if (!grid.colormap->data)
        return nullptr;
    uint8_t* p = grid.colormap->data;
    auto v = [g](uint32_t i) { return uint8_t((255 * i + g - 2) / (g - 1)); };
    for (uint32_t i2 = 0; i2 < g; ++i2)
        for (uint32_t i1 = 0; i1 < g; ++i1)
            for (uint32_t i0 = 0; i0 < g; ++i0) {
                *p++ = v(i0);
                *p++ = v(i1);
                *p++ = v(i2);
            }
    RstRead* reader = RstReadColormap::create(grid);
    if (!reader)
        return nullptr;
    RstRead* exact = nullptr;
    try {
        exact = RstTransformColorITULABToSRGB::create(reader, conversion.encoding, conversion.white);
    } catch (...) {
        reader->end();
        throw;
    }
    if (!exact) {
        reader->end();
        return nullptr;
    }
    RstHeader converted(exact);
    std::vector<uint8_t> table;
    if (converted.width != entries || converted.height != 1 || converted.line_format != RST_LINE_RAW ||
        converted.colormap || converted.samples_per_pixel != 3 || converted.bits_per_sample != 8) {
        exact->end();
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    try {
        table.resize(size_t(entries) * 3);
    } catch (const std::bad_alloc&) {
        exact->end();
        rst_report(RST_E_MEMORY, kCreate);
        return nullptr;
    }
    RstWrite* writer = RstWriteMemory::create(exact, table.data(), entries * 3, entries * 3);
    if (!writer) {
        exact->end();
        return nullptr;
    }
    struct EndOnExit {
        RstWrite* w;
        ~EndOnExit() { w->end(); }
    } end_writer{writer};
    while (writer->write() != 0) {
    }
    if (writer->status < 1)
        return nullptr;
    return RstTransformColorMDLUTLinear::create(upstream, converted.samples_per_pixel, g, table.data(),
                                                converted.color_type, false);
}
