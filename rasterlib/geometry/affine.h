// Rotation by any angle: the dispatcher RstRotate and the interpolating
// RstAffine nodes, which read the whole source during creation and then
// serve output lines from memory.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/affine_edge_list.h"
#include "geometry/affine_kernels.h"
#include "pipeline/node.h"

// Resampling methods.
enum : int32_t {
    RST_AFFINE_NEAREST = 0,
    RST_AFFINE_LINEAR = 1,
    RST_AFFINE_QUADRATIC = 2,
    RST_AFFINE_CUBIC = 3,
};

class RstRotate {
public:
    // Rotates by `angle_degrees` (clockwise when row 0 is the top). Angles
    // equal to 0 modulo 360 return the upstream itself, other quarter turns
    // give RstRotate90 nodes, any other angle an RstAffine node with
    // `method` (0..3). `background` holds one byte per channel for the
    // pixels outside the rotated source, or is null for white (255). Null
    // upstream, a non-finite angle or a method outside 0..3: -2; other
    // formats than 1 bit with 1 channel or 8 bits with 1, 3 or 4 channels:
    // -50. On failure the caller still owns the upstream.
    static RstRead* create(RstRead* upstream, double angle_degrees, const uint8_t* background, int32_t method);
    // The interpolating node for an angle that is not a quarter turn.
    static RstRead* link_affine(RstRead* upstream, double angle_degrees, const uint8_t* background,
                                int32_t method);
};

class RstAffine : public RstProcess {
public:
    void get_header(RstHeader& out) override { out = header_; }
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override;
    void reset() override { next_row_ = 0; }
    int32_t line_bytes() override { return header_.raw_line_size(); }

    const AffineEdgeList& edge_list() const { return edges_; }

protected:
    // `background`: one byte per upstream channel, or null for 255.
    RstAffine(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background);

    // Edge list and output size; false after a report.
    bool create_edge_list();
    // The bordered copy of the whole upstream; false after a report naming
    // `initiate_text`. `border` 0 selects the packed 1-bit form.
    bool gather_source(uint32_t pixel_bytes, uint32_t border, const char* initiate_text);
    // initiate of every method node: edge list, source copy, upstream released.
    bool initiate_method(uint32_t pixel_bytes, uint32_t border, const char* initiate_text);

    // Writes background pixels into bytes [from, to) of an output line.
    void fill_background(uint8_t* line, size_t from, size_t to) const;

    // Renders pixels [first, end) of a row whose first pixel maps to source
    // position (x, y).
    virtual void render_run(uint8_t* line, int64_t first, int64_t end, int32_t x, int32_t y) = 0;

    AffineMatrix matrix_;
    std::vector<uint8_t> background_;        // one byte per channel
    std::vector<uint8_t> background_pixel_;  // one output pixel of it
    RstHeader header_;
    uint32_t source_line_bytes_ = 0;
    BorderedImage source_;
    AffineEdgeList edges_;
    uint32_t next_row_ = 0;
    bool valid_ = false;
};

// Method families; each factory picks the member by bits and channels (-3
// when the format does not fit, -2 for a null upstream).
class RstAffineNN : public RstAffine {
public:
    static RstRead* create(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background);

protected:
    using RstAffine::RstAffine;
};

class RstAffineLI : public RstAffine {
public:
    static RstRead* create(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background);

protected:
    using RstAffine::RstAffine;
};

class RstAffine2D : public RstAffine {
public:
    static RstRead* create(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background);

protected:
    using RstAffine::RstAffine;
};

class RstAffineCC : public RstAffine {
public:
    static RstRead* create(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background);

protected:
    using RstAffine::RstAffine;
};

// Renders a run of a kernel over 8-bit samples, C per pixel (`channels`
// when C is 0): the plain loop when every tap of the run lies in the
// bordered copy, else the same loop with the positions held inside it.
template <class Kernel>
bool RunInside(const BorderedImage& src, int32_t x, int32_t y, int32_t step_x, int32_t step_y, int64_t count) {
    // Positions move linearly along a run: its two ends decide.
    const PositionRange rx = Kernel::range(src.width);
    const PositionRange ry = Kernel::range(src.height);
    const int64_t x_end = x + (count - 1) * int64_t(step_x);
    const int64_t y_end = y + (count - 1) * int64_t(step_y);
    auto inside = [](int64_t v, const PositionRange& r) { return v >= r.low && v <= r.high; };
    return inside(x, rx) && inside(x_end, rx) && inside(y, ry) && inside(y_end, ry);
}

template <class Kernel, uint32_t C = 0>
void RenderAffineRun(const BorderedImage& src, uint32_t channels, int32_t x, int32_t y, int32_t step_x,
                     int32_t step_y, uint8_t* out, int64_t count) {
    const uint32_t n = C ? C : channels;
    const PositionRange rx = Kernel::range(src.width);
    const PositionRange ry = Kernel::range(src.height);
    if (RunInside<Kernel>(src, x, y, step_x, step_y, count)) {
        for (int64_t i = 0; i < count; ++i, x += step_x, y += step_y, out += n)
            Kernel::template eval<C>(src, x, y, n, out);
        return;
    }
    auto hold = [](int64_t v, const PositionRange& r) { return int32_t(v < r.low ? r.low : v > r.high ? r.high : v); };
    int64_t px = x, py = y;
    for (int64_t i = 0; i < count; ++i, px += step_x, py += step_y, out += n)
        Kernel::template eval<C>(src, hold(px, rx), hold(py, ry), n, out);
}

// The same for packed 1-bit rows: pixels of the run take the source bit.
void RenderAffineBitRun(const BorderedImage& src, int32_t x, int32_t y, int32_t step_x, int32_t step_y,
                        uint8_t* line, int64_t first, int64_t end);
