// Multi-dimensional lookup tables: the interpolating transformer
// (CtMDLUTLinear), the line engine for grids of 2^k + 1 points behind
// RstReadPavane, and the sampling of a slow conversion into a table
// (RstTransformColorByMDLUT).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "color/color_transformer.h"
#include "color/lab.h"
#include "color/transform_color.h"

// G points per axis over M inputs, N outputs; entry of grid point
// (i0, ..., iM-1) and output n at ((i0 + i1 G + i2 G^2 ...) N + n).
template <typename T>
class CtMDLUT : public CtColorTransformerMToN<T, T> {
public:
    using Base = CtColorTransformerMToN<T, T>;
    using Value = typename SampleTraits<T>::value_type;
    static constexpr double kMax = SampleTraits<T>::max_value;

    // Throws std::bad_alloc when the table cannot be copied.
    CtMDLUT(uint32_t m, uint32_t n, uint32_t g, const Value* table)
        : Base(m, n), grid_points(g), spacing(kMax / (g - 1)), reciprocal((g - 1) / kMax) {
        size_t entries = n;
        for (uint32_t d = 0; d < m; ++d)
            entries *= g;
        table_.assign(table, table + entries);
    }
    InverseResult inverse() const override { return {nullptr, kInverseNone}; }

    uint32_t grid_points;
    double spacing;
    double reciprocal;

protected:
    std::vector<Value> table_;
};

// Tetrahedral interpolation in double, N fixed at 1, 3 or 4.
template <typename T, unsigned N>
class CtMDLUTLinear : public CtMDLUT<T> {
public:
    using Base = CtMDLUT<T>;
    CtMDLUTLinear(uint32_t m, uint32_t g, const typename Base::Value* table) : Base(m, N, g, table) {}
    void transform_samples(typename Base::InPtr in, typename Base::OutPtr out, size_t count) const override;
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

class RstTransformColorMDLUTLinear : public RstTransformColor {
public:
    // The node applying an n-output table of g points per axis over the
    // upstream's channels. Grids of 2^k + 1 points over more than one channel
    // go through the line engine (RstReadPavane); `engine_layout` says the
    // table already has input channel 0 varying slowest. Null upstream, n 0,
    // g < 2 or null table: -2; fewer than 2 bits or non-integer samples: -3;
    // other unsupported combinations: -50.
    static RstRead* create(RstRead* upstream, uint32_t n, uint32_t g, const void* table,
                           const RstColorType* color_type, bool engine_layout);

private:
    using RstTransformColor::RstTransformColor;
};

// The engine's image descriptor: 20 bytes in this order.
struct PavaneDescriptor {
    uint32_t width, height;
    uint32_t format;  // colour-space code | bits per pixel << 16
    uint32_t layout;
    uintptr_t colormap;  // address of a 768-byte block of three planes, or 0
};

enum : uint32_t { kPavaneLayoutInterleaved = 0x00010200 };

uint32_t PavaneColorCode(const RstColorType* t);
const RstColorType* PavaneColorType(uint32_t code);

class RstHeaderPavane : public RstHeader {
public:
    RstHeaderPavane() = default;
    explicit RstHeaderPavane(const RstHeader& h) : RstHeader(h) {}
    // Width, height, format and layout; the colormap block is filled into
    // `block` (768 bytes) when the header has a colormap.
    PavaneDescriptor descriptor(uint8_t* block) const;
    static RstHeaderPavane from_descriptor(const PavaneDescriptor& d);
};

// What a reader node hands the engine: its upstream's description and lines.
class RstInstancePavane {
public:
    virtual ~RstInstancePavane() = default;
    uint32_t version = 1;
    virtual void describe_input(PavaneDescriptor& out) = 0;
    virtual bool read_input(void* line) = 0;
    virtual void clear_record(uint32_t* record) { record[4] = record[5] = 0; }
};

struct PavaneConfig {
    uint32_t size = 228;
    uint32_t bits = 0, inputs = 0, outputs = 0, grid_points = 0;
    std::vector<uint8_t> table;  // engine layout, (bits × outputs + 7) / 8 bytes per entry
    uint32_t color_code = 0;
};

class PavaneEngine;

// A reader node whose lines the engine computes from its upstream's lines.
class RstReadPavane : public RstProcess, public RstInstancePavane {
public:
    ~RstReadPavane() override;
    void get_header(RstHeader& out) override { out = header_; }
    int32_t read(void* line) override;
    // Not supported: -5.
    void reset() override;
    int32_t line_bytes() override { return int32_t(header_.raw_line_size()); }

    void describe_input(PavaneDescriptor& out) override;
    bool read_input(void* line) override;

protected:
    RstReadPavane(RstRead* upstream, const RstHeaderPavane& header);

    std::unique_ptr<PavaneEngine> engine_;
    bool flag_ = false;
    uint32_t delivered_ = 0;
    RstHeaderPavane header_;
};

class RstReadPavaneCreator : public RstReadPavane {
public:
    static RstRead* create(RstRead* upstream, PavaneConfig config, const RstColorType* color_type);
    bool initiate() override;
    // Starts again from the upstream's first line with a new engine.
    void reset() override;

private:
    RstReadPavaneCreator(RstRead* upstream, const RstHeaderPavane& header, PavaneConfig config)
        : RstReadPavane(upstream, header), config_(std::move(config)) {}
    PavaneConfig config_;
};

// The engine's table from a table with input channel 0 varying fastest; M
// must be 3 or 4 (else empty).
std::vector<uint8_t> ToEngineLayout(const void* table, uint32_t m, uint32_t n, uint32_t g, uint32_t bits);

// The exact integer interpolation of the engine over one line.
void PavaneInterpolateLine(const PavaneConfig& c, const uint8_t* in, uint8_t* out, uint32_t width);

struct RstMDLUTConversion {
    const RstLabEncoding* encoding;
    ColorXYZ white;
    const RstColorType* target;
};

class RstTransformColorByMDLUT {
public:
    // Encoded 8-bit LAB to RGB through a table of g^3 samples of the exact
    // conversion. Null upstream or g 0: -2; non-raw or non-integer data: -3;
    // anything but 3 channels of 8 bits: -50. A colormapped upstream gets the
    // exact conversion.
    static RstRead* create(RstRead* upstream, const RstMDLUTConversion& conversion, uint32_t g);
};
