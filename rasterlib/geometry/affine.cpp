// RstAffine: the common frame of the interpolating nodes, the method
// families and their members.
#include "geometry/affine.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "geometry/affine_linear_vector.h"
#include "pipeline/status.h"

// Copies the upstream header, whose size create_edge_list later replaces with the output size. It
// builds the background from `background`, one byte per channel, or 255 for every channel when
// `background` is null. A header with no channels still gets one background byte.
RstAffine::RstAffine(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background)
    : RstProcess(upstream), matrix_(matrix) {
    header_ = RstHeader(upstream);
    source_line_bytes_ = uint32_t(header_.raw_line_size());
    const uint32_t channels = header_.samples_per_pixel;
    try {
        background_.assign(channels ? channels : 1, 255);
        if (background)
            std::memcpy(background_.data(), background, channels);
        // A 1-bit background is all set or all clear.
        if (header_.bits_per_sample == 1)
            for (uint8_t& b : background_)
                b = b ? 0xFF : 0x00;
        // One output pixel of background; wider samples repeat their channel's byte.
        const uint32_t sample_bytes = header_.bits_per_sample >= 8 ? header_.bits_per_sample / 8 : 1;
        // Each channel byte is repeated once per sample byte: a 16-bit RGB background of 10, 20,
        // 30 becomes the six bytes 10 10 20 20 30 30, which fill_background copies pixel by pixel.
        // Below 8 bits each channel keeps one byte.
        for (uint8_t b : background_)
            background_pixel_.insert(background_pixel_.end(), sample_bytes, b);
    } catch (const std::bad_alloc&) {
        // Without a background initiate fails.
        background_.clear();
        background_pixel_.clear();
        rst_report(RST_E_MEMORY, "RstAffine::RstAffine()");
    }
}

// Maps the source size through the matrix into the output size and the per-row runs in edges_. On
// success the header takes the output width and height, and a line whose byte size would not fit
// an int32 is refused like a bad matrix. Out-of-memory is reported as RST_E_MEMORY, every other
// failure as RST_E_ARGUMENT.
bool RstAffine::create_edge_list() {
    EdgeListResult r;
    try {
        r = BuildAffineEdgeList(header_.width, header_.height, matrix_, edges_);
    } catch (const std::bad_alloc&) {
        r = EdgeListResult::kNoMemory;
    }
    if (r == EdgeListResult::kOk) {
        header_.width = edges_.width;
        header_.height = edges_.height;
        if (header_.raw_line_size64() <= INT32_MAX)
            return true;
        r = EdgeListResult::kTooLarge;
    }
    rst_report(r == EdgeListResult::kNoMemory ? RST_E_MEMORY : RST_E_ARGUMENT, "RstAffine::create_edge_list()");
    return false;
}

// Reads every upstream line into source_, a copy with a border of `border` pixels of `pixel_bytes`
// each; a zero border selects the bit-image layout used for 1-bit data. A line shorter than the
// source's raw line size clears valid_ and fails with RST_E_FORMAT.
bool RstAffine::gather_source(uint32_t pixel_bytes, uint32_t border, const char* initiate_text) {
    RstRead* up = upstream();
    const RstHeader source(up);
    // Lines are read straight into the copy when they fit there exactly;
    // otherwise through a line buffer.
    const int32_t upstream_line = up->line_bytes();
    const bool in_place = upstream_line == int32_t(source_line_bytes_);
    RstBuffer line;
    // When a line buffer is needed, it takes the larger of the upstream's and the source's line
    // size, so the upstream can write its whole line and the copy can take a whole source line.
    const bool allocated =
        (border == 0 ? InitBorderedBitImage(source_, source.width, source.height)
                     : InitBorderedImage(source_, source.width, source.height, pixel_bytes, border)) &&
        (in_place || line.allocate(uint64_t(upstream_line > int32_t(source_line_bytes_) ? upstream_line
                                                                                         : int32_t(source_line_bytes_))));
    if (!allocated) {
        rst_report(RST_E_MEMORY, initiate_text);
        return false;
    }
    for (uint32_t row = 0; row < source.height; ++row) {
        // In place, the upstream writes into the row body and the row's edges are replicated
        // afterwards; otherwise the row is copied from the buffer into the bordered image.
        uint8_t* target = in_place ? BorderedRowBody(source_, row) : line.data();
        if (up->read(target) < int32_t(source_line_bytes_)) {
            valid_ = false;
            rst_report(RST_E_FORMAT, initiate_text);
            return false;
        }
        if (in_place)
            ReplicateRowEdges(source_, row);
        else
            StoreBorderedRow(source_, row, line.data());
    }
    // The image is finished only after its last row is stored.
    FinishBorderedImage(source_);
    return true;
}

// The order matters: the background must exist, the edge list must set the output size, and the
// source is gathered last. valid_ is set only when all three succeed.
bool RstAffine::initiate_method(uint32_t pixel_bytes, uint32_t border, const char* initiate_text) {
    if (background_pixel_.empty() || !create_edge_list() || !gather_source(pixel_bytes, border, initiate_text))
        return false;
    valid_ = true;
    // The whole source is held here: the upstream chain goes as soon as
    // this node's creation completes.
    end_inputs();
    return true;
}

// Produces output row next_row_. The row's run [first, end) from edges_, with end clipped to the
// output width, is rendered from the source, and the rest of the line gets the background. Returns
// the raw line size, or 0 once every row has been delivered or when initiate did not succeed.
int32_t RstAffine::read(void* line) {
    if (!valid_ || next_row_ >= header_.height)
        return 0;
    auto* out = static_cast<uint8_t*>(line);
    const int32_t bytes = header_.raw_line_size();
    const uint32_t r = next_row_;
    const int64_t first = edges_.left[r];
    int64_t end = edges_.right[r];
    if (end > int64_t(header_.width))
        end = header_.width;
    const size_t pixel = background_pixel_.size();
    // A 1-bit row is filled whole because the bit run merges into bytes it shares with the pixels
    // beside it. An empty run leaves the line all background.
    if (header_.bits_per_sample == 1 || first >= end) {
        fill_background(out, 0, size_t(bytes));
    } else {
        // The run overwrites its pixels: only the parts beside it need the background.
        fill_background(out, 0, size_t(first) * pixel);
        // The tail fill goes to the raw line size, so bytes past the last pixel also get
        // background.
        fill_background(out, size_t(end) * pixel, size_t(bytes));
    }
    // The run begins at the source position start_x, start_y that edges_ holds for this row.
    if (first < end)
        render_run(out, first, end, edges_.start_x[r], edges_.start_y[r]);
    ++next_row_;
    return bytes;
}

// Fills the bytes [from, to) of a line with the background pixel repeated; read passes `from` as a
// whole-pixel offset.
void RstAffine::fill_background(uint8_t* line, size_t from, size_t to) const {
    const size_t pixel = background_pixel_.size();
    // A one-byte pixel, or a 1-bit line whose background byte is all set or all clear, is a single
    // repeated byte.
    if (pixel == 1 || header_.bits_per_sample == 1) {
        std::memset(line + from, background_pixel_[0], to - from);
        return;
    }
    size_t i = from;
    for (; i + pixel <= to; i += pixel)
        std::memcpy(line + i, background_pixel_.data(), pixel);
    // A final partial pixel gets the pixel's leading bytes: with a 3-byte pixel, filling 0 to 10
    // copies three whole pixels up to byte 9, then one byte.
    std::memcpy(line + i, background_pixel_.data(), to - i);
}

// Moves past up to `count` output rows without rendering them and returns how many were passed,
// which is fewer than `count` near the end.
int32_t RstAffine::skip(int32_t count) {
    if (count <= 0 || !valid_)
        return 0;
    const uint32_t left = header_.height - next_row_;
    const uint32_t n = uint32_t(count) < left ? uint32_t(count) : left;
    next_row_ += n;
    return int32_t(n);
}

// Renders output bits first..end-1 of a 1-bit line by nearest sampling. Source positions start at
// x, y and advance by step_x, step_y per pixel in fixed point with 12 fraction bits, so 0x1800
// falls in source pixel 1. Bits are MSB first in each byte.
void RenderAffineBitRun(const BorderedImage& src, int32_t x, int32_t y, int32_t step_x, int32_t step_y,
                        uint8_t* line, int64_t first, int64_t end) {
    const PositionRange rx = NearestBitKernel::x_range(src.width);
    const PositionRange ry = NearestBitKernel::y_range(src.height);
    auto hold = [](int64_t v, const PositionRange& r) { return int32_t(v < r.low ? r.low : v > r.high ? r.high : v); };
    const int64_t count = end - first;
    const int64_t x_end = x + (count - 1) * int64_t(step_x);
    const int64_t y_end = y + (count - 1) * int64_t(step_y);
    // Positions change linearly along the run. If both ends of the run lie within 0..high on each
    // axis, so does every position between them, and the clamping can be skipped.
    if (x >= 0 && y >= 0 && x_end >= 0 && y_end >= 0 && x <= rx.high && x_end <= rx.high && y <= ry.high &&
        y_end <= ry.high) {
        // Every position inside and not negative: shifts are the truncating divisions.
        const uint8_t* base = src.pixels.data();
        const size_t stride = src.stride;
        uint32_t ux = uint32_t(x), uy = uint32_t(y);
        for (int64_t i = first; i < end;) {
            const int64_t byte_index = i >> 3;
            unsigned covered = 0, value = 0;
            // Bits are gathered per output byte: output pixel 10 lands in byte 1 under mask 0x20.
            for (; i < end && (i >> 3) == byte_index; ++i, ux += uint32_t(step_x), uy += uint32_t(step_y)) {
                const uint32_t bit = ux >> 12;
                const unsigned mask = 0x80u >> (i & 7);
                covered |= mask;
                // Source bit `bit` of the row sits in byte bit >> 3, at position bit & 7 counted
                // from the top bit.
                if ((base[size_t(uy >> 12) * stride + (bit >> 3)] << (bit & 7)) & 0x80)
                    value |= mask;
            }
            uint8_t& byte = line[byte_index];
            // Only the covered bits are replaced, so output pixels outside the run keep the
            // background that read wrote first.
            byte = uint8_t((byte & ~covered) | value);
        }
        return;
    }
    // Slow path: each position is clamped to the range the nearest bit kernel accepts before it is
    // evaluated.
    int64_t px = x, py = y;
    // The bits of one output byte are gathered, then merged into the byte.
    for (int64_t i = first; i < end;) {
        const int64_t byte_index = i >> 3;
        unsigned covered = 0, value = 0;
        for (; i < end && (i >> 3) == byte_index; ++i, px += step_x, py += step_y) {
            const unsigned mask = 0x80u >> (i & 7);
            covered |= mask;
            if (NearestBitKernel::eval(src, hold(px, rx), hold(py, ry)))
                value |= mask;
        }
        uint8_t& byte = line[byte_index];
        byte = uint8_t((byte & ~covered) | value);
    }
}

// --- members ---------------------------------------------------------------

namespace {

// One concrete node per family and kernel. C is the pixel's byte count fixed at compile time, or 0
// when pixel_bytes_ decides at run time. initiate passes Kernel::kBorder so the source copy has
// the border the kernel reads.
template <class Family, class Kernel, uint32_t C>
class RstAffineMember : public Family {
public:
    RstAffineMember(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background,
                    uint32_t pixel_bytes, const char* initiate_text)
        : Family(upstream, matrix, background), pixel_bytes_(pixel_bytes), initiate_text_(initiate_text) {
        // The fastest vector loop of the linear kernel the processor has.
        if constexpr (std::is_same_v<Kernel, LinearKernel>) {
            // Only the linear kernel has vector loops. The permute loop is preferred where both
            // apply, and neither is used for a pixel size they reject.
            if (LinearPermuteUsable(pixel_bytes))
                vector_ = LinearRunPermute;
            else if (LinearVectorUsable(pixel_bytes))
                vector_ = LinearRunVector;
        }
    }

    bool initiate() override { return this->initiate_method(pixel_bytes_, Kernel::kBorder, initiate_text_); }

    // x, y are the source position of the run's first pixel. The vector loop runs only for runs
    // that RunInside accepts for this kernel. Other runs use the scalar loop, specialised for C,
    // or for 3 and 4 bytes when C is 0.
    void render_run(uint8_t* line, int64_t first, int64_t end, int32_t x, int32_t y) override {
        uint8_t* out = line + first * pixel_bytes_;
        const int32_t sx = this->edges_.step_x, sy = this->edges_.step_y;
        if (vector_ && RunInside<Kernel>(this->source_, x, y, sx, sy, end - first))
            vector_(this->source_, pixel_bytes_, x, y, sx, sy, out, end - first);
        else if (C != 0)
            RenderAffineRun<Kernel, C>(this->source_, C, x, y, sx, sy, out, end - first);
        else if (pixel_bytes_ == 3)
            RenderAffineRun<Kernel, 3>(this->source_, 3, x, y, sx, sy, out, end - first);
        else if (pixel_bytes_ == 4)
            RenderAffineRun<Kernel, 4>(this->source_, 4, x, y, sx, sy, out, end - first);
        else
            RenderAffineRun<Kernel>(this->source_, pixel_bytes_, x, y, sx, sy, out, end - first);
    }

private:
    using RunLoop = void (*)(const BorderedImage&, uint32_t, int32_t, int32_t, int32_t, int32_t, uint8_t*, int64_t);
    uint32_t pixel_bytes_;
    const char* initiate_text_;
    // Stays null when no vector loop applies.
    RunLoop vector_ = nullptr;
};

// The 1-bit nearest member: border 0 asks gather_source for the bit layout, and its runs go to
// RenderAffineBitRun.
class RstAffineNN1 : public RstAffineNN {
public:
    RstAffineNN1(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background)
        : RstAffineNN(upstream, matrix, background) {}
    bool initiate() override { return initiate_method(0, 0, "RstAffineNN::initiate()"); }
    void render_run(uint8_t* line, int64_t first, int64_t end, int32_t x, int32_t y) override {
        RenderAffineBitRun(source_, x, y, edges_.step_x, edges_.step_y, line, first, end);
    }
};

using RstAffineNN8 = RstAffineMember<RstAffineNN, NearestKernel, 1>;
using RstAffineNN24 = RstAffineMember<RstAffineNN, NearestKernel, 3>;
using RstAffineNN32 = RstAffineMember<RstAffineNN, NearestKernel, 4>;
using RstAffineNNAny = RstAffineMember<RstAffineNN, NearestKernel, 0>;
using RstAffineLI8 = RstAffineMember<RstAffineLI, LinearKernel, 1>;
using RstAffineLIC = RstAffineMember<RstAffineLI, LinearKernel, 0>;
using RstAffine2D8 = RstAffineMember<RstAffine2D, QuadraticKernel, 1>;
using RstAffine2DC = RstAffineMember<RstAffine2D, QuadraticKernel, 0>;
using RstAffineCC8 = RstAffineMember<RstAffineCC, CubicKernel, 1>;
using RstAffineCCC = RstAffineMember<RstAffineCC, CubicKernel, 0>;

// The interpolating families take 8-bit samples with 1, 3 or 4 channels.
template <class Gray, class Color>
RstRead* CreateInterpolating(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background,
                             const char* create_text, const char* initiate_text) {
    // A null upstream gives RST_E_ARGUMENT. Only raw lines of 8-bit samples with 1, 3 or 4
    // channels are accepted, else RST_E_FORMAT. One channel takes the Gray member with 1-byte
    // pixels; three or four take the Color member with c-byte pixels.
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, create_text);
        return nullptr;
    }
    const RstHeader h(upstream);
    const uint32_t c = h.samples_per_pixel;
    if (h.line_format != RST_LINE_RAW || h.bits_per_sample != 8 || !(c == 1 || c == 3 || c == 4)) {
        rst_report(RST_E_FORMAT, create_text);
        return nullptr;
    }
    RstAffine* node;
    if (c == 1)
        node = new (std::nothrow) Gray(upstream, matrix, background, 1, initiate_text);
    else
        node = new (std::nothrow) Color(upstream, matrix, background, c, initiate_text);
    return rst_create_end(node, guard);
}

}  // namespace

// Nearest sampling accepts 1-bit data only with one channel, and otherwise any nonzero multiple of
// 8 bits per sample. 8-bit data with 1, 3 or 4 channels get the fixed-size members. Anything else,
// such as 16-bit RGB, takes RstAffineNNAny with bits / 8 * c bytes a pixel, 6 in that example.
RstRead* RstAffineNN::create(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background) {
    const char* create_text = "RstAffineNN::create()";
    const char* initiate_text = "RstAffineNN::initiate()";
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, create_text);
        return nullptr;
    }
    const RstHeader h(upstream);
    const uint32_t c = h.samples_per_pixel;
    const uint32_t bits = h.bits_per_sample;
    if (h.line_format != RST_LINE_RAW || c == 0 || !(bits == 1 ? c == 1 : bits % 8 == 0 && bits > 0)) {
        rst_report(RST_E_FORMAT, create_text);
        return nullptr;
    }
    RstAffine* node;
    if (bits == 1)
        node = new (std::nothrow) RstAffineNN1(upstream, matrix, background);
    else if (bits == 8 && c == 1)
        node = new (std::nothrow) RstAffineNN8(upstream, matrix, background, 1, initiate_text);
    else if (bits == 8 && c == 3)
        node = new (std::nothrow) RstAffineNN24(upstream, matrix, background, 3, initiate_text);
    else if (bits == 8 && c == 4)
        node = new (std::nothrow) RstAffineNN32(upstream, matrix, background, 4, initiate_text);
    else
        node = new (std::nothrow) RstAffineNNAny(upstream, matrix, background, bits / 8 * c, initiate_text);
    return rst_create_end(node, guard);
}

// RstAffineLI, RstAffine2D and RstAffineCC differ only in their kernel and share the 8-bit checks
// of CreateInterpolating.
RstRead* RstAffineLI::create(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background) {
    return CreateInterpolating<RstAffineLI8, RstAffineLIC>(upstream, matrix, background, "RstAffineLI::create()",
                                                          "RstAffineLI::initiate()");
}

RstRead* RstAffine2D::create(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background) {
    return CreateInterpolating<RstAffine2D8, RstAffine2DC>(upstream, matrix, background, "RstAffine2D::create()",
                                                          "RstAffine2D::initiate()");
}

RstRead* RstAffineCC::create(RstRead* upstream, const AffineMatrix& matrix, const uint8_t* background) {
    return CreateInterpolating<RstAffineCC8, RstAffineCCC>(upstream, matrix, background, "RstAffineCC::create()",
                                                          "RstAffineCC::initiate()");
}
